// Where the game shows through the overlay: the glass frame extended over the overlay's client area, through
// which the compositor blends its back buffer by the buffer's alpha. On the UI thread only.
#pragma once

#include <cstdint>

#include "platform/windows_api.h"

// The overlay's margins, as last extended.
extern win::MARGINS glassMargins;

// Glass over the whole client area of a `width` x `height` overlay: the top `width` rows and the bottom
// `height` rows, which together cover every row of it. Made again for each new size: the same margins on a
// taller overlay would leave an opaque band across the game.
void extendGlass(win::HWND overlay, int32_t width, int32_t height);

// Windows drops the glass while composition is off and asks for it again each time composition comes back.
void extendGlassAgain(win::HWND overlay);
