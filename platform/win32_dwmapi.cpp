// dwmapi: the glass frame that lets the game show through the overlay's cleared pixels, and whether
// composition, which draws it, is on.
#include "platform/windows_api.h"

#include <windows.h>

#include <dwmapi.h>

#include "platform/bind_by_name.h"

namespace {

SAME_SIZE(MARGINS);
SAME_FIELD(MARGINS, cxLeftWidth);
SAME_FIELD(MARGINS, cxRightWidth);
SAME_FIELD(MARGINS, cyTopHeight);
SAME_FIELD(MARGINS, cyBottomHeight);

} // namespace

namespace win {

HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins) {
    static const auto bound = BIND_BY_NAME("dwmapi.dll", DwmExtendFrameIntoClientArea);
    return bound(reinterpret_cast<::HWND>(window), reinterpret_cast<const ::MARGINS*>(margins));
}

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
    static const auto bound = BIND_IF_PRESENT("dwmapi.dll", DwmIsCompositionEnabled);
    return bound != nullptr ? bound(enabled) : E_NOTIMPL;
}

} // namespace win
