// Positions, boxes and colours of the panel lines.
#include "overlay/text_panel.h"

#include <iterator>

#include "figures/game_values.h"
#include "figures/numbers.h"
#include "platform/display_scaling.h"
#include "platform/wide_text.h"

TextPanelState textPanelState;
win::RECT& panelBox = textPanelState.panelBox;
win::ID3DXFont*& overlayFont = textPanelState.overlayFont;
PanelLayout& panelLayout = textPanelState.panelLayout;
bool& drawingFrame = textPanelState.drawingFrame;

PanelLayout panelLayoutFor(win::UINT dpi) {
    const PanelLayout at96;
    PanelLayout layout;
    layout.left = scaledForDpi(at96.left, dpi);
    for (size_t i = 0; i < std::size(layout.tops); ++i)
        layout.tops[i] = scaledForDpi(at96.tops[i], dpi);
    layout.boxWidth = scaledForDpi(at96.boxWidth, dpi);
    layout.boxHeight = scaledForDpi(at96.boxHeight, dpi);
    layout.fontHeight = scaledForDpi(at96.fontHeight, dpi);
    layout.dpi = dpi;
    return layout;
}

void makePanelFont(win::IDirect3DDevice9* device, win::UINT dpi) {
    releasePanelFont();
    panelLayout = panelLayoutFor(dpi);
    win::D3DXCreateFontW(device, panelLayout.fontHeight, 0, 9, 0, win::FALSE, 5, 0, 4, 0, WideText("Verdana"),
                         &overlayFont);
}

void releasePanelFont() {
    if (overlayFont != nullptr) win::ID3DXFont_Release(overlayFont);
    overlayFont = nullptr;
}

uint32_t toOverlayColour(uint32_t colour, uint8_t alpha, bool alphaGiven) {
    const uint32_t red = colour & 0xFFu, green = (colour >> 8) & 0xFFu, blue = (colour >> 16) & 0xFFu;
    const uint32_t a = alphaGiven ? alpha : 0xFFu;
    return (a << 24) | (red << 16) | (green << 8) | blue;
}

void drawPanelLine(const std::string& text, int32_t x, int32_t y, uint32_t colour) {
    panelBox.top = y;
    panelBox.left = x;
    panelBox.right = toInt32(panelBox.left + static_cast<double>(panelLayout.boxWidth));
    panelBox.bottom = toInt32(panelBox.top + static_cast<double>(panelLayout.boxHeight));
    // A font that could not be created stays null; drawing with it would crash, so nothing is drawn.
    if (overlayFont == nullptr) return;
    // Decoded every frame: the text may have changed since the last one. The box clips it; -1 ends it at its
    // terminating zero.
    win::ID3DXFont_DrawTextW(overlayFont, nullptr, WideText(text), -1, &panelBox, win::DT_LEFT_TOP, colour);
}

std::string attackLine(const GameValues& values) {
    return values.attackText + " 可以回血 " + values.healText + " 点";
}

void drawTextPanel() {
    // Nothing made for the device is read outside a frame: the UI thread may be making it anew meanwhile.
    if (!drawingFrame) return;
    const GameValues& v = gameValues;
    const PanelLayout& at = panelLayout;
    drawPanelLine(v.dayLine, at.left, at.tops[0], toOverlayColour(0x0000FF00, 0, false));
    drawPanelLine(v.clockLine, at.left, at.tops[1], toOverlayColour(0x00FF0000, 0, false));
    drawPanelLine(attackLine(v), at.left, at.tops[2], toOverlayColour(0x000000FF, 0, false));
    drawPanelLine(v.critLine, at.left, at.tops[3], toOverlayColour(0x0080E000, 0, false));
}
