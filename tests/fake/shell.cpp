// The shell and the desktop window manager. Rules modelled, and where they come from:
// - A top-level window gets a taskbar button when it is shown, if it is then an app window or unowned and not
//   a tool window, and keeps it until hidden or destroyed (Managing Taskbar Buttons).
// - LoadCursorW gives the system's shared cursors; LoadImageW finds the executable's one icon group;
//   destroying an icon a window or class still shows, or twice, is recorded as a fault (DestroyIcon).
// - MessageBoxW's box has no timeout: it stays until the user closes it (MessageBox); here the user's OK
//   comes once its modal loop has dispatched every message posted to the thread.
// - SHQueryUserNotificationState reports QUNS_RUNNING_D3D_FULL_SCREEN while a full-screen, exclusive mode
//   Direct3D application runs (SHQueryUserNotificationState, QUERY_USER_NOTIFICATION_STATE).
// - InitCommonControlsEx checks its record's size (InitCommonControlsEx).
// - While desktop composition is off no window has glass and DwmExtendFrameIntoClientArea fails; each change
//   is sent to every top-level window as WM_DWMCOMPOSITIONCHANGED (DwmIsCompositionEnabled, Windows 7's
//   theme change).
#include "tests/fake/internal.h"

#include <algorithm>

namespace fake {

// The Shell gives a top-level window a taskbar button when the window is shown, if at that moment it is an
// app window, or has no owner and is not a tool window; the button stays until the window is hidden or
// destroyed, whatever its style becomes in between ("Managing Taskbar Buttons": change the style of a
// hidden window, then show it).
void shownForTaskbar(const CreatedWindow& w) {
    if (w.style & win::WS_CHILD) return;
    const bool owned = w.parent != nullptr;
    if ((w.exStyle & win::WS_EX_APPWINDOW) || (!owned && !(w.exStyle & win::WS_EX_TOOLWINDOW))) {
        if (!os().hasTaskbarButton(w.handle)) os().taskbarButtons.push_back(w.handle);
    }
}

void hiddenForTaskbar(win::HWND window) {
    std::erase(os().taskbarButtons, window);
}

std::vector<win::HANDLE> ShellArea::iconsLeft() {
    std::vector<win::HANDLE> left;
    for (const ImageLoad& i : images) {
        if (i.handle == nullptr || i.type != win::IMAGE_ICON || i.destroyed) continue;
        bool shown = false;
        for (const CreatedWindow& w : os().windows)
            shown = shown || (!w.destroyed && (w.bigIcon == i.handle || w.smallIcon == i.handle));
        for (const win::WNDCLASSEXW& c : os().registeredClasses)
            shown = shown || c.hIcon == i.handle || c.hIconSm == i.handle;
        if (!shown) left.push_back(i.handle);
    }
    return left;
}

void ShellArea::setComposition(bool on) {
    if (compositionEnabled == on) return;
    compositionEnabled = on;
    std::vector<win::HWND> topLevel;
    for (CreatedWindow& w : os().windows) {
        if (!on) w.glass = std::nullopt;
        if (w.parent == nullptr && !w.destroyed) topLevel.push_back(w.handle);
    }
    for (win::HWND handle : topLevel)
        callWindowProc(handle, win::WM_DWMCOMPOSITIONCHANGED, 0, 0);
}

const ImageLoad* ShellArea::image(win::HANDLE handle) const {
    for (const ImageLoad& i : images)
        if (handle != nullptr && i.handle == handle) return &i;
    return nullptr;
}

bool ShellArea::hasTaskbarButton(win::HWND handle) const {
    return std::find(taskbarButtons.begin(), taskbarButtons.end(), handle) != taskbarButtons.end();
}

} // namespace fake

namespace win {

int MessageBoxTimeoutW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type, WORD languageId,
                       DWORD milliseconds) {
    const fake::Held held =
        fake::record("MessageBoxTimeoutW", owner, text, caption, type, languageId, milliseconds);
    os().messageBoxes.push_back(fake::MessageBoxShown{owner, fake::textOf(text), fake::textOf(caption), type,
                                                      languageId, milliseconds, std::this_thread::get_id()});
    return 1;
}

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    const fake::Held held = fake::record("MessageBoxW", owner, text, caption, type);
    os().messageBoxes.push_back(fake::MessageBoxShown{owner, fake::textOf(text), fake::textOf(caption), type,
                                                      0, fake::NO_TIMEOUT, std::this_thread::get_id()});
    // The box's own loop runs until the user's OK: it dispatches what was posted to the thread meanwhile. A
    // WM_QUIT ends it and waits again for the thread's own loop.
    for (MSG m{}; fake::nextQueued(m);) {
        if (m.message == WM_QUIT) {
            os().messageQueue.push_front(m);
            break;
        }
        fake::callWindowProc(m.hwnd, m.message, m.wParam, m.lParam);
    }
    return 1;
}

HRESULT SHQueryUserNotificationState(QUERY_USER_NOTIFICATION_STATE* state) {
    if (fake::absent("SHQueryUserNotificationState")) return E_NOTIMPL;
    const fake::Held held = fake::record("SHQueryUserNotificationState");
    std::optional<QUERY_USER_NOTIFICATION_STATE> answer =
        os().exclusiveFullscreenHeld ? QUNS_RUNNING_D3D_FULL_SCREEN : QUNS_ACCEPTS_NOTIFICATIONS;
    if (os().notificationState) answer = *os().notificationState;
    if (!answer) return fake::E_INVALIDARG;
    *state = *answer;
    return S_OK;
}

HCURSOR LoadCursorW(HINSTANCE instance, uintptr_t resourceId) {
    const fake::Held held = fake::record("LoadCursorW", instance, resourceId);
    // The system's shared cursors, one handle for each; the executable has no cursor of its own.
    constexpr uintptr_t systemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                           32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
    const auto* found = std::find(std::begin(systemCursors), std::end(systemCursors), resourceId);
    if (instance != nullptr || found == std::end(systemCursors)) return nullptr;
    return fake::fakeObject<void>(fake::ARROW_CURSOR + 4 * static_cast<uintptr_t>(found - systemCursors));
}

HANDLE LoadImageW(HINSTANCE instance, uintptr_t resourceId, UINT type, int width, int height, UINT flags) {
    const fake::Held held = fake::record("LoadImageW", instance, resourceId, type, width, height, flags);
    // The executable holds one icon group, number 1.
    HANDLE image = nullptr;
    if (!fake::failsNow("LoadImageW") && instance == fake::fakeObject<void>(fake::OWN_MODULE) &&
        resourceId == 1 && type == IMAGE_ICON)
        image = os().newHandle();
    os().images.push_back(fake::ImageLoad{image, instance, resourceId, type, width, height, flags});
    return image;
}

BOOL DestroyIcon(HICON icon) {
    const fake::Held held = fake::record("DestroyIcon", icon);
    for (fake::ImageLoad& i : os().images) {
        if (icon == nullptr || i.handle != icon || i.type != IMAGE_ICON) continue;
        if (i.destroyed) {
            os().iconFaults.push_back("an icon destroyed twice");
            return FALSE;
        }
        for (const fake::CreatedWindow& w : os().windows)
            if ((w.bigIcon == icon || w.smallIcon == icon) && !fake::goingOrGone(w))
                os().iconFaults.push_back("an icon destroyed while a window shows it: " +
                                          fake::utf8(w.title));
        for (const WNDCLASSEXW& c : os().registeredClasses)
            if (c.hIcon == icon || c.hIconSm == icon)
                os().iconFaults.push_back("a class's icon destroyed: " + fake::utf8(c.lpszClassName));
        i.destroyed = true;
        return TRUE;
    }
    return FALSE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes) {
    if (fake::absent("InitCommonControlsEx")) return FALSE;
    const fake::Held held = fake::record("InitCommonControlsEx", classes->dwSize, classes->dwICC);
    if (classes->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    os().commonControlClasses |= classes->dwICC;
    return TRUE;
}

HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins) {
    const fake::Held held =
        fake::record("DwmExtendFrameIntoClientArea", window, margins->cxLeftWidth, margins->cxRightWidth,
                     margins->cyTopHeight, margins->cyBottomHeight);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return fake::E_HANDLE;
    if (!os().compositionEnabled) return fake::DWM_E_COMPOSITIONDISABLED;
    w->glass = *margins;
    return 0;
}

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
    if (fake::absent("DwmIsCompositionEnabled")) return E_NOTIMPL;
    const fake::Held held = fake::record("DwmIsCompositionEnabled");
    if (enabled == nullptr) return fake::E_INVALIDARG;
    *enabled = os().compositionEnabled ? TRUE : FALSE;
    return S_OK;
}

} // namespace win
