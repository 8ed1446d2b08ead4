// Our constants against the platform's: taken before <windows.h> turns the names into macros, compared after.
#include "platform/windows_api.h"

// clang-format off
#define CHECKED_CONSTANTS(X)                                                                                 \
    X(FALSE) X(TRUE) X(MAX_PATH) X(MAX_MODULE_NAME32)                                                        \
    X(TH32CS_SNAPPROCESS) X(TH32CS_SNAPMODULE) X(TH32CS_SNAPALL) X(PROCESS_TERMINATE) X(PROCESS_VM_READ)     \
    X(PROCESS_QUERY_LIMITED_INFORMATION) X(ERROR_PARTIAL_COPY)                                                \
    X(IMAGE_FILE_MACHINE_UNKNOWN) X(IMAGE_FILE_MACHINE_I386) X(IMAGE_FILE_MACHINE_AMD64)                     \
    X(IMAGE_FILE_MACHINE_ARM64)                                                                              \
    X(ERROR_ACCESS_DENIED) X(ERROR_INVALID_HANDLE) X(ERROR_BAD_LENGTH) X(TOKEN_QUERY) X(TokenElevation)      \
    X(LOAD_WITH_ALTERED_SEARCH_PATH) X(LOAD_LIBRARY_SEARCH_SYSTEM32)                                         \
    X(CS_VREDRAW) X(CS_HREDRAW) X(CS_DBLCLKS)                                                                \
    X(WS_POPUP) X(WS_CHILD) X(WS_VISIBLE) X(WS_CLIPCHILDREN) X(WS_CAPTION) X(WS_SYSMENU) X(WS_GROUP)         \
    X(WS_TABSTOP) X(WS_MINIMIZEBOX) X(WS_MAXIMIZEBOX)                                                        \
    X(WS_EX_TOPMOST) X(WS_EX_TRANSPARENT) X(WS_EX_TOOLWINDOW) X(WS_EX_CONTROLPARENT) X(WS_EX_APPWINDOW)      \
    X(WS_EX_LAYERED)                                                                                         \
    X(BS_PUSHBUTTON) X(BS_AUTORADIOBUTTON) X(BS_GROUPBOX) X(BS_CENTER) X(BS_VCENTER)                         \
    X(COLOR_BTNFACE) X(SM_CXSCREEN) X(SM_CYSCREEN) X(GWL_EXSTYLE) X(SW_HIDE) X(SW_SHOWNORMAL)                \
    X(SWP_NOSIZE) X(SWP_NOMOVE) X(SWP_NOACTIVATE) X(LWA_ALPHA) X(MB_OK)                                      \
    X(SW_SHOWNA) X(SWP_ASYNCWINDOWPOS) X(GW_HWNDPREV)                                                        \
    X(WM_CREATE) X(WM_DESTROY) X(WM_CLOSE) X(WM_QUIT) X(WM_SETFONT) X(WM_NCCREATE) X(WM_KEYDOWN)             \
    X(WM_COMMAND) X(WM_GETFONT) X(WM_DPICHANGED) X(SWP_NOZORDER)                                             \
    X(SM_CXICON) X(SM_CYICON) X(SM_CXSMICON) X(SM_CYSMICON) X(USER_DEFAULT_SCREEN_DPI) X(LOGPIXELSY)         \
    X(MONITOR_DEFAULTTOPRIMARY) X(MONITOR_DEFAULTTONEAREST) X(MDT_EFFECTIVE_DPI) X(SPI_GETNONCLIENTMETRICS)  \
    X(IMAGE_ICON) X(ICC_STANDARD_CLASSES) X(S_OK) X(E_NOTIMPL)                                               \
    X(BM_GETCHECK) X(BM_SETCHECK) X(BN_CLICKED) X(BST_CHECKED)                                               \
    X(VK_SHIFT) X(VK_CONTROL) X(VK_MENU) X(VK_ESCAPE)                                                        \
    X(D3D_SDK_VERSION) X(D3DADAPTER_DEFAULT) X(D3DDEVTYPE_HAL) X(D3DCREATE_SOFTWARE_VERTEXPROCESSING)        \
    X(D3DFMT_A8R8G8B8) X(D3DSWAPEFFECT_DISCARD) X(D3DPRESENT_INTERVAL_ONE)                                   \
    X(D3DRS_ZENABLE) X(D3DRS_CULLMODE) X(D3DRS_LIGHTING) X(D3DZB_FALSE) X(D3DCULL_NONE) X(D3DCLEAR_TARGET)
// clang-format on

namespace ours {
#define TAKE(name) constexpr auto name##_ = win::name;
CHECKED_CONSTANTS(TAKE)
#undef TAKE
} // namespace ours

#include <windows.h>

#include <commctrl.h>
#include <d3d9.h>
#include <shellscalingapi.h>
#include <tlhelp32.h>

// The argument beside ## stays our name; the other use expands to the platform's value.
#define COMPARE(name)                                                                                        \
    static_assert(static_cast<long long>(ours::name##_) == static_cast<long long>(name), #name " differs");
CHECKED_CONSTANTS(COMPARE)
#undef COMPARE

// Our names for the platform's combinations.
static_assert(win::DT_LEFT_TOP == (DT_LEFT | DT_TOP));
