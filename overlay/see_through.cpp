// The overlay's glass, extended at its creation, at each new size, and when composition comes back.
#include "overlay/see_through.h"

win::MARGINS glassMargins{};

void extendGlass(win::HWND overlay, int32_t width, int32_t height) {
    glassMargins = win::MARGINS{0, 0, width, height};
    win::DwmExtendFrameIntoClientArea(overlay, &glassMargins);
}

void extendGlassAgain(win::HWND overlay) {
    // A query that fails tells nothing, so the extension is tried; it fails by itself while composition is
    // off.
    win::BOOL enabled = win::FALSE;
    if (win::DwmIsCompositionEnabled(&enabled) == win::S_OK && !enabled) return;
    win::DwmExtendFrameIntoClientArea(overlay, &glassMargins);
}
