// The four coloured text lines drawn into the open scene at the end of every refresh.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows_api.h"

// Where the lines go: 96-DPI figures scaled once for the DPI the font is made for, never per frame.
struct PanelLayout {
    int32_t left = 1;
    int32_t tops[4] = {50, 100, 150, 200};
    int32_t boxWidth = 500, boxHeight = 100; // each line is clipped to its box
    int32_t fontHeight = 13;
    win::UINT dpi = 96; // the DPI the figures and the font are for
};

// The 96-DPI layout at `dpi`.
PanelLayout panelLayoutFor(win::UINT dpi);

// The panel's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset assigns a fresh one. Each name below is one of its fields.
struct TextPanelState {
    win::RECT panelBox{}; // refilled before each line
    // Set on the UI thread with the font: before the render thread starts, and again when the overlay comes
    // to a monitor of another DPI, while the render thread keeps off the device.
    PanelLayout panelLayout{};
    // Render thread only: set while the device is lost, when a refresh composes its texts but draws nothing.
    bool panelHidden = false;
};
extern TextPanelState textPanelState;
extern win::RECT& panelBox;
extern PanelLayout& panelLayout;
extern bool& panelHidden;

// COLORREF (0x00BBGGRR) to ARGB; without a given alpha the colour is fully opaque.
uint32_t toOverlayColour(uint32_t colour, uint8_t alpha, bool alphaGiven);

struct GameValues;

// The third line: the attack text and the heal text joined.
std::string attackLine(const GameValues& values);

void drawPanelLine(const std::string& text, int32_t x, int32_t y, uint32_t colour);
void drawTextPanel();
