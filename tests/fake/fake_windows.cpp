// The fake operating system: the boundary's functions over the scripted world of fake::Os.
#include "tests/fake/fake_windows.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <sstream>
#include <type_traits>
#include <utility>

namespace fake {

namespace {

Os* current = nullptr;
bool callLogOn = true;

// Unsigned numbers and handles in hex, signed numbers in decimal, texts quoted; in a wide text each unit
// beyond ASCII as \uXXXX.
template <typename T> std::string describe(T value) {
    std::ostringstream out;
    if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (value == nullptr) return "null";
        out << '"' << value << '"';
    } else if constexpr (std::is_same_v<T, const win::WCHAR*>) {
        if (value == nullptr) return "null";
        out << '"';
        for (const win::WCHAR* unit = value; *unit != 0; ++unit) {
            if (*unit >= 0x20 && *unit < 0x7F) {
                out << static_cast<char>(*unit);
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(*unit));
                out << escaped;
            }
        }
        out << '"';
    } else if constexpr (std::is_pointer_v<T>) {
        if (value == nullptr) return "null";
        out << "0x" << std::hex << std::uppercase << reinterpret_cast<uintptr_t>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        out << value;
    } else if constexpr (std::is_unsigned_v<T>) {
        out << "0x" << std::hex << std::uppercase << static_cast<uint64_t>(value);
    } else {
        out << static_cast<int64_t>(value);
    }
    return out.str();
}

// Counts this call of `function` and makes the world changes scripted for it, before the call does anything.
void makeWorldChanges(const char* function) {
    Os& world = os();
    auto counted = world.callCounts.find(std::string_view(function));
    if (counted == world.callCounts.end()) counted = world.callCounts.emplace(function, 0).first;
    const size_t nth = ++counted->second;
    std::vector<std::function<void(Os&)>> due; // a change may script further ones
    for (const WorldChange& c : world.worldChanges)
        if (c.nth == nth && c.function == function) due.push_back(c.change);
    for (const auto& change : due)
        change(world);
}

template <typename... Args> void record(const char* function, Args... args) {
    makeWorldChanges(function);
    if (!callLogOn) return;
    std::string line = function;
    line += '(';
    bool first = true;
    ((line += (first ? "" : ", ") + describe(args), first = false), ...);
    line += ')';
    os().calls.push_back(std::move(line));
    os().callThreads.push_back(std::this_thread::get_id());
}

// Like the real fields, a name that fills its field has no terminating zero.
template <size_t N> void copyName(char (&field)[N], const std::string& name) {
    std::memset(field, 0, N);
    std::memcpy(field, name.data(), std::min(N, name.size()));
}

template <typename T> T* fakeObject(uintptr_t value) {
    return reinterpret_cast<T*>(value);
}

const Process* findProcess(win::DWORD id) {
    for (const Process& p : os().processes)
        if (p.id == id) return &p;
    return nullptr;
}

// Like the real device, fills in what the record left to it: the back buffer takes the window's size.
void fillInBackBuffer(win::D3DPRESENT_PARAMETERS& parameters, win::HWND window) {
    const CreatedWindow* w = os().window(window);
    if (parameters.BackBufferWidth == 0 && w != nullptr) parameters.BackBufferWidth = w->width;
    if (parameters.BackBufferHeight == 0 && w != nullptr) parameters.BackBufferHeight = w->height;
    if (parameters.BackBufferCount == 0) parameters.BackBufferCount = 1;
}

// The D3DX objects the fake hands out; each holds device resources from its creation until OnLostDevice.
win::HRESULT holdResources(const void* object, bool hold) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(object);
    if (hold)
        os().device.holdingResources.insert(value);
    else
        os().device.holdingResources.erase(value);
    return win::D3D_OK;
}

template <typename T> T* d3dxObject(uintptr_t value) {
    holdResources(fakeObject<T>(value), true);
    return fakeObject<T>(value);
}

// Whether this call of `function` was scripted to fail.
bool failsNow(const char* function) {
    const size_t nth = ++os().functionCalls[function];
    auto it = os().failures.find(function);
    return it != os().failures.end() && (it->second.count(0) || it->second.count(nth));
}

// A method called through a null interface pointer.
void requireObject(const void* object, const char* method) {
    if (object == nullptr) throw NullObjectCall{method};
}

// Counts a call of a device method and makes the moves scripted for it; the device then answers from its
// state.
Device& deviceCall(const char* method, const void* device) {
    requireObject(device, method);
    Device& d = os().device;
    const size_t nth = ++d.methodCalls[method];
    for (const DeviceMove& move : d.script)
        if (move.method == method && move.nth == nth) d.state = move.to;
    return d;
}

void setLastError(win::DWORD error) {
    os().lastErrors[std::this_thread::get_id()] = error;
}

// A function the fake system lacks: the binding finds nothing to call, so no call is logged.
bool absent(const char* function) {
    return os().absentFunctions.count(function) != 0;
}

// Windows' MulDiv for the positive figures of display scaling.
int scaled(int value, win::UINT dpi, int from) {
    return static_cast<int>((int64_t{value} * dpi + from / 2) / from);
}

// The monitor that holds a point, else the primary one.
size_t monitorAt(int x, int y) {
    const std::vector<Monitor>& monitors = os().monitors;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const win::RECT& r = monitors[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
    }
    return 0;
}

win::HMONITOR monitorHandle(size_t index) {
    return reinterpret_cast<win::HMONITOR>(uintptr_t{0x3000} + 4 * index);
}

// Metrics of a DPI: an icon is 32 pixels at 96, a small one 16.
int metricAt(int index, win::UINT dpi) {
    if (index == win::SM_CXICON || index == win::SM_CYICON) return scaled(32, dpi, 96);
    if (index == win::SM_CXSMICON || index == win::SM_CYSMICON) return scaled(16, dpi, 96);
    return 0;
}

// The system's metrics made for a DPI; the message font is 9 points.
win::BOOL nonClientMetrics(win::UINT param, void* value, win::UINT dpi) {
    auto* metrics = static_cast<win::NONCLIENTMETRICSW*>(value);
    if (metrics == nullptr || param != sizeof(win::NONCLIENTMETRICSW) || metrics->cbSize != param)
        return win::FALSE;
    *metrics = win::NONCLIENTMETRICSW{};
    metrics->cbSize = param;
    metrics->iCaptionHeight = scaled(22, dpi, 96);
    metrics->lfMessageFont.lfHeight = -scaled(9, dpi, 72);
    metrics->lfMessageFont.lfWeight = 400;
    metrics->lfMessageFont.lfCharSet = 1;
    const std::u16string face = u"Microsoft YaHei UI";
    std::copy(face.begin(), face.end(), metrics->lfMessageFont.lfFaceName);
    metrics->lfCaptionFont = metrics->lfMessageFont;
    return win::TRUE;
}

// A window that is gone or going with a window being destroyed: it draws nothing any more.
bool goingOrGone(const CreatedWindow& w) {
    for (const CreatedWindow* up = &w; up != nullptr; up = os().window(up->parent)) {
        if (up->destroyed || up->destroying) return true;
        if (up->parent == nullptr) break;
    }
    return false;
}

// Class names are compared without regard to ASCII case, as the platform does.
bool sameClassName(std::u16string_view a, std::u16string_view b) {
    auto lower = [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

std::u16string textOf(const win::WCHAR* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// The procedure of a class the program registered; null for the system's own control classes, whose
// procedures the fake leaves out.
win::WNDPROC classProcedure(const std::u16string& className) {
    const win::WNDCLASSEXW* c = os().registeredClass(className);
    return c != nullptr ? c->lpfnWndProc : nullptr;
}

bool classExists(const std::u16string& className) {
    return sameClassName(className, u"Button") || os().registeredClass(className) != nullptr;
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

// What the default procedure answers to WM_NCHITTEST at a screen point: outside the window nothing; on a
// captioned window's fixed frame the border, in its caption bar the system menu, the close box or the
// caption; elsewhere the client area.
win::LRESULT hitTest(win::HWND window, win::LPARAM lParam) {
    const CreatedWindow* w = os().window(window);
    if (w == nullptr) return HTNOWHERE;
    const int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    const win::RECT outer = os().screenRect(window);
    if (x < outer.left || x >= outer.right || y < outer.top || y >= outer.bottom) return HTNOWHERE;
    const win::RECT client = os().clientRect(window);
    if (x >= client.left && x < client.right && y >= client.top && y < client.bottom) return HTCLIENT;
    const FrameMetrics m = os().frameOf(window);
    if ((w->style & win::WS_CAPTION) == win::WS_CAPTION && y >= outer.top + m.frame && y < client.top &&
        x >= outer.left + m.frame && x < outer.right - m.frame) {
        if ((w->style & win::WS_SYSMENU) && x < outer.left + m.frame + m.caption) return HTSYSMENU;
        if ((w->style & win::WS_SYSMENU) && x >= outer.right - m.frame - m.caption) return HTCLOSE;
        return HTCAPTION;
    }
    return HTBORDER;
}

// Who a window belongs to, for WM_ACTIVATEAPP: the program (every window it made is its UI thread's), another
// process, or nobody (no window).
enum class Owner { Nobody, Program, Other };
Owner ownerOf(win::HWND window) {
    if (window == nullptr) return Owner::Nobody;
    return os().window(window) != nullptr ? Owner::Program : Owner::Other;
}

// Makes `window` the active window (null: none), telling it as Windows does: the window losing the
// activation gets WM_NCACTIVATE and WM_ACTIVATE; when it passes between the program and another process,
// every top-level window of the program gets WM_ACTIVATEAPP; then the window gaining it gets WM_NCACTIVATE
// and WM_ACTIVATE. A child window is never the active one; activating the active window changes nothing.
void activate(win::HWND window, const char* call) {
    const CreatedWindow* w = os().window(window);
    if (w != nullptr && (w->style & win::WS_CHILD)) return;
    const win::HWND previous = os().activeWindow;
    if (window == previous) return;
    os().activeWindow = window;
    os().activations.push_back(Activation{window, call});
    auto minimised = [](win::HWND h) {
        const CreatedWindow* c = os().window(h);
        return win::WPARAM{c != nullptr && c->shown == Shown::Minimised} << 16;
    };
    callWindowProc(previous, WM_NCACTIVATE, win::FALSE, reinterpret_cast<win::LPARAM>(window));
    callWindowProc(previous, WM_ACTIVATE, WA_INACTIVE | minimised(previous),
                   reinterpret_cast<win::LPARAM>(window));
    const Owner from = ownerOf(previous), to = ownerOf(window);
    if (from != to && (from == Owner::Program || to == Owner::Program)) {
        for (size_t i = 0; i < os().windows.size(); ++i) {
            const CreatedWindow& topLevel = os().windows[i];
            if (topLevel.parent == nullptr && !(topLevel.style & win::WS_CHILD))
                callWindowProc(topLevel.handle, WM_ACTIVATEAPP, to == Owner::Program, 0);
        }
    }
    callWindowProc(window, WM_NCACTIVATE, win::TRUE, reinterpret_cast<win::LPARAM>(previous));
    callWindowProc(window, WM_ACTIVATE, WA_ACTIVE | minimised(window),
                   reinterpret_cast<win::LPARAM>(previous));
}

// What a show command does to the activation: SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE, SW_SHOWNA and
// SW_FORCEMINIMIZE leave it alone; SW_HIDE and SW_MINIMIZE hand it on from the window to another; every other
// command activates the window.
void activateForShow(win::HWND window, int command) {
    switch (command) {
    case 4:
    case 7:
    case 8:
    case 11:
        return;
    case 0:
    case 6:
        if (os().activeWindow == window) activate(nullptr, "ShowWindow");
        return;
    default:
        activate(window, "ShowWindow");
    }
}

// The window whose frame a window's system keys and window menu belong to: a child's top-level window.
win::HWND topLevelOf(win::HWND window) {
    const CreatedWindow* w = os().window(window);
    while (w != nullptr && (w->style & win::WS_CHILD) && os().window(w->parent) != nullptr)
        w = os().window(w->parent);
    return w != nullptr ? w->handle : window;
}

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

bool isKeyMessage(win::UINT message) {
    return message >= win::WM_KEYDOWN && message <= win::WM_SYSCHAR;
}

bool isKeyDown(const win::MSG& m) {
    return m.message == win::WM_KEYDOWN || m.message == win::WM_SYSKEYDOWN;
}

bool isKeyUp(const win::MSG& m) {
    return m.message == win::WM_KEYUP || m.message == win::WM_SYSKEYUP;
}

constexpr win::LPARAM ALT_CONTEXT = win::LPARAM{1} << 29;
constexpr win::LPARAM WAS_DOWN = win::LPARAM{1} << 30;

// The thread's key state follows each keyboard message it takes: a press (not a repeat) flips the key's
// toggle; Alt pressed alone is noted for its release.
void takeInput(const win::MSG& m) {
    const int key = static_cast<int>(m.wParam);
    if (isKeyDown(m)) {
        const bool repeat = (m.lParam & WAS_DOWN) != 0;
        if (!repeat && !os().keysToggled.erase(key)) os().keysToggled.insert(key);
        os().keysDown.insert(key);
        if (!repeat) os().altAlone = key == win::VK_MENU;
    } else if (isKeyUp(m)) {
        os().keysDown.erase(key);
    }
}

// The next message in the order GetMessageW takes them: posted messages, then keyboard input, then a
// WM_QUIT that waits at the front. False when nothing waits.
bool nextQueued(win::MSG& m) {
    std::deque<win::MSG>& posted = os().messageQueue;
    std::deque<win::MSG>& input = os().inputQueue;
    if (!posted.empty() && (posted.front().message != win::WM_QUIT || input.empty())) {
        m = posted.front();
        posted.pop_front();
        return true;
    }
    if (input.empty()) return false;
    m = input.front();
    input.pop_front();
    takeInput(m);
    return true;
}

// Posted as TranslateMessage posts: after what is already posted, before a WM_QUIT waiting there.
void postBeforeQuit(const win::MSG& m) {
    std::deque<win::MSG>& posted = os().messageQueue;
    auto quit = std::find_if(posted.begin(), posted.end(),
                             [](const win::MSG& q) { return q.message == win::WM_QUIT; });
    posted.insert(quit, m);
}

// The character a key makes with the thread's key state, as the US keyboard layout maps it; 0 for a key that
// makes none.
win::WPARAM characterOf(int key) {
    const bool shift = os().keysDown.count(win::VK_SHIFT) != 0;
    const bool control = os().keysDown.count(win::VK_CONTROL) != 0;
    const bool capsLock = os().keysToggled.count(VK_CAPITAL) != 0;
    if (key >= 'A' && key <= 'Z') {
        if (control) return static_cast<win::WPARAM>(key - 0x40);
        return static_cast<win::WPARAM>(shift != capsLock ? key : key + 0x20);
    }
    if (key >= '0' && key <= '9') return static_cast<win::WPARAM>(shift ? ")!@#$%^&*("[key - '0'] : key);
    switch (key) {
    case win::VK_SPACE:
    case win::VK_ESCAPE:
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
        return static_cast<win::WPARAM>(key);
    default:
        return 0;
    }
}

// The next keyboard message a menu's own modal loop takes; the other messages it dispatches. None when a
// WM_QUIT ends the loop (the WM_QUIT stays for the thread's loop). A menu waits for input that never comes.
std::optional<win::MSG> nextMenuKey() {
    for (win::MSG m{}; nextQueued(m);) {
        if (m.message == win::WM_QUIT) {
            os().messageQueue.push_front(m);
            return std::nullopt;
        }
        if (isKeyMessage(m.message)) return m;
        callWindowProc(m.hwnd, m.message, m.wParam, m.lParam);
    }
    throw BlocksForever{};
}

// The window menu's items, as Windows enables them for the window's styles and state: Restore for a
// minimised or maximised window, Move unless maximised, Size for a sizing frame in its normal place,
// Minimize and Maximize for their boxes (without either box none of the three is there), Close.
std::vector<win::WPARAM> windowMenuItems(const CreatedWindow& w) {
    const bool minimised = w.shown == Shown::Minimised, maximised = w.shown == Shown::Maximised;
    const bool boxes = (w.style & (win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX)) != 0;
    std::vector<win::WPARAM> items;
    if (boxes && (minimised || maximised)) items.push_back(win::SC_RESTORE);
    if (!maximised) items.push_back(win::SC_MOVE);
    if ((w.style & WS_THICKFRAME) && !minimised && !maximised) items.push_back(win::SC_SIZE);
    if ((w.style & win::WS_MINIMIZEBOX) && !minimised) items.push_back(win::SC_MINIMIZE);
    if ((w.style & win::WS_MAXIMIZEBOX) && !maximised) items.push_back(win::SC_MAXIMIZE);
    items.push_back(win::SC_CLOSE);
    return items;
}

// The window menu is modal: it takes the keyboard until an item's mnemonic (Restore R, Move M, Size S,
// Minimize N, Maximize X, Close C, as the menu names them in Chinese Windows too) chooses an enabled item,
// or Esc dismisses it. The chosen command is sent to the window, as from a mnemonic (lParam 0).
void openWindowMenu(win::HWND window) {
    const CreatedWindow* w = os().window(window);
    if (w == nullptr || !(w->style & win::WS_SYSMENU)) return;
    const size_t index = os().windowMenus.size();
    os().windowMenus.push_back(WindowMenu{window, windowMenuItems(*w)});
    const std::map<int, win::WPARAM> mnemonics = {{'R', win::SC_RESTORE},  {'M', win::SC_MOVE},
                                                  {'S', win::SC_SIZE},     {'N', win::SC_MINIMIZE},
                                                  {'X', win::SC_MAXIMIZE}, {'C', win::SC_CLOSE}};
    while (std::optional<win::MSG> key = nextMenuKey()) {
        if (!isKeyDown(*key)) continue;
        if (key->wParam == win::VK_ESCAPE) return;
        auto item = mnemonics.find(static_cast<int>(key->wParam));
        if (item == mnemonics.end()) continue;
        const std::vector<win::WPARAM>& enabled = os().windowMenus[index].enabled;
        if (std::find(enabled.begin(), enabled.end(), item->second) == enabled.end()) continue;
        os().windowMenus[index].chosen = item->second;
        callWindowProc(window, win::WM_SYSCOMMAND, item->second, 0);
        return;
    }
}

// A lone Alt (or F10) enters the menu bar; a window without one has its window menu's icon there. The mode
// is modal too: Esc, or Alt or F10 again, leaves it; Space, Enter or an arrow key opens the window menu; any
// other key is taken and the mode stays.
void enterMenuMode(win::HWND window) {
    const CreatedWindow* w = os().window(window);
    if (w == nullptr || !(w->style & win::WS_SYSMENU)) return;
    os().menuModes.push_back(window);
    while (std::optional<win::MSG> key = nextMenuKey()) {
        const int k = static_cast<int>(key->wParam);
        if (isKeyUp(*key) && (k == win::VK_MENU || k == VK_F10)) return;
        if (!isKeyDown(*key)) continue;
        if (k == win::VK_ESCAPE) return;
        if (k == win::VK_SPACE || k == VK_RETURN || k == VK_UP || k == VK_DOWN) return openWindowMenu(window);
    }
}

// What DefWindowProcW does with WM_SYSCOMMAND. Windows' documentation: "An application can carry out any
// system command at any time by passing a WM_SYSCOMMAND message to DefWindowProc", so the styles limit only
// what the window menu offers, not what the default procedure carries out.
void systemCommand(win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
    CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return;
    switch (wParam & win::SC_COMMAND_MASK) {
    case win::SC_MINIMIZE:
        showWindow(window, SW_MINIMIZE);
        return;
    case win::SC_MAXIMIZE:
        showWindow(window, SW_MAXIMIZE);
        return;
    case win::SC_RESTORE:
        showWindow(window, SW_RESTORE);
        return;
    case win::SC_CLOSE:
        callWindowProc(window, win::WM_CLOSE, 0, 0);
        return;
    case win::SC_KEYMENU:
        if (lParam == win::VK_SPACE) openWindowMenu(window);
        if (lParam == 0) enterMenuMode(window);
        return; // any other character would look for a menu bar's mnemonic: there is no menu bar
    case win::SC_MOVE:
    case win::SC_SIZE:
        // The modal loop, in which the user moves or sizes the window and confirms.
        os().moveSizeLoops.push_back(MoveSizeLoop{window, wParam & win::SC_COMMAND_MASK});
        if ((wParam & win::SC_COMMAND_MASK) == win::SC_MOVE)
            w->x += os().dragBy.x, w->y += os().dragBy.y;
        else
            w->width += os().dragBy.x, w->height += os().dragBy.y;
        return;
    default:
        return;
    }
}

} // namespace

Os& os() {
    if (current == nullptr) current = new Os();
    return *current;
}

void reset() {
    delete current;
    current = new Os();
}

void setCallLog(bool on) {
    callLogOn = on;
}

namespace {

std::mutex convertersInUse;

// One converter per code page, kept for the whole run: opening one loads tables, which a fuzzer would take
// for a leak of the input that first needed it.
iconv_t converterFor(win::UINT codePage) {
    static struct Converters {
        std::map<win::UINT, iconv_t> byCodePage;
        ~Converters() {
            for (const auto& [page, converter] : byCodePage)
                if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
        }
    } converters;
    auto found = converters.byCodePage.find(codePage);
    if (found == converters.byCodePage.end()) {
        const std::string name = "CP" + std::to_string(codePage);
        found = converters.byCodePage.emplace(codePage, iconv_open("UTF-16LE", name.c_str())).first;
    }
    return found->second;
}

// The program's own code page is ready before anything runs.
const bool programCodePageReady = converterFor(936) != reinterpret_cast<iconv_t>(-1);

} // namespace

std::u16string decode(win::UINT codePage, std::string_view bytes) {
    const std::lock_guard<std::mutex> lock(convertersInUse);
    const iconv_t converter = converterFor(codePage);
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::u16string decoded;
    std::string input(bytes);
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char16_t units[64];
        char* out = reinterpret_cast<char*>(units);
        size_t outLeft = sizeof units;
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        decoded.append(units, (sizeof units - outLeft) / sizeof(char16_t));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // Not a character of the code page, or a lead byte at the end.
            decoded += u'?';
            ++in, --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return decoded;
}

std::string utf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

win::HANDLE Os::newHandle() {
    nextHandle += 4;
    return reinterpret_cast<win::HANDLE>(nextHandle);
}

Process& Os::addProcess(win::DWORD id, std::string imageName) {
    processes.push_back(Process{id, std::move(imageName), {}, ProcessMemory(&nodes)});
    return processes.back();
}

Process& Os::process(win::DWORD id) {
    for (Process& p : processes)
        if (p.id == id) return p;
    return addProcess(id, "");
}

void Os::mapMemory(win::DWORD id, uint32_t address, uint32_t size) {
    process(id).memory[address].assign(size, 0);
}

void Os::mapBytes(win::DWORD id, uint32_t address, std::initializer_list<uint8_t> bytes) {
    process(id).memory[address].assign(bytes.begin(), bytes.end());
}

namespace {

uint8_t* locate(Process& p, uint32_t address, uint32_t size) {
    auto it = p.memory.upper_bound(address);
    if (it == p.memory.begin()) return nullptr;
    --it;
    const uint64_t offset = uint64_t{address} - it->first;
    if (offset + size > it->second.size()) return nullptr;
    return it->second.data() + offset;
}

} // namespace

void Os::writeInt32(win::DWORD id, uint32_t address, int32_t value) {
    Process& p = process(id);
    uint8_t* at = locate(p, address, 4);
    if (at == nullptr) {
        mapMemory(id, address, 4);
        at = locate(p, address, 4);
    }
    std::memcpy(at, &value, 4);
}

void Os::writeFloat(win::DWORD id, uint32_t address, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    writeInt32(id, address, bits);
}

win::HWND Os::addTopLevelWindow(std::string className, std::string title, win::RECT rect) {
    win::HWND handle = reinterpret_cast<win::HWND>(newHandle());
    topLevelWindows.push_back(TopLevelWindow{handle, std::move(className), std::move(title), rect});
    return handle;
}

CreatedWindow* Os::window(win::HWND handle) {
    for (CreatedWindow& w : windows)
        if (w.handle == handle) return &w;
    return nullptr;
}

CreatedWindow* Os::windowWithTitle(const std::u16string& title) {
    for (CreatedWindow& w : windows)
        if (w.title == title) return &w;
    return nullptr;
}

const win::WNDCLASSEXW* Os::registeredClass(const std::u16string& className) {
    for (size_t i = 0; i < registeredClassNames.size(); ++i) {
        if (sameClassName(registeredClassNames[i], className)) return &registeredClasses[i];
    }
    return nullptr;
}

win::RECT Os::screenRect(win::HWND handle) {
    const CreatedWindow* w = window(handle);
    if (w == nullptr) return win::RECT{};
    int left = w->x, top = w->y;
    if (w->parent != nullptr) {
        const win::RECT parentClient = clientRect(w->parent);
        left += parentClient.left, top += parentClient.top;
    }
    return win::RECT{left, top, left + w->width, top + w->height};
}

win::RECT Os::clientRect(win::HWND handle) {
    const CreatedWindow* w = window(handle);
    win::RECT r = screenRect(handle);
    if (w == nullptr) return r;
    const FrameMetrics m = frameOf(handle);
    if (w->style & (WS_BORDER | WS_DLGFRAME)) {
        r.left += m.frame, r.top += m.frame, r.right -= m.frame, r.bottom -= m.frame;
    }
    if ((w->style & win::WS_CAPTION) == win::WS_CAPTION) r.top += m.caption;
    return r;
}

FrameMetrics Os::frameAt(win::UINT dpi) const {
    return FrameMetrics{1 + scaled(frameMetrics.frame - 1, dpi, 96),
                        1 + scaled(frameMetrics.caption - 1, dpi, 96)};
}

FrameMetrics Os::frameOf(win::HWND handle) {
    const CreatedWindow* w = window(handle);
    return frameAt(awareness == DpiAwareness::PerMonitorV2 && w != nullptr ? w->dpi : systemDpi);
}

std::vector<win::HANDLE> Os::iconsLeft() {
    std::vector<win::HANDLE> left;
    for (const ImageLoad& i : images) {
        if (i.handle == nullptr || i.type != win::IMAGE_ICON || i.destroyed) continue;
        bool shown = false;
        for (const CreatedWindow& w : windows)
            shown = shown || (!w.destroyed && (w.bigIcon == i.handle || w.smallIcon == i.handle));
        for (const win::WNDCLASSEXW& c : registeredClasses)
            shown = shown || c.hIcon == i.handle || c.hIconSm == i.handle;
        if (!shown) left.push_back(i.handle);
    }
    return left;
}

bool Os::isVisible(win::HWND handle) {
    for (const CreatedWindow* w = window(handle); w != nullptr; w = window(w->parent)) {
        if (w->destroyed || !(w->style & win::WS_VISIBLE)) return false;
        if (w->parent == nullptr) return true;
    }
    return false;
}

void Os::changeDpi(win::HWND handle, win::UINT dpi, win::RECT suggested) {
    // Asked while the window still has its old DPI. The fake keeps the suggested top-left corner where
    // Windows keeps the window's place relative to the cursor.
    if (awareness == DpiAwareness::PerMonitorV2) {
        win::SIZE size{suggested.right - suggested.left, suggested.bottom - suggested.top};
        if (callWindowProc(handle, win::WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<win::LPARAM>(&size)) != 0)
            suggested.right = suggested.left + size.cx, suggested.bottom = suggested.top + size.cy;
    }
    for (CreatedWindow& w : windows) {
        for (const CreatedWindow* up = &w; up != nullptr; up = window(up->parent)) {
            if (up->handle == handle) w.dpi = dpi;
            if (up->parent == nullptr) break;
        }
    }
    const win::WPARAM both = win::WPARAM{dpi} | (win::WPARAM{dpi} << 16);
    callWindowProc(handle, win::WM_DPICHANGED, both, reinterpret_cast<win::LPARAM>(&suggested));
}

void Os::setComposition(bool on) {
    if (compositionEnabled == on) return;
    compositionEnabled = on;
    std::vector<win::HWND> topLevel;
    for (CreatedWindow& w : windows) {
        if (!on) w.glass = std::nullopt;
        if (w.parent == nullptr && !w.destroyed) topLevel.push_back(w.handle);
    }
    for (win::HWND handle : topLevel)
        callWindowProc(handle, win::WM_DWMCOMPOSITIONCHANGED, 0, 0);
}

const ImageLoad* Os::image(win::HANDLE handle) const {
    for (const ImageLoad& i : images)
        if (handle != nullptr && i.handle == handle) return &i;
    return nullptr;
}

const GdiFont* Os::gdiFont(win::HFONT handle) const {
    for (const GdiFont& f : gdiFonts)
        if (f.handle == handle) return &f;
    return nullptr;
}

std::vector<std::string> Os::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& c : calls)
        if (c.rfind(prefix, 0) == 0) found.push_back(c);
    return found;
}

size_t Os::countCalls(const std::string& prefix) const {
    return callsStartingWith(prefix).size();
}

void Os::endProcess(win::DWORD id) {
    std::erase_if(processes, [&](const Process& p) { return p.id == id; });
}

namespace {

// A key message for the keyboard focus, the active window; input for another process's window or for none is
// dropped. Alt without Ctrl, and F10, make system keys.
void queueKey(Os& world, int virtualKey, bool altHeld, bool controlHeld, bool down, win::LPARAM flags) {
    const CreatedWindow* focus = world.window(world.activeWindow);
    if (focus == nullptr || focus->destroyed) return;
    const bool system = (altHeld && !controlHeld) || virtualKey == VK_F10;
    win::MSG m{};
    m.hwnd = world.activeWindow;
    m.message =
        down ? (system ? win::WM_SYSKEYDOWN : win::WM_KEYDOWN) : (system ? win::WM_SYSKEYUP : win::WM_KEYUP);
    m.wParam = static_cast<win::WPARAM>(virtualKey);
    m.lParam = 1 | flags;
    world.inputQueue.push_back(m);
}

} // namespace

void Os::pressKey(int virtualKey) {
    const bool wasDown = keysHeld.count(virtualKey) != 0;
    keysHeld.insert(virtualKey);
    const bool alt = keysHeld.count(win::VK_MENU) != 0;
    queueKey(*this, virtualKey, alt, keysHeld.count(win::VK_CONTROL) != 0, true,
             (alt ? ALT_CONTEXT : 0) | (wasDown ? WAS_DOWN : 0));
}

void Os::releaseKey(int virtualKey) {
    const bool alt = keysHeld.count(win::VK_MENU) != 0, control = keysHeld.count(win::VK_CONTROL) != 0;
    keysHeld.erase(virtualKey);
    // Released: the transition bit and the previous state; the context is Alt still held.
    queueKey(*this, virtualKey, alt, control, false,
             (keysHeld.count(win::VK_MENU) ? ALT_CONTEXT : 0) | WAS_DOWN | (win::LPARAM{1} << 31));
}

void Os::tapKey(int virtualKey) {
    pressKey(virtualKey);
    releaseKey(virtualKey);
}

bool Os::hasTaskbarButton(win::HWND handle) const {
    return std::find(taskbarButtons.begin(), taskbarButtons.end(), handle) != taskbarButtons.end();
}

std::vector<ScreenText> Os::screenTexts() {
    const CreatedWindow* w = window(device.window);
    if (w == nullptr || !isVisible(device.window) || w->shown == Shown::Minimised) return {};
    if (device.backBufferWidth == 0 || device.backBufferHeight == 0) return {};
    const win::RECT client = clientRect(device.window);
    const int64_t width = client.right - client.left, height = client.bottom - client.top;
    auto x = [&](int v) { return static_cast<int>(client.left + v * width / device.backBufferWidth); };
    auto y = [&](int v) { return static_cast<int>(client.top + v * height / device.backBufferHeight); };
    std::vector<ScreenText> shown;
    for (const TextDraw& draw : device.screen)
        shown.push_back(ScreenText{
            draw.text, win::RECT{x(draw.box.left), y(draw.box.top), x(draw.box.right), y(draw.box.bottom)},
            draw.colour});
    return shown;
}

void Os::removeTopLevelWindow(win::HWND handle) {
    std::erase_if(topLevelWindows, [&](const TopLevelWindow& w) { return w.handle == handle; });
    if (activeWindow == handle) activeWindow = nullptr;
}

} // namespace fake

namespace win {

using fake::copyName;
using fake::os;

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
    fake::record("CreateToolhelp32Snapshot", flags, processId);
    if (!os().beforeSnapshot.empty()) {
        const std::function<void(fake::Os&)> script = std::move(os().beforeSnapshot.front());
        os().beforeSnapshot.pop_front();
        script(os());
    }
    // Windows documents ERROR_BAD_LENGTH for a snapshot taken while modules load, and asks for a retry.
    if (fake::failsNow("CreateToolhelp32Snapshot") || os().snapshotsFail) {
        fake::setLastError(fake::ERROR_BAD_LENGTH);
        return INVALID_HANDLE_VALUE;
    }
    fake::Os::Snapshot snapshot;
    if (flags & TH32CS_SNAPPROCESS) {
        snapshot.processes.reserve(os().processes.size() + 1);
        const auto add = [&](win::DWORD id, const std::string& imageName) {
            PROCESSENTRY32 entry{};
            entry.dwSize = sizeof entry;
            entry.th32ProcessID = id;
            copyName(entry.szExeFile, imageName);
            snapshot.processes.push_back(entry);
        };
        for (const fake::Process& p : os().processes)
            add(p.id, p.imageName);
        // Windows lists the caller in every snapshot of processes: one that lists nothing is not a success.
        if (fake::findProcess(os().ownProcessId) == nullptr) add(os().ownProcessId, fake::OWN_IMAGE_NAME);
    }
    if (flags & TH32CS_SNAPMODULE) {
        // Process id 0 means the own process, which has no scripted modules.
        const fake::Process* p = fake::findProcess(processId);
        if (p == nullptr && processId != 0) return INVALID_HANDLE_VALUE;
        // Listing another process's modules opens it for query and read.
        if (p != nullptr && (p->deniedRights & (fake::PROCESS_QUERY_INFORMATION | fake::PROCESS_VM_READ))) {
            fake::setLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // Both lvalues, so the process's list is walked in place rather than copied.
        static const std::vector<fake::Module> noModules;
        const std::vector<fake::Module>& modules = p != nullptr ? p->modules : noModules;
        snapshot.modules.reserve(modules.size());
        for (const fake::Module& m : modules) {
            MODULEENTRY32 entry{};
            entry.dwSize = sizeof entry;
            entry.th32ProcessID = processId;
            entry.modBaseAddr = reinterpret_cast<BYTE*>(uintptr_t{m.base});
            copyName(entry.szModule, m.name);
            snapshot.modules.push_back(entry);
        }
    }
    HANDLE handle = os().newHandle();
    os().snapshots[handle] = std::move(snapshot);
    os().openHandles.insert(handle);
    return handle;
}

namespace {

template <typename Entry>
BOOL nextEntry(HANDLE snapshot, Entry* entry, bool first, std::vector<Entry> fake::Os::Snapshot::*list) {
    auto it = os().snapshots.find(snapshot);
    if (it == os().snapshots.end() || !os().openHandles.count(snapshot)) return FALSE;
    // The real functions refuse an entry whose size field is wrong.
    if (entry->dwSize != sizeof(Entry)) return FALSE;
    fake::Os::Snapshot& s = it->second;
    if (first) s.position = 0;
    if (s.position >= (s.*list).size()) return FALSE;
    *entry = (s.*list)[s.position++];
    return TRUE;
}

} // namespace

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry) {
    fake::record("Process32First", snapshot);
    // What Windows answers for a snapshot it found no process in.
    if (fake::failsNow("Process32First")) {
        fake::setLastError(fake::ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return nextEntry(snapshot, entry, true, &fake::Os::Snapshot::processes);
}

BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) {
    fake::record("Process32Next", snapshot);
    return nextEntry(snapshot, entry, false, &fake::Os::Snapshot::processes);
}

BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry) {
    fake::record("Module32First", snapshot);
    return nextEntry(snapshot, entry, true, &fake::Os::Snapshot::modules);
}

BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry) {
    fake::record("Module32Next", snapshot);
    return nextEntry(snapshot, entry, false, &fake::Os::Snapshot::modules);
}

BOOL CloseHandle(HANDLE handle) {
    fake::record("CloseHandle", handle);
    // Windows fails it, and under a debugger raises an invalid-handle exception.
    if (handle == nullptr) os().handleFaults.push_back("CloseHandle(NULL)");
    if (!os().openHandles.erase(handle)) {
        fake::setLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    os().processHandles.erase(handle);
    os().snapshots.erase(handle);
    return TRUE;
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
    fake::record("OpenProcess", desiredAccess, inheritHandle, processId);
    os().processOpens.push_back(fake::ProcessOpen{processId, desiredAccess, nullptr});
    const fake::Process* process = fake::findProcess(processId);
    if (processId == 0 || (processId != os().ownProcessId && process == nullptr)) {
        fake::setLastError(fake::ERROR_INVALID_PARAMETER); // no such process
        return nullptr;
    }
    if (process != nullptr && (process->deniedRights & desiredAccess)) {
        fake::setLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE handle = os().newHandle();
    os().processHandles[handle] = fake::OpenedProcess{processId, desiredAccess};
    os().openHandles.insert(handle);
    os().processOpens.back().handle = handle;
    return handle;
}

BOOL ReadProcessMemory(HANDLE process, const void* address, void* buffer, uintptr_t size,
                       uintptr_t* bytesRead) {
    fake::record("ReadProcessMemory", process, address, size, bytesRead);
    ++os().memoryReads;
    if (os().onMemoryRead) os().onMemoryRead(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
    // Like the platform, the bytes up to the first unreadable one are copied even when the call fails, and
    // bytesRead counts them.
    uintptr_t copied = 0;
    auto it = os().processHandles.find(process);
    // Reading needs PROCESS_VM_READ on the handle.
    if (it != os().processHandles.end() && !(it->second.access & fake::PROCESS_VM_READ))
        it = os().processHandles.end();
    // A handle outlives its process; one that has exited has no memory left to read.
    const fake::Process* target =
        it != os().processHandles.end() ? fake::findProcess(it->second.id) : nullptr;
    if (target != nullptr) {
        const fake::ProcessMemory& memory = target->memory;
        const uint64_t start = reinterpret_cast<uintptr_t>(address);
        while (copied < size) {
            const uint64_t at = start + copied;
            // The low 64 KiB of a 32-bit address space are never mapped.
            if (at < 0x10000 || at > 0xFFFFFFFFu) break;
            auto region = memory.upper_bound(static_cast<uint32_t>(at));
            if (region == memory.begin()) break;
            --region;
            const uint64_t offset = at - region->first;
            if (offset >= region->second.size()) break;
            const uintptr_t n =
                static_cast<uintptr_t>(std::min<uint64_t>(size - copied, region->second.size() - offset));
            std::memcpy(static_cast<uint8_t*>(buffer) + copied, region->second.data() + offset, n);
            copied += n;
        }
    }
    if (bytesRead != nullptr) *bytesRead = copied;
    return it != os().processHandles.end() && copied == size ? TRUE : FALSE;
}

DWORD GetCurrentProcessId() {
    fake::record("GetCurrentProcessId");
    return os().ownProcessId;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    fake::record("TerminateProcess", process, exitCode);
    // The pseudo handle of the own process, or a handle that carries PROCESS_TERMINATE.
    DWORD target = 0;
    if (process == INVALID_HANDLE_VALUE) {
        target = os().ownProcessId;
    } else if (auto it = os().processHandles.find(process);
               it != os().processHandles.end() && (it->second.access & PROCESS_TERMINATE)) {
        target = it->second.id;
    }
    if (target == 0 || os().terminationRefused) return FALSE;
    if (target == os().ownProcessId) {
        os().ending = fake::Ending{"TerminateProcess", process, exitCode};
        throw fake::ProcessTerminated{exitCode};
    }
    return TRUE;
}

HANDLE CreateThread(void* security, uintptr_t stackSize, THREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    fake::record("CreateThread", security, stackSize, parameter, creationFlags, threadId);
    os().threads.push_back(
        fake::ThreadStart{start, parameter, stackSize, creationFlags, security != nullptr});
    return os().newHandle(); // not tracked: the program neither keeps nor closes it
}

void GetLocalTime(SYSTEMTIME* time) {
    fake::record("GetLocalTime");
    *time = os().localTime;
}

void Sleep(DWORD milliseconds) {
    fake::record("Sleep", milliseconds);
}

HINSTANCE GetModuleHandleW(const WCHAR* moduleName) {
    fake::record("GetModuleHandleW", moduleName);
    return moduleName == nullptr ? fake::fakeObject<void>(fake::OWN_MODULE) : nullptr;
}

DWORD GetLastError() {
    fake::record("GetLastError");
    auto it = os().lastErrors.find(std::this_thread::get_id());
    return it != os().lastErrors.end() ? it->second : 0;
}

void ExitProcess(UINT exitCode) {
    fake::record("ExitProcess", exitCode);
    os().ending = fake::Ending{"ExitProcess", nullptr, exitCode};
    throw fake::ProcessTerminated{exitCode};
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int capacity) {
    fake::record("MultiByteToWideChar", codePage, flags, text, length, capacity);
    // Like Windows: no text, no length or a negative capacity is an error; -1 takes the text with its
    // terminating zero; CP_ACP is the system's code page.
    if (text == nullptr || length == 0 || length < -1 || capacity < 0 || (capacity > 0 && out == nullptr))
        return 0;
    const size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    const std::u16string decoded =
        fake::decode(codePage == 0 ? os().ansiCodePage : codePage, std::string_view(text, size));
    if (decoded.empty()) return 0; // a code page Windows does not know
    if (capacity == 0) return static_cast<int>(decoded.size());
    // A buffer too small is filled as far as it goes, and the call fails.
    const size_t copied = std::min(decoded.size(), static_cast<size_t>(capacity));
    std::copy_n(decoded.begin(), copied, out);
    return copied == decoded.size() ? static_cast<int>(copied) : 0;
}

int MessageBoxTimeoutW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type, WORD languageId,
                       DWORD milliseconds) {
    fake::record("MessageBoxTimeoutW", owner, text, caption, type, languageId, milliseconds);
    os().messageBoxes.push_back(fake::MessageBoxShown{owner, fake::textOf(text), fake::textOf(caption), type,
                                                      languageId, milliseconds});
    return 1;
}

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

void PostQuitMessage(int exitCode) {
    fake::record("PostQuitMessage", exitCode);
    ++os().quitPosts;
    MSG quit{};
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WPARAM>(exitCode);
    os().messageQueue.push_back(quit);
}

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    fake::record("GetMessageW", window, filterMin, filterMax);
    if (os().getMessageErrors > 0) {
        --os().getMessageErrors;
        return -1; // the record is left as it was
    }
    if (MSG next{}; fake::nextQueued(next)) {
        os().paintsInARow = 0;
        *msg = next;
        return msg->message == WM_QUIT ? 0 : 1;
    }
    // With nothing waiting, a window of the thread that has something to paint gets WM_PAINT, again and again
    // until its update region is valid.
    for (const fake::CreatedWindow& w : os().windows) {
        if (w.destroyed || !w.needsPaint || !os().isVisible(w.handle)) continue;
        if (++os().paintsInARow >= fake::PAINTS_FOREVER) throw fake::PaintsForever{};
        *msg = MSG{};
        msg->hwnd = w.handle;
        msg->message = fake::WM_PAINT;
        return 1;
    }
    throw fake::BlocksForever{};
}

// A key press makes the character it types, posted for the same window: WM_SYSCHAR for a system key. The
// answer is nonzero for every key message, whether or not a character was made, as documented.
BOOL TranslateMessage(const MSG* msg) {
    fake::record("TranslateMessage", msg->message);
    if (!fake::isKeyMessage(msg->message) || msg->message == WM_CHAR || msg->message == WM_SYSCHAR)
        return FALSE;
    if (const WPARAM character = fake::characterOf(static_cast<int>(msg->wParam));
        character != 0 && fake::isKeyDown(*msg)) {
        MSG made = *msg;
        made.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        made.wParam = character;
        fake::postBeforeQuit(made);
    }
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    fake::record("DispatchMessageW", msg->hwnd, msg->message);
    return fake::callWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int GetSystemMetrics(int index) {
    fake::record("GetSystemMetrics", index);
    if (index == SM_CXSCREEN) return os().screenWidth;
    if (index == SM_CYSCREEN) return os().screenHeight;
    return fake::metricAt(index, os().systemDpi);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    fake::record("SendMessageW", window, message, wParam, lParam);
    fake::CreatedWindow* w = os().window(window);
    if (w == nullptr) return 0;
    // A window of the program's own classes gets the message in its procedure, as Windows sends it.
    if (fake::classProcedure(w->className) != nullptr)
        return fake::callWindowProc(window, message, wParam, lParam);
    if (message == BM_GETCHECK) return static_cast<LRESULT>(w->checkState);
    if (message == BM_SETCHECK) w->checkState = wParam;
    if (message == WM_SETFONT) w->font = reinterpret_cast<HFONT>(wParam);
    if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(w->font);
    return 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    fake::record("PostMessageW", window, message, wParam, lParam);
    const fake::CreatedWindow* w = os().window(window);
    if (w == nullptr || w->destroyed) return FALSE; // a window that does not exist gets nothing
    MSG posted{};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    os().messageQueue.push_back(posted);
    return TRUE;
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

int16_t GetKeyState(int virtualKey) {
    fake::record("GetKeyState", virtualKey);
    const int16_t down = os().keysDown.count(virtualKey) ? static_cast<int16_t>(-128) : 0;
    return static_cast<int16_t>(down | (os().keysToggled.count(virtualKey) ? 1 : 0));
}

HCURSOR LoadCursorW(HINSTANCE instance, uintptr_t resourceId) {
    fake::record("LoadCursorW", instance, resourceId);
    // The system's shared cursors, one handle for each; the executable has no cursor of its own.
    constexpr uintptr_t systemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                           32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
    const auto* found = std::find(std::begin(systemCursors), std::end(systemCursors), resourceId);
    if (instance != nullptr || found == std::end(systemCursors)) return nullptr;
    return fake::fakeObject<void>(fake::ARROW_CURSOR + 4 * static_cast<uintptr_t>(found - systemCursors));
}

HANDLE LoadImageW(HINSTANCE instance, uintptr_t resourceId, UINT type, int width, int height, UINT flags) {
    fake::record("LoadImageW", instance, resourceId, type, width, height, flags);
    // The executable holds one icon group, number 1.
    HANDLE image = nullptr;
    if (!fake::failsNow("LoadImageW") && instance == fake::fakeObject<void>(fake::OWN_MODULE) &&
        resourceId == 1 && type == IMAGE_ICON)
        image = os().newHandle();
    os().images.push_back(fake::ImageLoad{image, instance, resourceId, type, width, height, flags});
    return image;
}

BOOL DestroyIcon(HICON icon) {
    fake::record("DestroyIcon", icon);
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

namespace {

// AdjustWindowRectEx and AdjustWindowRectExForDpi: the frame and caption that clientRect takes off a window
// of these styles whose non-client area is drawn for `dpi`; a menu bar as tall as the caption.
BOOL addFrame(RECT* rect, DWORD style, BOOL menu, UINT dpi) {
    if (rect == nullptr) return FALSE;
    const fake::FrameMetrics m = os().frameAt(dpi);
    if (style & (fake::WS_BORDER | fake::WS_DLGFRAME)) {
        rect->left -= m.frame, rect->top -= m.frame, rect->right += m.frame, rect->bottom += m.frame;
    }
    if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= m.caption;
    if (menu) rect->top -= m.caption;
    return TRUE;
}

} // namespace

// Without a DPI, for the system DPI: a per-monitor aware program gets the system's metrics from every
// function that takes none.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    fake::record("AdjustWindowRectEx", style, menu, exStyle);
    if (fake::failsNow("AdjustWindowRectEx")) return FALSE;
    return addFrame(rect, style, menu, os().systemDpi);
}

BOOL AdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
    if (fake::absent("AdjustWindowRectExForDpi")) return FALSE;
    fake::record("AdjustWindowRectExForDpi", style, menu, exStyle, dpi);
    if (fake::failsNow("AdjustWindowRectExForDpi")) return FALSE;
    return addFrame(rect, style, menu, dpi);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    fake::record("MonitorFromPoint", point.x, point.y, flags);
    const std::vector<fake::Monitor>& monitors = os().monitors;
    // The monitor that holds the point; off every monitor, as the flags ask: none, the primary or the
    // nearest.
    size_t nearest = 0;
    int64_t nearestDistance = -1;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const RECT& r = monitors[i].rect;
        const int64_t dx = point.x < r.left     ? r.left - point.x
                           : point.x >= r.right ? point.x - r.right + 1
                                                : 0;
        const int64_t dy = point.y < r.top       ? r.top - point.y
                           : point.y >= r.bottom ? point.y - r.bottom + 1
                                                 : 0;
        if (dx == 0 && dy == 0) return fake::monitorHandle(i);
        if (nearestDistance < 0 || dx * dx + dy * dy < nearestDistance) {
            nearest = i;
            nearestDistance = dx * dx + dy * dy;
        }
    }
    if (flags == MONITOR_DEFAULTTONEAREST) return fake::monitorHandle(nearest);
    return flags == MONITOR_DEFAULTTOPRIMARY ? fake::monitorHandle(0) : nullptr;
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    fake::record("MonitorFromWindow", window, flags);
    if (os().window(window) == nullptr) return flags != 0 ? fake::monitorHandle(0) : nullptr;
    const RECT r = os().screenRect(window);
    return fake::monitorHandle(fake::monitorAt((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

HDC GetDC(HWND window) {
    fake::record("GetDC", window);
    if (window != nullptr) return nullptr; // only the screen's
    HANDLE dc = os().newHandle();
    os().openDCs.insert(dc);
    return dc;
}

int ReleaseDC(HWND window, HDC dc) {
    fake::record("ReleaseDC", window, dc);
    return os().openDCs.erase(dc) ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
    fake::record("GetDeviceCaps", dc, index);
    if (!os().openDCs.count(dc)) return 0;
    return index == LOGPIXELSY ? static_cast<int>(os().systemDpi) : 0;
}

BOOL SystemParametersInfoW(UINT action, UINT param, void* value, UINT winIni) {
    fake::record("SystemParametersInfoW", action, param, winIni);
    if (action != SPI_GETNONCLIENTMETRICS) return FALSE;
    return fake::nonClientMetrics(param, value, os().systemDpi);
}

UINT GetDpiForWindow(HWND window) {
    if (fake::absent("GetDpiForWindow")) return 0;
    fake::record("GetDpiForWindow", window);
    const fake::CreatedWindow* w = os().window(window);
    return w != nullptr && !w->destroyed ? w->dpi : 0;
}

UINT GetDpiForSystem() {
    if (fake::absent("GetDpiForSystem")) return 0;
    fake::record("GetDpiForSystem");
    return os().systemDpi;
}

BOOL SystemParametersInfoForDpi(UINT action, UINT param, void* value, UINT winIni, UINT dpi) {
    if (fake::absent("SystemParametersInfoForDpi")) return FALSE;
    fake::record("SystemParametersInfoForDpi", action, param, winIni, dpi);
    if (action != SPI_GETNONCLIENTMETRICS || winIni != 0) return FALSE;
    return fake::nonClientMetrics(param, value, dpi);
}

int GetSystemMetricsForDpi(int index, UINT dpi) {
    if (fake::absent("GetSystemMetricsForDpi")) return 0;
    fake::record("GetSystemMetricsForDpi", index, dpi);
    return fake::metricAt(index, dpi);
}

HRESULT GetDpiForMonitor(HMONITOR monitor, int dpiType, UINT* dpiX, UINT* dpiY) {
    if (fake::absent("GetDpiForMonitor")) return E_NOTIMPL;
    fake::record("GetDpiForMonitor", monitor, dpiType);
    const uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
    const size_t index = (value - 0x3000) / 4;
    if (value < 0x3000 || value % 4 != 0 || index >= os().monitors.size() || dpiX == nullptr ||
        dpiY == nullptr)
        return fake::E_INVALIDARG;
    *dpiX = *dpiY = os().monitors[index].dpi;
    return S_OK;
}

BOOL SetDefaultDllDirectories(DWORD directoryFlags) {
    if (fake::absent("SetDefaultDllDirectories")) return FALSE;
    fake::record("SetDefaultDllDirectories", directoryFlags);
    // Only the LOAD_LIBRARY_SEARCH_ folders, at least one of them.
    constexpr DWORD searchFolders = 0x200 | 0x400 | 0x800 | 0x1000;
    if (directoryFlags == 0 || (directoryFlags & ~searchFolders) != 0) {
        fake::setLastError(fake::ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    os().defaultDllDirectories = directoryFlags;
    return TRUE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* classes) {
    if (fake::absent("InitCommonControlsEx")) return FALSE;
    fake::record("InitCommonControlsEx", classes->dwSize, classes->dwICC);
    if (classes->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    os().commonControlClasses |= classes->dwICC;
    return TRUE;
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    fake::record("CreateFontIndirectW", font->lfHeight, fake::textOf(font->lfFaceName).c_str());
    HFONT handle = os().newHandle();
    os().gdiFonts.push_back(fake::GdiFont{handle, *font});
    return handle;
}

BOOL DeleteObject(HGDIOBJ object) {
    fake::record("DeleteObject", object);
    for (fake::GdiFont& f : os().gdiFonts) {
        if (f.handle != object) continue;
        if (f.deleted) {
            os().gdiFaults.push_back("a font deleted twice");
            return FALSE;
        }
        for (const fake::CreatedWindow& w : os().windows)
            if (w.font == object && !fake::goingOrGone(w))
                os().gdiFaults.push_back("a font deleted while a control draws with it: " +
                                         fake::utf8(w.title));
        f.deleted = true;
        return TRUE;
    }
    return FALSE;
}

HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS* margins) {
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
    fake::record("DwmIsCompositionEnabled");
    if (enabled == nullptr) return fake::E_INVALIDARG;
    *enabled = os().compositionEnabled ? TRUE : FALSE;
    return S_OK;
}

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    fake::record("Direct3DCreate9", sdkVersion);
    return os().direct3dMissing ? nullptr : fake::fakeObject<IDirect3D9>(0xD3D9);
}

HRESULT IDirect3D9_CreateDevice(IDirect3D9* direct3d, UINT adapter, UINT deviceType, HWND focusWindow,
                                DWORD behaviourFlags, D3DPRESENT_PARAMETERS* parameters,
                                IDirect3DDevice9** device) {
    fake::record("IDirect3D9_CreateDevice", direct3d, adapter, deviceType, focusWindow, behaviourFlags);
    os().presentParameters.push_back(*parameters);
    *device = nullptr;
    auto isWindow = [](HWND window) {
        const fake::CreatedWindow* w = os().window(window);
        return w != nullptr && !w->destroyed;
    };
    // A windowed device needs a window to present into: the device window, else the focus window.
    const HWND presentWindow = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
    const DWORD vertexProcessing = behaviourFlags & 0x70; // software, hardware or mixed: exactly one
    if (fake::failsNow("IDirect3D9_CreateDevice") || direct3d == nullptr || !isWindow(presentWindow) ||
        (focusWindow != nullptr && !isWindow(focusWindow)) ||
        (vertexProcessing != 0x20 && vertexProcessing != 0x40 && vertexProcessing != 0x10))
        return D3DERR_INVALIDCALL;
    os().device = fake::Device{};
    os().device.creator = std::this_thread::get_id();
    os().device.window = focusWindow;
    fake::fillInBackBuffer(*parameters, focusWindow);
    os().device.backBufferWidth = parameters->BackBufferWidth;
    os().device.backBufferHeight = parameters->BackBufferHeight;
    *device = fake::fakeObject<IDirect3DDevice9>(0xDE7);
    return D3D_OK;
}

// While lost, drawing fails silently: the calls answer D3D_OK and nothing reaches the back buffer.
HRESULT IDirect3DDevice9_SetRenderState(IDirect3DDevice9* device, DWORD state, DWORD value) {
    fake::record("SetRenderState", device, state, value);
    fake::deviceCall("SetRenderState", device).renderStates[state] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice9_Clear(IDirect3DDevice9* device, DWORD rectCount, const void* rects, DWORD flags,
                               D3DCOLOR colour, float z, DWORD stencil) {
    fake::record("Clear", device, rectCount, rects, flags, colour, z, stencil);
    fake::Device& d = fake::deviceCall("Clear", device);
    if (d.state == fake::DeviceState::Operational && rectCount == 0 && (flags & D3DCLEAR_TARGET))
        d.backBuffer.clear();
    return D3D_OK;
}

HRESULT IDirect3DDevice9_BeginScene(IDirect3DDevice9* device) {
    fake::record("BeginScene", device);
    fake::Device& d = fake::deviceCall("BeginScene", device);
    if (d.inScene) return D3DERR_INVALIDCALL;
    d.inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9_EndScene(IDirect3DDevice9* device) {
    fake::record("EndScene", device);
    fake::Device& d = fake::deviceCall("EndScene", device);
    if (!d.inScene) return D3DERR_INVALIDCALL;
    d.inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9_Present(IDirect3DDevice9* device, const RECT* source, const RECT* dest,
                                 HWND overrideWindow, const void* dirtyRegion) {
    fake::record("Present", device, source, dest, overrideWindow, dirtyRegion);
    fake::Device& d = fake::deviceCall("Present", device);
    if (d.inScene) return D3DERR_INVALIDCALL;
    if (d.state != fake::DeviceState::Operational) return D3DERR_DEVICELOST;
    d.screen = d.backBuffer;
    ++d.presents;
    return D3D_OK;
}

HRESULT IDirect3DDevice9_TestCooperativeLevel(IDirect3DDevice9* device) {
    fake::record("TestCooperativeLevel", device);
    switch (fake::deviceCall("TestCooperativeLevel", device).state) {
    case fake::DeviceState::Operational:
        return D3D_OK;
    case fake::DeviceState::Lost:
        return D3DERR_DEVICELOST;
    case fake::DeviceState::NotReset:
        break;
    }
    return D3DERR_DEVICENOTRESET;
}

HRESULT IDirect3DDevice9_Reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* parameters) {
    fake::record("Reset", device);
    fake::Device& d = fake::deviceCall("Reset", device);
    d.resets.push_back(*parameters);
    // Only the creating thread may reset, only a device that may be reset, and only once every D3DX object
    // has let go of its resources. A failure leaves the device lost, unless it was waiting for a reset.
    HRESULT result = D3D_OK;
    if (std::this_thread::get_id() != d.creator || !d.holdingResources.empty())
        result = D3DERR_INVALIDCALL;
    else if (d.state == fake::DeviceState::Lost)
        result = D3DERR_DEVICELOST;
    if (result != D3D_OK) {
        if (d.state != fake::DeviceState::NotReset) d.state = fake::DeviceState::Lost;
        return result;
    }
    d.state = fake::DeviceState::Operational;
    d.inScene = false;
    d.renderStates.clear(); // back to the defaults
    fake::fillInBackBuffer(*parameters, d.window);
    d.backBufferWidth = parameters->BackBufferWidth;
    d.backBufferHeight = parameters->BackBufferHeight;
    return D3D_OK;
}

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
    fake::record("D3DXCreateLine", device);
    *line = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    if (fake::failsNow("D3DXCreateLine")) return fake::E_OUTOFMEMORY;
    *line = fake::d3dxObject<ID3DXLine>(0x11E);
    return 0;
}

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, const WCHAR* faceName, ID3DXFont** font) {
    fake::record("D3DXCreateFontW", device);
    os().fonts.push_back(fake::FontCreation{height, width, weight, mipLevels, italic, charSet,
                                            outputPrecision, quality, pitchAndFamily,
                                            fake::textOf(faceName)});
    *font = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    if (fake::failsNow("D3DXCreateFontW")) return fake::E_OUTOFMEMORY;
    *font = fake::d3dxObject<ID3DXFont>(0xF0);
    return 0;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    fake::record("D3DXCreateSprite", device);
    *sprite = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    if (fake::failsNow("D3DXCreateSprite")) return fake::E_OUTOFMEMORY;
    *sprite = fake::d3dxObject<ID3DXSprite>(0x5B);
    return 0;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
    fake::record("D3DXCreateTextureFromFileInMemory", device, size);
    const auto* bytes = static_cast<const uint8_t*>(data);
    os().textures.emplace_back(bytes, bytes + size);
    *texture = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    if (fake::failsNow("D3DXCreateTextureFromFileInMemory")) return fake::E_OUTOFMEMORY;
    *texture = fake::fakeObject<IDirect3DTexture9>(0x7E0 + os().textures.size());
    return 0;
}

HRESULT ID3DXFont_OnLostDevice(ID3DXFont* font) {
    fake::record("ID3DXFont_OnLostDevice", font);
    fake::requireObject(font, "ID3DXFont_OnLostDevice");
    os().device.releasedFonts.insert(reinterpret_cast<uintptr_t>(font));
    return fake::holdResources(font, false);
}

HRESULT ID3DXFont_OnResetDevice(ID3DXFont* font) {
    fake::record("ID3DXFont_OnResetDevice", font);
    fake::requireObject(font, "ID3DXFont_OnResetDevice");
    os().device.releasedFonts.erase(reinterpret_cast<uintptr_t>(font));
    return fake::holdResources(font, true);
}

HRESULT ID3DXSprite_OnLostDevice(ID3DXSprite* sprite) {
    fake::record("ID3DXSprite_OnLostDevice", sprite);
    fake::requireObject(sprite, "ID3DXSprite_OnLostDevice");
    return fake::holdResources(sprite, false);
}

HRESULT ID3DXSprite_OnResetDevice(ID3DXSprite* sprite) {
    fake::record("ID3DXSprite_OnResetDevice", sprite);
    fake::requireObject(sprite, "ID3DXSprite_OnResetDevice");
    return fake::holdResources(sprite, true);
}

HRESULT ID3DXLine_OnLostDevice(ID3DXLine* line) {
    fake::record("ID3DXLine_OnLostDevice", line);
    fake::requireObject(line, "ID3DXLine_OnLostDevice");
    return fake::holdResources(line, false);
}

HRESULT ID3DXLine_OnResetDevice(ID3DXLine* line) {
    fake::record("ID3DXLine_OnResetDevice", line);
    fake::requireObject(line, "ID3DXLine_OnResetDevice");
    return fake::holdResources(line, true);
}

INT ID3DXFont_DrawTextW(ID3DXFont* font, ID3DXSprite* sprite, const WCHAR* text, INT count, RECT* rect,
                        DWORD format, D3DCOLOR colour) {
    fake::record("DrawTextW", font);
    fake::requireObject(font, "DrawTextW");
    const fake::Device& d = os().device;
    // Drawing needs an open scene and a font that holds its resources; outside one, with a font that let go
    // of them, nothing reaches the back buffer. On a lost device the call fails silently.
    if (!d.inScene || d.releasedFonts.count(reinterpret_cast<uintptr_t>(font))) return 0;
    if (d.state != fake::DeviceState::Operational) return 13;
    // A count of -1 ends the text at its terminating zero; otherwise exactly that many units are drawn.
    std::u16string drawn = fake::textOf(text);
    if (count >= 0) drawn = std::u16string(text, static_cast<size_t>(count));
    const fake::TextDraw draw{drawn, *rect, colour, count, format, sprite != nullptr};
    os().textDraws.push_back(draw);
    os().device.backBuffer.push_back(draw);
    return 13;
}

} // namespace win
