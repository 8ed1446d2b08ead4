// The window manager: classes, windows, placement, showing and hiding, destruction and the default window
// procedure. Rules modelled, and where they come from:
// - RegisterClassExW refuses a wrong cbSize, a missing procedure or name, and a name already registered;
//   class names compare without regard to ASCII case (RegisterClassExW, WNDCLASSEXW).
// - CreateWindowExW sends WM_NCCREATE, whose 0 undoes the creation, then WM_CREATE, whose -1 destroys the
//   window, before it returns; a child needs a parent that is a window; a window takes the DPI of its
//   monitor, a child its parent's (CreateWindowExW, WM_NCCREATE, WM_CREATE).
// - WS_EX_TOPMOST follows the z-order that SetWindowPos sets, not SetWindowLongW; setting WS_EX_LAYERED anew,
//   or taking it away, drops the layered attributes (SetWindowLongW, SetLayeredWindowAttributes).
// - The z-order holds the top-most band above the other windows. A new top-level window goes on top of its
//   band; SetWindowPos with HWND_TOPMOST puts a window on top of the top-most band, HWND_NOTOPMOST on top of
//   the others, HWND_TOP on top of its own; activating a window raises it to the top of its band, so a
//   top-most window that is activated rises above the other top-most windows (SetWindowPos, "Window
//   Features: Z-Order"; measured under Wine too).
// - A thread that changes a window another thread owns waits while that thread makes the change, unless it
//   asks asynchronously: ShowWindowAsync, or SetWindowPos with SWP_ASYNCWINDOWPOS, leave the change for the
//   owner's next look at its queue and return at once (ShowWindowAsync, SetWindowPos). Either can fail, as
//   when the owner's queue is full (ERROR_NOT_ENOUGH_QUOTA): scripted with Os::failures.
// - GetClientRect, ClientToScreen and GetWindowPlacement answer for any process's window; the client area is
//   the rectangle inset by the frame its style has at its monitor's DPI; a window that is not one fails
//   (GetClientRect, ClientToScreen); GetWindowPlacement fails unless the record's length is set
//   (WINDOWPLACEMENT).
// - A per-monitor-aware window moved onto a monitor of another DPI gets WM_DPICHANGED, with a suggested
//   rectangle of its size scaled to the new DPI (WM_DPICHANGED).
// - FindWindowExA searches the top-level windows in z-order, after `childAfter` when one is given
//   (FindWindowEx).
// - GetWindowThreadProcessId answers the owner's thread and process, and 0 for a window that is not one;
//   IsIconic whether the window is minimised; GetWindow walks the z-order of the top-level windows, its
//   first and last being those of the window's own band (GetWindowThreadProcessId, IsIconic, GetWindow).
// - ShowWindow answers whether the window was visible; minimised windows park at (-32000, -32000) and
//   maximised ones fill their monitor; a restore brings back the normal place (ShowWindow, WINDOWPLACEMENT).
// - A window shown gets an update region; so does one resized, all of it when its class redraws on that
//   change of width or height; UpdateWindow sends WM_PAINT straight to the procedure (UpdateWindow, Window
//   Class Styles).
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

bool topLevel(const CreatedWindow& w) {
    return w.parent == nullptr && !(w.style & win::WS_CHILD);
}

// On top of its band: above every window when it is top-most, else above every window that is not.
void putOnTopOfBand(win::HWND window) {
    std::vector<win::HWND>& z = os().zOrder;
    std::erase(z, window);
    auto place = z.begin();
    if (!os().isTopMost(window))
        place = std::find_if(z.begin(), z.end(), [](win::HWND other) { return !os().isTopMost(other); });
    z.insert(place, window);
}

// Whether a change of `w` made on this thread is made by another thread, the one that owns the window.
bool ownedElsewhere(const CreatedWindow& w) {
    return w.thread != std::this_thread::get_id();
}

// A change asked without waiting: made at once on the window's own thread, else left for that thread.
win::BOOL changeAsync(const CreatedWindow& w, std::string call, std::function<void()> make) {
    if (ownedElsewhere(w)) {
        os().queuedWindowChanges.push_back(QueuedWindowChange{w.handle, std::move(call), std::move(make)});
        postMade();
    } else
        make();
    return win::TRUE;
}

// A change Windows refused: nothing happens to the window.
win::BOOL refuseChange() {
    setLastError(ERROR_NOT_ENOUGH_QUOTA);
    return win::FALSE;
}

// A change that waits for the window's thread when another thread asks it.
void noteWaitFor(const CreatedWindow& w, const char* call) {
    if (ownedElsewhere(w)) os().crossThreadWaits.push_back(CrossThreadWait{std::this_thread::get_id(), call});
}

// What SetWindowPos does to a window of the program.
void setWindowPos(win::HWND window, win::HWND insertAfter, int x, int y, int cx, int cy, win::UINT flags) {
    CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return;
    const auto monitorOf = [](const CreatedWindow& at) {
        return monitorAt(at.x + at.width / 2, at.y + at.height / 2);
    };
    const size_t monitorBefore = monitorOf(*w);
    const int widthBefore = w->width, heightBefore = w->height;
    if (!(flags & win::SWP_NOMOVE)) w->x = x, w->y = y;
    if (!(flags & win::SWP_NOSIZE)) w->width = cx, w->height = cy;
    // A class that redraws on a change of width or height has all of the window painted again, erased first;
    // any window has what it grew by.
    if (const win::WNDCLASSEXW* c = os().registeredClass(w->className); c != nullptr) {
        const bool wider = w->width != widthBefore, taller = w->height != heightBefore;
        if ((wider && (c->style & win::CS_HREDRAW)) || (taller && (c->style & win::CS_VREDRAW)) ||
            w->width > widthBefore || w->height > heightBefore)
            invalidate(window);
    }
    // Moved onto another monitor of another DPI: Windows tells the window, suggesting its size at that DPI.
    if (const size_t now = monitorOf(*w);
        topLevel(*w) && now != monitorBefore && os().monitors[now].dpi != w->dpi) {
        const win::UINT before = w->dpi, dpi = os().monitors[now].dpi;
        const win::RECT suggested{w->x, w->y, w->x + scaled(w->width, dpi, static_cast<int>(before)),
                                  w->y + scaled(w->height, dpi, static_cast<int>(before))};
        os().changeDpi(window, dpi, suggested);
        w = os().window(window); // the procedure may have made windows
        if (w == nullptr || w->destroyed) return;
    }
    // The top-most band is a place in the z-order: only this call moves a window into it or out of it.
    if (!(flags & win::SWP_NOZORDER) && topLevel(*w)) {
        if (insertAfter == win::HWND_TOPMOST) w->exStyle |= win::WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~win::WS_EX_TOPMOST;
        if (insertAfter == win::HWND_TOPMOST || insertAfter == HWND_NOTOPMOST || insertAfter == HWND_TOP)
            putOnTopOfBand(window);
    }
    if (!(flags & (win::SWP_NOACTIVATE | SWP_HIDEWINDOW))) activate(window, "SetWindowPos");
}

} // namespace

void raiseInBand(win::HWND window) {
    if (std::find(os().zOrder.begin(), os().zOrder.end(), window) != os().zOrder.end())
        putOnTopOfBand(window);
}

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
    if (win::WNDPROC procedure = classProcedure(w->className); procedure != nullptr) {
        const LetGo programCode;
        return procedure(window, message, wParam, lParam);
    }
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

win::HWND WindowArea::addTopLevelWindow(std::string className, std::string title, win::RECT rect,
                                        win::DWORD processId) {
    win::HWND handle = reinterpret_cast<win::HWND>(os().newHandle());
    topLevelWindows.push_back(
        TopLevelWindow{handle, std::move(className), std::move(title), rect, processId});
    putOnTopOfBand(handle);
    return handle;
}

namespace {

TopLevelWindow* otherProcessWindow(win::HWND handle) {
    for (TopLevelWindow& w : os().topLevelWindows)
        if (w.handle == handle) return &w;
    return nullptr;
}

} // namespace

void WindowArea::bringForward(win::HWND handle) {
    if (TopLevelWindow* w = otherProcessWindow(handle); w != nullptr && w->minimised) {
        w->minimised = false;
        w->rect = w->restoreTo.value_or(w->rect);
        w->restoreTo.reset();
    }
    activate(handle, "bringForward");
    raiseInBand(handle); // activating the active window changes nothing, and so does not raise it
}

void WindowArea::placeWindow(win::HWND handle, win::RECT rect) {
    TopLevelWindow* w = otherProcessWindow(handle);
    if (w == nullptr) return;
    w->minimised = w->maximised = false;
    w->rect = rect;
    w->restoreTo.reset(), w->normalPlace.reset();
}

void WindowArea::maximise(win::HWND handle) {
    TopLevelWindow* w = otherProcessWindow(handle);
    if (w == nullptr || w->maximised) return;
    const win::RECT normal = w->minimised ? w->restoreTo.value_or(w->rect) : w->rect;
    w->normalPlace = w->normalPlace.value_or(normal);
    const win::RECT& place = w->normalPlace.value();
    w->rect = os().monitors[monitorAt((place.left + place.right) / 2, (place.top + place.bottom) / 2)].rect;
    w->maximised = true, w->minimised = false;
    w->restoreTo.reset();
}

void WindowArea::minimise(win::HWND handle) {
    if (TopLevelWindow* w = otherProcessWindow(handle); w != nullptr && !w->minimised) {
        w->minimised = true;
        w->restoreTo = w->rect;
        w->rect = win::RECT{MINIMISED_AT, MINIMISED_AT, MINIMISED_AT + MINIMISED_WIDTH,
                            MINIMISED_AT + MINIMISED_HEIGHT};
    }
    if (os().activeWindow == handle) activate(nextToActivate(handle), "minimise");
}

void WindowArea::makeTopMost(win::HWND handle) {
    if (TopLevelWindow* w = otherProcessWindow(handle); w != nullptr) w->topMost = true;
    raiseInBand(handle);
}

bool WindowArea::isTopMost(win::HWND handle) {
    if (const TopLevelWindow* w = otherProcessWindow(handle); w != nullptr) return w->topMost;
    const CreatedWindow* w = window(handle);
    return w != nullptr && (w->exStyle & win::WS_EX_TOPMOST);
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

bool WindowArea::isWindow(win::HWND handle) {
    if (otherProcessWindow(handle) != nullptr) return true;
    const CreatedWindow* w = window(handle);
    return w != nullptr && !w->destroyed;
}

win::RECT WindowArea::screenRect(win::HWND handle) {
    if (const TopLevelWindow* other = otherProcessWindow(handle); other != nullptr) return other->rect;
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
    const TopLevelWindow* other = otherProcessWindow(handle);
    const CreatedWindow* w = window(handle);
    win::RECT r = screenRect(handle);
    if (w == nullptr && other == nullptr) return r;
    const win::DWORD style = other != nullptr ? other->style : w->style;
    // Another process's window has its frame drawn for the monitor it lies on; a maximised one has its
    // sizing frame pushed off the monitor, so its client area is the monitor less its caption.
    FrameMetrics m =
        other != nullptr
            ? os().frameAt(os().monitors[monitorAt((r.left + r.right) / 2, (r.top + r.bottom) / 2)].dpi)
            : os().frameOf(handle);
    if (other != nullptr && other->maximised) {
        if ((style & win::WS_CAPTION) == win::WS_CAPTION) r.top += m.caption;
        return r;
    }
    if (style & (WS_BORDER | WS_DLGFRAME)) {
        r.left += m.frame, r.top += m.frame, r.right -= m.frame, r.bottom -= m.frame;
    }
    if ((style & win::WS_CAPTION) == win::WS_CAPTION) r.top += m.caption;
    // What the frame leaves of a caption-sized window may be nothing.
    r.right = std::max(r.right, r.left), r.bottom = std::max(r.bottom, r.top);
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
    std::erase(zOrder, handle);
    if (os().activeWindow == handle) os().activeWindow = nullptr;
}

} // namespace fake

namespace win {

HWND FindWindowExA(HWND parent, HWND childAfter, const char* className, const char* windowName) {
    const fake::Held held = fake::record("FindWindowExA", parent, childAfter, className, windowName);
    const std::vector<HWND>& z = os().zOrder;
    auto from = z.begin();
    if (childAfter != nullptr) {
        from = std::find(z.begin(), z.end(), childAfter);
        if (from == z.end()) return nullptr;
        ++from;
    }
    for (auto at = from; at != z.end(); ++at) {
        const fake::TopLevelWindow* w = fake::otherProcessWindow(*at);
        if (w != nullptr && (className == nullptr || w->className == className) &&
            (windowName == nullptr || w->title == windowName))
            return w->handle;
    }
    return nullptr;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    const fake::Held held = fake::record("GetClientRect", window);
    if (fake::failsNow("GetClientRect") || !os().isWindow(window)) {
        fake::setLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return FALSE;
    }
    const RECT client = os().clientRect(window);
    *rect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    const fake::Held held = fake::record("ClientToScreen", window);
    if (fake::failsNow("ClientToScreen") || !os().isWindow(window)) return FALSE;
    const RECT client = os().clientRect(window);
    point->x += client.left, point->y += client.top;
    return TRUE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    const fake::Held held = fake::record("GetWindowPlacement", window);
    if (!os().isWindow(window) || placement->length != sizeof(WINDOWPLACEMENT)) return FALSE;
    const UINT SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3;
    if (const fake::TopLevelWindow* w = fake::otherProcessWindow(window); w != nullptr) {
        placement->showCmd = w->minimised   ? SW_SHOWMINIMIZED
                             : w->maximised ? SW_SHOWMAXIMIZED
                                            : SW_SHOWNORMAL;
        placement->rcNormalPosition =
            w->normalPlace.value_or(w->minimised ? w->restoreTo.value_or(w->rect) : w->rect);
        return TRUE;
    }
    const fake::CreatedWindow* w = os().window(window);
    placement->showCmd = w->shown == fake::Shown::Minimised   ? SW_SHOWMINIMIZED
                         : w->shown == fake::Shown::Maximised ? SW_SHOWMAXIMIZED
                                                              : SW_SHOWNORMAL;
    placement->rcNormalPosition = w->normalPlace.value_or(os().screenRect(window));
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    const fake::Held held = fake::record("GetWindowRect", window);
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
    const fake::Held held = fake::record("RegisterClassExW", windowClass->lpszClassName);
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
    const fake::Held held = fake::record("CreateWindowExW", exStyle, className, windowName, style, x, y,
                                         width, height, parent, menu, instance, param);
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
    if (fake::topLevel(os().windows.back())) fake::putOnTopOfBand(handle);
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
            std::erase(os().zOrder, handle);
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
    const fake::Held held = fake::record("SetWindowPos", window, insertAfter, x, y, cx, cy, flags);
    const fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE;
    if (fake::failsNow("SetWindowPos")) return fake::refuseChange();
    const auto make = [=] { fake::setWindowPos(window, insertAfter, x, y, cx, cy, flags); };
    if (flags & SWP_ASYNCWINDOWPOS) return fake::changeAsync(*w, "SetWindowPos", make);
    fake::noteWaitFor(*w, "SetWindowPos");
    make();
    return TRUE;
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    const fake::Held held = fake::record("SetWindowLongW", window, index, static_cast<DWORD>(value));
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
    const fake::Held held = fake::record("SetLayeredWindowAttributes", window, colourKey, alpha, flags);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed || !(w->exStyle & WS_EX_LAYERED)) return FALSE;
    w->layered = fake::LayeredAttributes{colourKey, alpha, flags};
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    const fake::Held held = fake::record("ShowWindow", window, command);
    if (const fake::CreatedWindow* w = os().window(window); w != nullptr && !w->destroyed)
        fake::noteWaitFor(*w, "ShowWindow");
    return fake::showWindow(window, command);
}

BOOL ShowWindowAsync(HWND window, int command) {
    const fake::Held held = fake::record("ShowWindowAsync", window, command);
    const fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE;
    if (fake::failsNow("ShowWindowAsync")) return fake::refuseChange();
    return fake::changeAsync(*w, "ShowWindowAsync", [=] { fake::showWindow(window, command); });
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    const fake::Held held = fake::record("GetWindowThreadProcessId", window);
    DWORD process = 0, thread = 0;
    if (const fake::CreatedWindow* w = os().window(window); w != nullptr && !w->destroyed) {
        process = os().ownProcessId, thread = fake::PROGRAM_UI_THREAD;
    } else if (const fake::TopLevelWindow* other = fake::otherProcessWindow(window); other != nullptr) {
        process = other->processId, thread = fake::OTHER_PROCESS_THREAD;
    }
    if (thread != 0 && processId != nullptr) *processId = process;
    return thread;
}

HWND GetWindow(HWND window, UINT command) {
    const fake::Held held = fake::record("GetWindow", window, command);
    // Top-level windows only: the fake keeps no z-order among a window's children.
    const std::vector<HWND>& z = os().zOrder;
    const auto at = std::find(z.begin(), z.end(), window);
    if (window == nullptr || at == z.end()) return nullptr;
    const bool topMost = os().isTopMost(window);
    const auto inBand = [&](HWND other) { return os().isTopMost(other) == topMost; };
    switch (command) {
    case 0: // GW_HWNDFIRST
        return *std::find_if(z.begin(), z.end(), inBand);
    case 1: // GW_HWNDLAST
        return *std::find_if(z.rbegin(), z.rend(), inBand);
    case 2: // GW_HWNDNEXT
        return at + 1 == z.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV:
        return at == z.begin() ? nullptr : *(at - 1);
    default:
        return nullptr;
    }
}

BOOL IsIconic(HWND window) {
    const fake::Held held = fake::record("IsIconic", window);
    if (const fake::TopLevelWindow* other = fake::otherProcessWindow(window); other != nullptr)
        return other->minimised ? TRUE : FALSE;
    const fake::CreatedWindow* w = os().window(window);
    return w != nullptr && !w->destroyed && w->shown == fake::Shown::Minimised ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    const fake::Held held = fake::record("UpdateWindow", window);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE;
    // WM_PAINT straight to the procedure, when the shown window has something to paint; not its children.
    if (w->needsPaint && os().isVisible(window)) fake::callWindowProc(window, fake::WM_PAINT, 0, 0);
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const fake::Held held = fake::record("DefWindowProcA", window, message, wParam, lParam);
    if (os().window(window) != nullptr) throw fake::MixedKinds{"DefWindowProcA"};
    return 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const fake::Held held = fake::record("DefWindowProcW", window, message, wParam, lParam);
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
    const fake::Held held = fake::record("EnableWindow", window, enable);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr) return FALSE;
    const bool wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    return wasDisabled;
}

BOOL DestroyWindow(HWND window) {
    const fake::Held held = fake::record("DestroyWindow", window);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE;
    // The activation leaves it first (Windows hands it to the next window in the z-order; here to none).
    if (os().activeWindow == window) fake::activate(nullptr, "DestroyWindow");
    fake::hiddenForTaskbar(window);
    // The window is still a window while its procedure handles WM_DESTROY.
    w->destroying = true;
    fake::callWindowProc(window, WM_DESTROY, 0, 0);
    if (fake::CreatedWindow* still = os().window(window); still != nullptr) still->destroyed = true;
    std::erase(os().zOrder, window);
    return TRUE;
}

BOOL IsChild(HWND parent, HWND window) {
    const fake::Held held = fake::record("IsChild", parent, window);
    for (const fake::CreatedWindow* w = os().window(window); w != nullptr && w->parent != nullptr;
         w = os().window(w->parent)) {
        if (w->parent == parent) return TRUE;
    }
    return FALSE;
}

} // namespace win
