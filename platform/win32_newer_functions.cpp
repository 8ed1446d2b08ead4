// The functions newer than Windows 7 that display scaling uses, the restriction of the library search,
// comctl32's registration of the control classes, the question of a process's machine, and shell32's look
// at what the user is doing (Windows Vista): each bound when present. A missing one answers as its failure
// does, and the caller falls back.
#include "platform/windows_api.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <shellscalingapi.h>

#include "platform/bind_by_name.h"

namespace {

constexpr const char* user32 = "user32.dll";

SAME_SIZE(INITCOMMONCONTROLSEX);
SAME_FIELD(INITCOMMONCONTROLSEX, dwSize);
SAME_FIELD(INITCOMMONCONTROLSEX, dwICC);

::HWND real(win::HWND window) {
    return reinterpret_cast<::HWND>(window);
}

} // namespace

namespace win {

UINT GetDpiForWindow(HWND window) {
    static const auto bound = BIND_IF_PRESENT(user32, GetDpiForWindow);
    return bound != nullptr ? bound(real(window)) : 0;
}

UINT GetDpiForSystem() {
    static const auto bound = BIND_IF_PRESENT(user32, GetDpiForSystem);
    return bound != nullptr ? bound() : 0;
}

BOOL SystemParametersInfoForDpi(UINT action, UINT param, void* value, UINT winIni, UINT dpi) {
    static const auto bound = BIND_IF_PRESENT(user32, SystemParametersInfoForDpi);
    return bound != nullptr ? bound(action, param, value, winIni, dpi) : FALSE;
}

int GetSystemMetricsForDpi(int index, UINT dpi) {
    static const auto bound = BIND_IF_PRESENT(user32, GetSystemMetricsForDpi);
    return bound != nullptr ? bound(index, dpi) : 0;
}

BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
    static const auto bound = BIND_IF_PRESENT(user32, AdjustWindowRectExForDpi);
    return bound != nullptr ? bound(reinterpret_cast<::RECT*>(rect), style, menu, exStyle, dpi) : FALSE;
}

HRESULT GetDpiForMonitor(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY) {
    static const auto bound = BIND_IF_PRESENT("shcore.dll", GetDpiForMonitor);
    return bound != nullptr
               ? bound(static_cast<::HMONITOR>(monitor), static_cast<MONITOR_DPI_TYPE>(dpiType), dpiX, dpiY)
               : E_NOTIMPL;
}

BOOL SetDefaultDllDirectories(DWORD directoryFlags) {
    static const auto bound = BIND_IF_PRESENT("kernel32.dll", SetDefaultDllDirectories);
    return bound != nullptr ? bound(directoryFlags) : FALSE;
}

BOOL IsWow64Process2(HANDLE process, WORD* processMachine, WORD* nativeMachine) {
    static const auto bound = BIND_IF_PRESENT("kernel32.dll", IsWow64Process2);
    return bound != nullptr ? bound(process, processMachine, nativeMachine) : FALSE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes) {
    static const auto bound = BIND_IF_PRESENT("comctl32.dll", InitCommonControlsEx);
    return bound != nullptr ? bound(reinterpret_cast<const ::INITCOMMONCONTROLSEX*>(classes)) : FALSE;
}

} // namespace win

namespace win {

HRESULT SHQueryUserNotificationState(QUERY_USER_NOTIFICATION_STATE* state) {
    static const auto bound = BIND_IF_PRESENT("shell32.dll", SHQueryUserNotificationState);
    if (bound == nullptr) return E_NOTIMPL;
    ::QUERY_USER_NOTIFICATION_STATE answer{};
    const HRESULT result = bound(&answer);
    *state = static_cast<QUERY_USER_NOTIFICATION_STATE>(answer);
    return result;
}

} // namespace win
