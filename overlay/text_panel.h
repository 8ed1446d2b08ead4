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
    // The font and the layout it is made for: made for the device, so whoever has the device has them (the
    // device handoff says who). Null when the font could not be made.
    win::ID3DXFont* overlayFont = nullptr;
    PanelLayout panelLayout{};
    // Render thread only: set while it draws a frame on the device it has. Every other refresh composes its
    // texts and touches neither the font nor the layout.
    bool drawingFrame = false;
};
extern TextPanelState textPanelState;
extern win::RECT& panelBox;
extern win::ID3DXFont*& overlayFont;
extern PanelLayout& panelLayout;
extern bool& drawingFrame;

// The panel's font made for `device` at `dpi`, in place of the one before (released), with the layout for
// that DPI. D3DX takes the height as pixels and never scales it itself.
void makePanelFont(win::IDirect3DDevice9* device, win::UINT dpi);
void releasePanelFont();

// COLORREF (0x00BBGGRR) to ARGB; without a given alpha the colour is fully opaque.
uint32_t toOverlayColour(uint32_t colour, uint8_t alpha, bool alphaGiven);

struct GameValues;

// The third line: the attack text and the heal text joined.
std::string attackLine(const GameValues& values);

void drawPanelLine(const std::string& text, int32_t x, int32_t y, uint32_t colour);
void drawTextPanel();
