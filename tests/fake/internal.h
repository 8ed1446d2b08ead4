// What the fake's areas share and the tests do not see: the call log, scripted failures, and the helpers
// one area calls in another.
#pragma once

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "tests/fake/os.h"

namespace fake {

// A wait for another thread's post, with the fake let go while it waits: whether one came before `guard`.
bool waitForPost(int guardMs);
void postMade();

// The call log and the scripted world (os.cpp).
bool callLogIsOn();
void makeWorldChanges(const char* function);
// Whether this call of `function` was scripted to fail.
bool failsNow(const char* function);
void setLastError(win::DWORD error);
// A function the fake system lacks: the binding finds nothing to call, so no call is logged.
bool absent(const char* function);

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

template <typename... Args> [[nodiscard]] Held record(const char* function, Args... args) {
    Held held;
    makeWorldChanges(function);
    if (!callLogIsOn()) return held;
    std::string line = function;
    line += '(';
    bool first = true;
    ((line += (first ? "" : ", ") + describe(args), first = false), ...);
    line += ')';
    os().calls.push_back(std::move(line));
    os().callThreads.push_back(std::this_thread::get_id());
    return held;
}

template <typename T> T* fakeObject(uintptr_t value) {
    return reinterpret_cast<T*>(value);
}

std::u16string textOf(const win::WCHAR* text); // text.cpp

// Windows (windowing.cpp).
win::LRESULT callWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::WNDPROC classProcedure(const std::u16string& className);
win::BOOL showWindow(win::HWND window, int command);
bool goingOrGone(const CreatedWindow& w);
// To the top of its band in the z-order, for a top-level window.
void raiseInBand(win::HWND window);

// The queue (messages.cpp).
bool nextQueued(win::MSG& m);
bool anythingToPaint();

// Activation, keyboard and the window menu (input.cpp).
constexpr win::LPARAM ALT_CONTEXT = win::LPARAM{1} << 29;
constexpr win::LPARAM WAS_DOWN = win::LPARAM{1} << 30;
void activate(win::HWND window, const char* call);
void activateForShow(win::HWND window, int command);
// The window Windows activates when `leaving`, the active one, is minimised: null when none can take it.
win::HWND nextToActivate(win::HWND leaving);
win::HWND topLevelOf(win::HWND window);
bool isKeyMessage(win::UINT message);
bool isKeyDown(const win::MSG& m);
bool isKeyUp(const win::MSG& m);
void takeInput(const win::MSG& m);
win::WPARAM characterOf(int key);
void systemCommand(win::HWND window, win::WPARAM wParam, win::LPARAM lParam);

// Display (display.cpp).
int scaled(int value, win::UINT dpi, int from);
size_t monitorAt(int x, int y);
win::LRESULT hitTest(win::HWND window, win::LPARAM lParam);

// Taskbar (shell.cpp).
void shownForTaskbar(const CreatedWindow& w);
void hiddenForTaskbar(win::HWND window);

} // namespace fake

namespace win {
using fake::os;
} // namespace win
