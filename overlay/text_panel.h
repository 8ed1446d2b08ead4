// The four coloured text lines drawn into the open scene at the end of every refresh.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows_api.h"

// The panel's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset assigns a fresh one. Each name below is one of its fields.
struct TextPanelState {
    win::RECT panelBox{}; // refilled before each line
    // Render thread only: set while the device is lost, when a refresh composes its texts but draws nothing.
    bool panelHidden = false;
};
extern TextPanelState textPanelState;
extern win::RECT& panelBox;
extern bool& panelHidden;

// COLORREF (0x00BBGGRR) to ARGB; without a given alpha the colour is fully opaque.
uint32_t toOverlayColour(uint32_t colour, uint8_t alpha, bool alphaGiven);

struct GameValues;

// The third line: the attack text and the heal text joined.
std::string attackLine(const GameValues& values);

void drawPanelLine(const std::string& text, int32_t x, int32_t y, uint32_t colour);
void drawTextPanel();
