// Activation, the keyboard and the window menu: who is active and who is told, keys and the characters they
// make, the menu bar and the window menu's modal loops. What it models is in input.cpp.
#pragma once

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// Activation, as Windows tells it to the windows concerned, and the values that go with it.
inline constexpr win::UINT WM_ACTIVATE = 0x0006;
inline constexpr win::UINT WM_ACTIVATEAPP = 0x001C;
inline constexpr win::WPARAM WA_INACTIVE = 0;
inline constexpr win::WPARAM WA_ACTIVE = 1;

// A change of the active window: the window that became active (null: none), and the call that made it.
struct Activation {
    win::HWND window;
    std::string call;
    bool operator==(const Activation&) const = default;
};

// The window menu as it opened: the commands it offered that could be chosen, and the one chosen (none when
// the user dismissed it).
struct WindowMenu {
    win::HWND window;
    std::vector<win::WPARAM> enabled;
    std::optional<win::WPARAM> chosen = std::nullopt;
};

// A modal move or size loop that DefWindowProcW entered for SC_MOVE or SC_SIZE.
struct MoveSizeLoop {
    win::HWND window;
    win::WPARAM command;
};

// Keys the fake's keyboard, window menu and tests use.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_F10 = 0x79;

// The input's part of the world.
struct InputArea {
    std::set<int> keysDown;
    // The thread's key state, as GetKeyState reports it: keysDown (the high bit) and keysToggled (the low
    // bit, flipped at each press of any key) follow the keyboard messages the thread takes from its queue,
    // not the keyboard itself. keysHeld is the keyboard now.
    std::set<int> keysToggled;
    std::set<int> keysHeld;
    // Keyboard input for the thread, from pressKey and releaseKey. GetMessageW takes posted messages first,
    // then input, and a WM_QUIT only when nothing else waits before it.
    std::deque<win::MSG> inputQueue;
    // Alt went down and no other key since: its release opens the menu.
    bool altAlone = false;
    // The user presses or releases a key: a key message for the keyboard focus, which is the active window
    // (its input is dropped when that is another process's or none). Alt down makes a system key.
    void pressKey(int virtualKey);
    void releaseKey(int virtualKey);
    void tapKey(int virtualKey); // press and release

    // The active (foreground) window: one of the program's, a top-level window of another process (a script
    // may make the game's the active one), or none. Each change the calls made, in order.
    win::HWND activeWindow = nullptr;
    std::vector<Activation> activations;

    // Every window menu opened and what became of it, every time the menu bar was entered by a lone Alt (or
    // F10) and every move or size loop entered; what the user does in such a loop.
    std::vector<WindowMenu> windowMenus;
    std::vector<win::HWND> menuModes;
    std::vector<MoveSizeLoop> moveSizeLoops;
    win::POINT dragBy{16, 16};
};

} // namespace fake
