// Positions, boxes and colours of the panel lines.
#include "overlay/text_panel.h"

#include "figures/game_values.h"
#include "figures/numbers.h"
#include "overlay/renderer.h"
#include "platform/wide_text.h"

TextPanelState textPanelState;
win::RECT& panelBox = textPanelState.panelBox;
bool& panelHidden = textPanelState.panelHidden;

uint32_t toOverlayColour(uint32_t colour, uint8_t alpha, bool alphaGiven) {
    const uint32_t red = colour & 0xFFu, green = (colour >> 8) & 0xFFu, blue = (colour >> 16) & 0xFFu;
    const uint32_t a = alphaGiven ? alpha : 0xFFu;
    return (a << 24) | (red << 16) | (green << 8) | blue;
}

void drawPanelLine(const std::string& text, int32_t x, int32_t y, uint32_t colour) {
    panelBox.top = y;
    panelBox.left = x;
    panelBox.right = toInt32(panelBox.left + 500.0);
    panelBox.bottom = toInt32(panelBox.top + 100.0);
    // A font that could not be created stays null; drawing with it would crash, so nothing is drawn.
    if (overlayFont == nullptr || panelHidden) return;
    // Decoded every frame: the text may have changed since the last one. The box clips it; -1 ends it at its
    // terminating zero.
    win::ID3DXFont_DrawTextW(overlayFont, nullptr, WideText(text), -1, &panelBox, win::DT_LEFT_TOP, colour);
}

std::string attackLine(const GameValues& values) {
    return values.attackText + " 可以回血 " + values.healText + " 点";
}

void drawTextPanel() {
    const GameValues& v = gameValues;
    drawPanelLine(v.dayLine, 1, 50, toOverlayColour(0x0000FF00, 0, false));
    drawPanelLine(v.clockLine, 1, 100, toOverlayColour(0x00FF0000, 0, false));
    drawPanelLine(attackLine(v), 1, 150, toOverlayColour(0x000000FF, 0, false));
    drawPanelLine(v.critLine, 1, 200, toOverlayColour(0x0080E000, 0, false));
}
