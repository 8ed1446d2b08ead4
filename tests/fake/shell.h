// The shell and the desktop window manager: taskbar buttons, icons, cursors, message boxes, common controls
// and glass. What it models is in shell.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// The cursor LoadCursorW gives for the arrow (IDC_ARROW); each other system cursor has a handle of its own.
inline constexpr uintptr_t ARROW_CURSOR = 0xC0C0;
inline constexpr uintptr_t IDC_ARROW = 32512;
inline constexpr uintptr_t IDC_IBEAM = 32513;
inline constexpr win::HRESULT DWM_E_COMPOSITIONDISABLED = static_cast<win::HRESULT>(0x80263001u);

// What LoadImageW was asked for, and what it gave (null for a resource the executable lacks).
struct ImageLoad {
    win::HANDLE handle;
    win::HINSTANCE instance;
    uintptr_t resourceId;
    win::UINT type;
    int width, height;
    win::UINT flags;
    bool destroyed = false; // by DestroyIcon
};

// MessageBoxW's boxes have no timeout.
inline constexpr win::DWORD NO_TIMEOUT = 0xFFFFFFFF;

struct MessageBoxShown {
    win::HWND owner;
    std::u16string text;
    std::u16string caption;
    win::UINT type;
    win::WORD languageId;
    win::DWORD timeoutMs;
    std::thread::id thread; // the thread that showed it, and waited in it
};

// The shell's part of the world.
struct ShellArea {
    std::vector<MessageBoxShown> messageBoxes;
    win::HCURSOR cursor = nullptr; // the last cursor set, by the default procedure's WM_SETCURSOR
    std::vector<ImageLoad> images;
    // Faults with icons: one destroyed while a window or its class still shows it, or destroyed twice.
    std::vector<std::string> iconFaults;
    win::DWORD commonControlClasses = 0; // registered by InitCommonControlsEx
    // Icons loaded and not destroyed that nothing shows any more: neither a window that is not destroyed nor
    // a registered class.
    std::vector<win::HANDLE> iconsLeft();
    const ImageLoad* image(win::HANDLE handle) const; // null for null

    // The taskbar's buttons, in the order they came.
    std::vector<win::HWND> taskbarButtons;
    bool hasTaskbarButton(win::HWND window) const;

    // Desktop composition switched off or on, as Windows 7 does at a theme change: while it is off no window
    // has glass and DwmExtendFrameIntoClientArea fails; each change is sent to every top-level window as
    // WM_DWMCOMPOSITIONCHANGED. Composition that was off comes back without the glass it dropped.
    bool compositionEnabled = true;
    void setComposition(bool on);

    // What SHQueryUserNotificationState answers: the state, or nothing for a call that fails. Unset, the
    // shell reports a full-screen Direct3D application while another program holds exclusive fullscreen and
    // accepts notifications otherwise.
    std::optional<std::optional<win::QUERY_USER_NOTIFICATION_STATE>> notificationState;
};

} // namespace fake
