// Activation, the keyboard and the window menu. Rules modelled, and where they come from:
// - A change of the active window tells the window losing it (WM_NCACTIVATE, WM_ACTIVATE), every top-level
//   window of the program when it passes between processes (WM_ACTIVATEAPP), then the window gaining it; a
//   child is never the active window; the window that becomes active rises to the top of its band of the
//   z-order; the active window is the foreground window (WM_ACTIVATE, WM_ACTIVATEAPP, SetForegroundWindow,
//   GetForegroundWindow).
// - What each show command does to the activation (ShowWindow). Minimising the active window activates the
//   next top-level window in the z-order (ShowWindow, SW_MINIMIZE) that can take the activation: shown, not
//   minimised, enabled, and without WS_EX_NOACTIVATE ("does not bring this window to the foreground when the
//   user minimizes or closes the foreground window", Extended Window Styles); below it first, then from the
//   top; none when no window can.
// - Keyboard input goes to the active window's thread and is dropped for another process's window; Alt
//   without Ctrl, and F10, make system keys; the key state follows the messages the thread takes, not the
//   keyboard (WM_SYSKEYDOWN, GetKeyState); characters follow the US layout.
// - The window menu offers what the window's styles and state allow and is modal until a mnemonic or Esc;
//   a lone Alt enters the menu bar; the default procedure carries out any system command given to it,
//   whatever the styles ("An application can carry out any system command at any time", WM_SYSCOMMAND).
#include "tests/fake/internal.h"

#include <algorithm>

namespace fake {

namespace {

// Who a window belongs to, for WM_ACTIVATEAPP: the program (every window it made is its UI thread's), another
// process, or nobody (no window).
enum class Owner { Nobody, Program, Other };

Owner ownerOf(win::HWND window) {
    if (window == nullptr) return Owner::Nobody;
    return os().window(window) != nullptr ? Owner::Program : Owner::Other;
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
    raiseInBand(window);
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

namespace {

bool canTakeActivation(win::HWND window) {
    constexpr win::DWORD WS_EX_NOACTIVATE = 0x08000000;
    for (const TopLevelWindow& other : os().topLevelWindows)
        if (other.handle == window) return !other.minimised;
    const CreatedWindow* w = os().window(window);
    return w != nullptr && os().isVisible(window) && w->enabled && w->shown != Shown::Minimised &&
           !(w->exStyle & WS_EX_NOACTIVATE) && !(w->style & win::WS_CHILD);
}

} // namespace

win::HWND nextToActivate(win::HWND leaving) {
    const std::vector<win::HWND>& z = os().zOrder;
    const auto at = std::find(z.begin(), z.end(), leaving);
    for (auto it = at == z.end() ? z.end() : at + 1; it != z.end(); ++it)
        if (canTakeActivation(*it)) return *it;
    for (auto it = z.begin(); it != at && it != z.end(); ++it)
        if (canTakeActivation(*it)) return *it;
    return nullptr;
}

// What a show command does to the activation: SW_SHOWNOACTIVATE, SW_SHOWMINNOACTIVE, SW_SHOWNA and
// SW_FORCEMINIMIZE leave it alone; SW_HIDE hands it on from the window to none, SW_MINIMIZE to the next
// window that can take it; every other command activates the window.
void activateForShow(win::HWND window, int command) {
    switch (command) {
    case 4:
    case 7:
    case 8:
    case 11:
        return;
    case 0:
        if (os().activeWindow == window) activate(nullptr, "ShowWindow");
        return;
    case 6:
        if (os().activeWindow == window) activate(nextToActivate(window), "ShowWindow");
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

bool isKeyMessage(win::UINT message) {
    return message >= win::WM_KEYDOWN && message <= win::WM_SYSCHAR;
}

bool isKeyDown(const win::MSG& m) {
    return m.message == win::WM_KEYDOWN || m.message == win::WM_SYSKEYDOWN;
}

bool isKeyUp(const win::MSG& m) {
    return m.message == win::WM_KEYUP || m.message == win::WM_SYSKEYUP;
}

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

void InputArea::pressKey(int virtualKey) {
    const bool wasDown = keysHeld.count(virtualKey) != 0;
    keysHeld.insert(virtualKey);
    const bool alt = keysHeld.count(win::VK_MENU) != 0;
    queueKey(os(), virtualKey, alt, keysHeld.count(win::VK_CONTROL) != 0, true,
             (alt ? ALT_CONTEXT : 0) | (wasDown ? WAS_DOWN : 0));
}

void InputArea::releaseKey(int virtualKey) {
    const bool alt = keysHeld.count(win::VK_MENU) != 0, control = keysHeld.count(win::VK_CONTROL) != 0;
    keysHeld.erase(virtualKey);
    // Released: the transition bit and the previous state; the context is Alt still held.
    queueKey(os(), virtualKey, alt, control, false,
             (keysHeld.count(win::VK_MENU) ? ALT_CONTEXT : 0) | WAS_DOWN | (win::LPARAM{1} << 31));
}

void InputArea::tapKey(int virtualKey) {
    pressKey(virtualKey);
    releaseKey(virtualKey);
}

} // namespace fake

namespace win {

HWND GetForegroundWindow() {
    const fake::Held held = fake::record("GetForegroundWindow");
    return os().activeWindow;
}

int16_t GetKeyState(int virtualKey) {
    const fake::Held held = fake::record("GetKeyState", virtualKey);
    const int16_t down = os().keysDown.count(virtualKey) ? static_cast<int16_t>(-128) : 0;
    return static_cast<int16_t>(down | (os().keysToggled.count(virtualKey) ? 1 : 0));
}

} // namespace win
