// The window manager: classes, windows, placement, showing and hiding, destruction and the default window
// procedure. Rules modelled, and where they come from:
// - RegisterClassExW refuses a wrong cbSize, a missing procedure or name, and a name already registered;
//   class names compare without regard to ASCII case (RegisterClassExW, WNDCLASSEXW).
// - CreateWindowExW sends WM_NCCREATE, whose 0 undoes the creation, then WM_CREATE, whose -1 destroys the
//   window, before it returns; a child needs a parent that is a window; a window takes the DPI of its
//   monitor, a child its parent's (CreateWindowExW, WM_NCCREATE, WM_CREATE).
// - WS_EX_TOPMOST follows the z-order that SetWindowPos sets, not SetWindowLongW; setting WS_EX_LAYERED anew,
//   or taking it away, drops the layered attributes (SetWindowLongW, SetLayeredWindowAttributes).
// - ShowWindow answers whether the window was visible; minimised windows park at (-32000, -32000) and
//   maximised ones fill their monitor; a restore brings back the normal place (ShowWindow, WINDOWPLACEMENT).
// - A window shown gets an update region; UpdateWindow sends WM_PAINT straight to the procedure
//   (UpdateWindow).
// - DestroyWindow takes the activation away first; the window is still a window during its WM_DESTROY
//   (DestroyWindow, WM_DESTROY).
// - The default procedure: WM_CLOSE destroys; Alt+F4 is SC_CLOSE; a lone Alt or F10 released is SC_KEYMENU;
//   WM_SETICON answers the icon set before; WM_ERASEBKGND paints the class brush; WM_SETCURSOR asks a child's
//   parent first, then sets the class cursor over the client area and the arrow elsewhere (DefWindowProc,
//   WM_SYSKEYUP, WM_SETICON, WM_ERASEBKGND, WM_SETCURSOR).
// - A window made with the wide functions given to DefWindowProcA would garble its texts: thrown.
#include "tests/fake/internal.h"

#include <algorithm>

namespace fake {

namespace {

// Class names are compared without regard to ASCII case, as the platform does.
bool sameClassName(std::u16string_view a, std::u16string_view b) {
    auto lower = [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

bool classExists(const std::u16string& className) {
    return sameClassName(className, u"Button") || os().registeredClass(className) != nullptr;
}

// Showing a window gives it and every visible window inside it an update region to paint, erased first;
// one of no size has nothing to paint.
void invalidate(win::HWND window) {
    for (CreatedWindow& w : os().windows) {
        if (w.destroyed || !(w.style & win::WS_VISIBLE)) continue;
        bool inside = false;
        for (const CreatedWindow* up = &w; up != nullptr; up = os().window(up->parent)) {
            if (up->handle == window) inside = true;
            if (up->parent == nullptr) break;
        }
        if (inside && w.width > 0 && w.height > 0) w.needsPaint = w.needsErase = true;
    }
}

// A top-level window's place and size as a show command leaves them: minimised to Windows' parking place,
// maximised over the monitor that holds it, and back to its normal place when restored.
void placeForShow(CreatedWindow& w, Shown before) {
    if (w.style & win::WS_CHILD) return;
    const auto inNormalPlace = [](Shown s) { return s != Shown::Minimised && s != Shown::Maximised; };
    if (inNormalPlace(before) && !inNormalPlace(w.shown))
        w.normalPlace = win::RECT{w.x, w.y, w.x + w.width, w.y + w.height};
    const win::RECT normal = w.normalPlace.value_or(win::RECT{w.x, w.y, w.x + w.width, w.y + w.height});
    if (w.shown == Shown::Minimised) {
        w.x = w.y = MINIMISED_AT;
        w.width = MINIMISED_WIDTH, w.height = MINIMISED_HEIGHT;
    } else if (w.shown == Shown::Maximised) {
        const win::RECT& m =
            os().monitors[monitorAt((normal.left + normal.right) / 2, (normal.top + normal.bottom) / 2)].rect;
        w.x = m.left, w.y = m.top, w.width = m.right - m.left, w.height = m.bottom - m.top;
    } else if (!inNormalPlace(before) && w.shown != Shown::Hidden) {
        w.x = normal.left, w.y = normal.top, w.width = normal.right - normal.left;
        w.height = normal.bottom - normal.top;
        w.normalPlace.reset();
    }
}

} // namespace

// A window that is gone or going with a window being destroyed: it draws nothing any more.
bool goingOrGone(const CreatedWindow& w) {
    for (const CreatedWindow* up = &w; up != nullptr; up = os().window(up->parent)) {
        if (up->destroyed || up->destroying) return true;
        if (up->parent == nullptr) break;
    }
    return false;
}

// The procedure of a class the program registered; null for the system's own control classes, whose
// procedures the fake leaves out.
win::WNDPROC classProcedure(const std::u16string& className) {
    const win::WNDCLASSEXW* c = os().registeredClass(className);
    return c != nullptr ? c->lpfnWndProc : nullptr;
}

win::LRESULT callWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return 0;
    if (win::WNDPROC procedure = classProcedure(w->className); procedure != nullptr)
        return procedure(window, message, wParam, lParam);
    // A system control paints itself, which validates its update region.
    if (message == WM_PAINT) w->needsPaint = w->needsErase = false;
    return 0;
}

// What ShowWindow does, for it and for the default procedure's window commands.
win::BOOL showWindow(win::HWND window, int command) {
    CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return win::FALSE;
    // The answer is whether the window was visible before.
    const win::BOOL wasVisible = (w->style & win::WS_VISIBLE) ? win::TRUE : win::FALSE;
    // SW_HIDE, SHOWNORMAL, SHOWMINIMIZED, SHOWMAXIMIZED, SHOWNOACTIVATE, SHOW, MINIMIZE, SHOWMINNOACTIVE,
    // SHOWNA, RESTORE, SHOWDEFAULT, FORCEMINIMIZE. SW_SHOW and SW_SHOWNA keep a shown window as it is.
    const Shown keep = w->shown == Shown::Hidden ? Shown::Normal : w->shown;
    const Shown effects[] = {Shown::Hidden,
                             Shown::Normal,
                             Shown::Minimised,
                             Shown::Maximised,
                             Shown::NormalNotActivated,
                             keep,
                             Shown::Minimised,
                             Shown::Minimised,
                             keep == Shown::Normal ? Shown::NormalNotActivated : keep,
                             Shown::Normal,
                             Shown::Normal,
                             Shown::Minimised};
    if (command < 0 || command >= static_cast<int>(std::size(effects))) return wasVisible;
    const Shown before = w->shown;
    w->shown = effects[command];
    placeForShow(*w, before);
    if (w->shown == Shown::Hidden) {
        w->style &= ~win::WS_VISIBLE;
        hiddenForTaskbar(window);
    } else if (!wasVisible) {
        w->style |= win::WS_VISIBLE;
        shownForTaskbar(*w);
        if (os().isVisible(window)) invalidate(window);
    }
    activateForShow(window, command);
    return wasVisible;
}

win::HWND WindowArea::addTopLevelWindow(std::string className, std::string title, win::RECT rect) {
    win::HWND handle = reinterpret_cast<win::HWND>(os().newHandle());
    topLevelWindows.push_back(TopLevelWindow{handle, std::move(className), std::move(title), rect});
    return handle;
}

CreatedWindow* WindowArea::window(win::HWND handle) {
    for (CreatedWindow& w : windows)
        if (w.handle == handle) return &w;
    return nullptr;
}

CreatedWindow* WindowArea::windowWithTitle(const std::u16string& title) {
    for (CreatedWindow& w : windows)
        if (w.title == title) return &w;
    return nullptr;
}

const win::WNDCLASSEXW* WindowArea::registeredClass(const std::u16string& className) {
    for (size_t i = 0; i < registeredClassNames.size(); ++i) {
        if (sameClassName(registeredClassNames[i], className)) return &registeredClasses[i];
    }
    return nullptr;
}

win::RECT WindowArea::screenRect(win::HWND handle) {
    const CreatedWindow* w = window(handle);
    if (w == nullptr) return win::RECT{};
    int left = w->x, top = w->y;
    if (w->parent != nullptr) {
        const win::RECT parentClient = clientRect(w->parent);
        left += parentClient.left, top += parentClient.top;
    }
    return win::RECT{left, top, left + w->width, top + w->height};
}

win::RECT WindowArea::clientRect(win::HWND handle) {
    const CreatedWindow* w = window(handle);
    win::RECT r = screenRect(handle);
    if (w == nullptr) return r;
    const FrameMetrics m = os().frameOf(handle);
    if (w->style & (WS_BORDER | WS_DLGFRAME)) {
        r.left += m.frame, r.top += m.frame, r.right -= m.frame, r.bottom -= m.frame;
    }
    if ((w->style & win::WS_CAPTION) == win::WS_CAPTION) r.top += m.caption;
    return r;
}

bool WindowArea::isVisible(win::HWND handle) {
    for (const CreatedWindow* w = window(handle); w != nullptr; w = window(w->parent)) {
        if (w->destroyed || !(w->style & win::WS_VISIBLE)) return false;
        if (w->parent == nullptr) return true;
    }
    return false;
}

void WindowArea::removeTopLevelWindow(win::HWND handle) {
    std::erase_if(topLevelWindows, [&](const TopLevelWindow& w) { return w.handle == handle; });
    if (os().activeWindow == handle) os().activeWindow = nullptr;
}

} // namespace fake

namespace win {

HWND FindWindowExA(HWND parent, HWND childAfter, const char* className, const char* windowName) {
    fake::record("FindWindowExA", parent, childAfter, className, windowName);
    for (const fake::TopLevelWindow& w : os().topLevelWindows) {
        if ((className == nullptr || w.className == className) &&
            (windowName == nullptr || w.title == windowName))
            return w.handle;
    }
    return nullptr;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    fake::record("GetWindowRect", window);
    for (const fake::TopLevelWindow& w : os().topLevelWindows) {
        if (w.handle == window) {
            *rect = w.rect;
            return TRUE;
        }
    }
    if (const fake::CreatedWindow* w = os().window(window); w != nullptr && !w->destroyed) {
        *rect = os().screenRect(window);
        return TRUE;
    }
    return FALSE;
}

WORD RegisterClassExW(const WNDCLASSEXW* windowClass) {
    fake::record("RegisterClassExW", windowClass->lpszClassName);
    if (fake::failsNow("RegisterClassExW")) return 0;
    // The record's size tells Windows which record it is: any other size is refused.
    if (windowClass->cbSize != sizeof(WNDCLASSEXW)) return 0;
    const std::u16string name = fake::textOf(windowClass->lpszClassName);
    if (windowClass->lpfnWndProc == nullptr || name.empty() || os().registeredClass(name) != nullptr)
        return 0;
    os().registeredClassNames.push_back(name);
    os().registeredClasses.push_back(*windowClass);
    os().registeredClasses.back().lpszClassName = os().registeredClassNames.back().c_str();
    return static_cast<WORD>(os().registeredClasses.size());
}

HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    fake::record("CreateWindowExW", exStyle, className, windowName, style, x, y, width, height, parent, menu,
                 instance, param);
    const std::u16string classText = fake::textOf(className);
    if (fake::failsNow("CreateWindowExW") || !fake::classExists(classText)) return nullptr;
    // A parent must be a window, and a child window must have one.
    const fake::CreatedWindow* parentWindow = os().window(parent);
    if (parent != nullptr && (parentWindow == nullptr || parentWindow->destroyed)) return nullptr;
    if ((style & WS_CHILD) && parent == nullptr) return nullptr;
    HWND handle = reinterpret_cast<HWND>(os().newHandle());
    // A child shows on its parent's monitor; a top-level window on the monitor that holds its centre.
    const UINT dpi = parentWindow != nullptr
                         ? parentWindow->dpi
                         : os().monitors[fake::monitorAt(x + width / 2, y + height / 2)].dpi;
    os().windows.push_back(fake::CreatedWindow{handle, exStyle, classText, fake::textOf(windowName), style, x,
                                               y, width, height, parent, reinterpret_cast<uintptr_t>(menu)});
    os().windows.back().dpi = dpi;
    if (style & WS_VISIBLE) {
        os().windows.back().shown = fake::Shown::Normal;
        fake::shownForTaskbar(os().windows.back());
        fake::invalidate(handle);
    }
    // The procedure sees the window before the call returns: WM_NCCREATE, whose 0 undoes the creation, then
    // WM_CREATE, whose -1 destroys the window again.
    fake::CreateStruct creation{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    const LPARAM lParam = reinterpret_cast<LPARAM>(&creation);
    if (WNDPROC procedure = fake::classProcedure(classText); procedure != nullptr) {
        if (procedure(handle, WM_NCCREATE, 0, lParam) == 0) {
            auto& windows = os().windows;
            windows.erase(std::find_if(windows.begin(), windows.end(),
                                       [&](const fake::CreatedWindow& w) { return w.handle == handle; }));
            return nullptr;
        }
        if (procedure(handle, WM_CREATE, 0, lParam) == -1) {
            DestroyWindow(handle);
            return nullptr;
        }
    }
    if (style & WS_VISIBLE) fake::activate(handle, "CreateWindowExW"); // shown as by SW_SHOW
    return handle;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    fake::record("SetWindowPos", window, insertAfter, x, y, cx, cy, flags);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE;
    if (!(flags & SWP_NOMOVE)) w->x = x, w->y = y;
    if (!(flags & SWP_NOSIZE)) w->width = cx, w->height = cy;
    // The top-most band is a place in the z-order: only this call moves a window into it or out of it.
    if (!(flags & SWP_NOZORDER) && insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (!(flags & SWP_NOZORDER) && insertAfter == fake::HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    if (!(flags & (SWP_NOACTIVATE | fake::SWP_HIDEWINDOW))) fake::activate(window, "SetWindowPos");
    return TRUE;
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    fake::record("SetWindowLongW", window, index, static_cast<DWORD>(value));
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed || index != GWL_EXSTYLE) return 0;
    const DWORD previous = w->exStyle;
    // WS_EX_TOPMOST is not changed this way; it follows the z-order.
    w->exStyle = (static_cast<DWORD>(value) & ~WS_EX_TOPMOST) | (previous & WS_EX_TOPMOST);
    // Setting the layered style anew, or taking it away, drops the layered attributes.
    if ((previous ^ w->exStyle) & WS_EX_LAYERED) w->layered.reset();
    return static_cast<LONG>(previous);
}

BOOL SetLayeredWindowAttributes(HWND window, COLORREF colourKey, BYTE alpha, DWORD flags) {
    fake::record("SetLayeredWindowAttributes", window, colourKey, alpha, flags);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    w->layered = fake::LayeredAttributes{colourKey, alpha, flags};
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    fake::record("ShowWindow", window, command);
    return fake::showWindow(window, command);
}

BOOL UpdateWindow(HWND window) {
    fake::record("UpdateWindow", window);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE;
    // WM_PAINT straight to the procedure, when the shown window has something to paint; not its children.
    if (w->needsPaint && os().isVisible(window)) fake::callWindowProc(window, fake::WM_PAINT, 0, 0);
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    fake::record("DefWindowProcA", window, message, wParam, lParam);
    if (os().window(window) != nullptr) throw fake::MixedKinds{"DefWindowProcA"};
    return 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    fake::record("DefWindowProcW", window, message, wParam, lParam);
    fake::CreatedWindow* w = os().window(window);
    const win::WNDCLASSEXW* windowClass = w != nullptr ? os().registeredClass(w->className) : nullptr;
    switch (message) {
    case WM_NCCREATE:
        return TRUE; // the creation goes on
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 is the window menu's accelerator for Close: its high word -1 says so.
        if (wParam == VK_F4 && (lParam & fake::ALT_CONTEXT))
            fake::callWindowProc(fake::topLevelOf(window), WM_SYSCOMMAND, SC_CLOSE,
                                 static_cast<LPARAM>(static_cast<uint32_t>(0xFFFF0000u)));
        return 0;
    case WM_SYSKEYUP:
        // Alt released with no other key since it went down, or F10 released: the menu bar (documented for
        // WM_SYSKEYUP: SC_KEYMENU to the top-level window).
        if ((wParam == static_cast<WPARAM>(VK_MENU) && os().altAlone) || wParam == fake::VK_F10) {
            os().altAlone = false;
            fake::callWindowProc(fake::topLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Alt and a character: the menu that character opens (Space: the window menu).
        if (lParam & fake::ALT_CONTEXT)
            fake::callWindowProc(fake::topLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU,
                                 static_cast<LPARAM>(wParam));
        return 0;
    case WM_SYSCOMMAND:
        fake::systemCommand(window, wParam, lParam);
        return 0;
    case fake::WM_NCHITTEST:
        return fake::hitTest(window, lParam);
    case fake::WM_NCACTIVATE:
        return TRUE; // the activation may change
    case WM_SETICON: {
        // The answer is the icon set before by WM_SETICON, never the class's.
        if (w == nullptr || (wParam != ICON_BIG && wParam != ICON_SMALL)) return 0;
        HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
        const HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case fake::WM_ERASEBKGND: {
        // Erased with the class brush, when there is one; a brush value of a system colour plus 1 paints in
        // that colour.
        if (windowClass == nullptr || windowClass->hbrBackground == nullptr) return 0;
        const auto brush = reinterpret_cast<uintptr_t>(windowClass->hbrBackground);
        if (w != nullptr && brush <= fake::SYSTEM_COLOURS) w->erasedWithColour = static_cast<int>(brush) - 1;
        return 1;
    }
    case fake::WM_PAINT:
        // BeginPaint: erase first when asked, then the update region is valid; EndPaint.
        if (w != nullptr && w->needsPaint) {
            if (w->needsErase) {
                w->needsErase = false;
                fake::callWindowProc(window, fake::WM_ERASEBKGND, 0, 0);
            }
            w->needsPaint = false;
        }
        return 0;
    case fake::WM_SETCURSOR: {
        // A child's parent decides first; then the class cursor over the client area, the arrow elsewhere.
        if (w != nullptr && (w->style & WS_CHILD) && w->parent != nullptr &&
            fake::callWindowProc(w->parent, message, wParam, lParam) != 0)
            return TRUE;
        const LRESULT hit = static_cast<int16_t>(lParam & 0xFFFF);
        if (hit == fake::HTERROR) return FALSE;
        if (hit == fake::HTCLIENT) {
            if (windowClass == nullptr || windowClass->hCursor == nullptr) return FALSE;
            os().cursor = windowClass->hCursor;
            return TRUE;
        }
        os().cursor = fake::fakeObject<void>(fake::ARROW_CURSOR);
        return TRUE;
    }
    default:
        return 0;
    }
}

BOOL EnableWindow(HWND window, BOOL enable) {
    fake::record("EnableWindow", window, enable);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr) return FALSE;
    const bool wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL DestroyWindow(HWND window) {
    fake::record("DestroyWindow", window);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE;
    // The activation leaves it first (Windows hands it to the next window in the z-order; here to none).
    if (os().activeWindow == window) fake::activate(nullptr, "DestroyWindow");
    fake::hiddenForTaskbar(window);
    // The window is still a window while its procedure handles WM_DESTROY.
    w->destroying = true;
    fake::callWindowProc(window, WM_DESTROY, 0, 0);
    if (fake::CreatedWindow* still = os().window(window); still != nullptr) still->destroyed = true;
    return TRUE;
}

BOOL IsChild(HWND parent, HWND window) {
    fake::record("IsChild", parent, window);
    for (const fake::CreatedWindow* w = os().window(window); w != nullptr && w->parent != nullptr;
         w = os().window(w->parent)) {
        if (w->parent == parent) return TRUE;
    }
    return FALSE;
}

} // namespace win
