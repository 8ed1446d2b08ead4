// Windows and classes: the program's own windows, other processes' top-level windows, placement, the
// z-order, showing and hiding, destruction and the default window procedure. What it models is in
// windowing.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// Thrown by an ANSI function given a window of the wide kind. Every window the program makes is wide (made
// through the wide functions); Windows would convert the message's texts through the system's code page and
// garble them.
struct MixedKinds {
    std::string function;
};

// Messages, hit-test codes and window-position values the default window procedure and the tests use,
// beyond what the program itself needs.
inline constexpr win::UINT WM_PAINT = 0x000F, WM_SETCURSOR = 0x0020;
using win::WM_ERASEBKGND;
inline constexpr win::UINT WM_NCHITTEST = 0x0084, WM_NCACTIVATE = 0x0086, WM_MOUSEMOVE = 0x0200;
inline constexpr win::LRESULT HTERROR = -2;
inline constexpr win::LRESULT HTNOWHERE = 0;
inline constexpr win::LRESULT HTCLIENT = 1;
inline constexpr win::LRESULT HTCAPTION = 2;
inline constexpr win::LRESULT HTSYSMENU = 3;
inline constexpr win::LRESULT HTBORDER = 18;
inline constexpr win::LRESULT HTCLOSE = 20;
inline const win::HWND HWND_NOTOPMOST = reinterpret_cast<win::HWND>(intptr_t{-2});
inline const win::HWND HWND_TOP = nullptr;
inline constexpr win::DWORD LWA_COLORKEY = 0x1;
inline constexpr win::DWORD WS_BORDER = 0x00800000;
inline constexpr win::DWORD WS_DLGFRAME = 0x00400000;
inline constexpr win::DWORD WS_THICKFRAME = 0x00040000;
inline constexpr win::UINT SWP_HIDEWINDOW = 0x0080;
// An asynchronous change refused because the owner's message queue is full.
inline constexpr win::DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;
// Brush values up to this one are a system colour's index plus 1.
inline constexpr uintptr_t SYSTEM_COLOURS = 31;
// Show commands the window menu and the tests use.
inline constexpr int SW_MAXIMIZE = 3;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;
// Where Windows puts a minimised top-level window, and its size there.
inline constexpr int MINIMISED_AT = -32000;
inline constexpr int MINIMISED_WIDTH = 160, MINIMISED_HEIGHT = 28;

// The thread GetWindowThreadProcessId gives for the program's windows (all its UI thread's) and for another
// process's.
inline constexpr win::DWORD PROGRAM_UI_THREAD = 0x0ACC;
inline constexpr win::DWORD OTHER_PROCESS_THREAD = 0x0BCC;

// A window style with a caption and a sizing frame, as a windowed game has.
inline constexpr win::DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

struct TopLevelWindow {
    win::HWND handle;
    std::string className;
    std::string title;
    win::RECT rect;           // outer, in screen coordinates; a caption at the parking place while minimised
    win::DWORD processId = 0; // the process that owns it
    bool topMost = false;     // in the top-most band of the z-order
    bool minimised = false;
    // Borderless unless a script gives it a frame: its client area is then its whole rectangle.
    win::DWORD style = win::WS_POPUP;
    bool maximised = false;
    // Where it goes back to: from minimised, the rectangle it had (maximised or not); from maximised, its
    // normal place, which GetWindowPlacement reports in both states.
    std::optional<win::RECT> restoreTo = std::nullopt;
    std::optional<win::RECT> normalPlace = std::nullopt;
};

// What SetLayeredWindowAttributes was given.
struct LayeredAttributes {
    win::COLORREF colourKey;
    win::BYTE alpha;
    win::DWORD flags;
};

// The effect of a show command: hidden; shown in its normal place and size (and activated); minimised;
// maximised; shown without being activated.
enum class Shown { Hidden, Normal, Minimised, Maximised, NormalNotActivated };

struct CreatedWindow {
    win::HWND handle;
    win::DWORD exStyle; // WS_EX_TOPMOST follows the z-order (creation, SetWindowPos), not SetWindowLongW
    std::u16string className; // as Windows received them
    std::u16string title;
    win::DWORD style;        // WS_VISIBLE follows ShowWindow
    int x, y, width, height; // relative to the parent's client area
    win::HWND parent;
    uintptr_t menu;
    bool enabled = true;
    bool destroyed = false;
    win::WPARAM checkState = 0;
    // A non-empty update region, and whether BeginPaint must erase it first. Set when the window is shown;
    // cleared when WM_PAINT reaches the default procedure.
    bool needsPaint = false, needsErase = false;
    // What ShowWindow last made of the window (a window created with WS_VISIBLE starts shown normally).
    Shown shown = Shown::Hidden;
    // The system colour (COLOR_...) the default procedure last erased the background with: the class brush,
    // whose value is that index plus 1.
    std::optional<int> erasedWithColour = std::nullopt;
    // Set by SetLayeredWindowAttributes; forgotten when WS_EX_LAYERED is taken away or set anew.
    std::optional<LayeredAttributes> layered = std::nullopt;
    std::optional<win::MARGINS> glass = std::nullopt; // what DwmExtendFrameIntoClientArea accepted
    // The DPI of the monitor that shows the window (a child's is its parent's), and the font WM_SETFONT gave.
    win::UINT dpi = 96;
    win::HFONT font = nullptr;
    // The icons WM_SETICON gave it (null: it shows its class's).
    win::HICON bigIcon = nullptr, smallIcon = nullptr;
    bool destroying = false; // between DestroyWindow and the end of its WM_DESTROY
    // The place and size a minimised or maximised window goes back to when it is restored.
    std::optional<win::RECT> normalPlace = std::nullopt;
    // The thread that made it, which owns it: its procedure runs there, and another thread that changes it
    // waits for that thread, unless the change is asked asynchronously.
    std::thread::id thread = std::this_thread::get_id();
};

// The record a window procedure receives with WM_NCCREATE and WM_CREATE, in the platform's field order.
struct CreateStruct {
    void* createParams;
    win::HINSTANCE instance;
    win::HMENU menu;
    win::HWND parent;
    int height, width, y, x;
    win::LONG style;
    const win::WCHAR* name;
    const win::WCHAR* className;
    win::DWORD exStyle;
};

// The window manager's part of the world.
struct WindowArea {
    // Other processes' top-level windows, as scripted.
    std::vector<TopLevelWindow> topLevelWindows;
    // Each record as given, but for its class name, which points into Windows' own copy (a deque keeps it
    // in place).
    std::vector<win::WNDCLASSEXW> registeredClasses;
    std::deque<std::u16string> registeredClassNames;
    std::vector<CreatedWindow> windows;
    // Every top-level window, the program's and other processes', the top first: the top-most band, then
    // the others. A hidden or minimised window keeps its place.
    std::vector<win::HWND> zOrder;

    // Another process's top-level window, on top of the windows that are not top-most.
    win::HWND addTopLevelWindow(std::string className, std::string title, win::RECT rect,
                                win::DWORD processId = 0);
    // A game's window that goes: it is gone from every window function. A window that was the active one
    // leaves none active (Windows would pick the next in the z-order; a script says who comes next).
    void removeTopLevelWindow(win::HWND handle);
    // What the user does to a window, or another process does to its own:
    // - brings it forward (a click on it, Alt+Tab, its SetForegroundWindow): restored if it was minimised,
    //   the active window, and on top of its band; null leaves no window in front, as for a moment during a
    //   switch;
    // - minimises another process's window: the activation passes to the next window that can take it, as
    //   for SW_MINIMIZE, and the minimised one keeps its place in the z-order;
    // - makes another process's window top-most (its SetWindowPos with HWND_TOPMOST): on top of the
    //   top-most band, the activation unchanged.
    // - moves or sizes another process's window (its SetWindowPos, a resolution change): a maximised one
    //   is back in its normal state;
    // - maximises it: it fills the work area of the monitor that holds its centre (no taskbar here, so the
    //   monitor), and its normal place is kept;
    // - minimising parks it at (-32000, -32000) with a caption's size, its place kept for the restore that
    //   bringing it forward makes.
    void bringForward(win::HWND handle);
    void placeWindow(win::HWND handle, win::RECT rect);
    void maximise(win::HWND handle);
    void minimise(win::HWND handle);
    void makeTopMost(win::HWND handle);
    bool isTopMost(win::HWND handle);
    CreatedWindow* window(win::HWND handle);
    CreatedWindow* windowWithTitle(const std::u16string& title);
    // As IsWindowVisible: the window and every parent it has carry WS_VISIBLE.
    bool isVisible(win::HWND handle);
    // As IsWindow: the program's window not destroyed, or another process's that is still there.
    bool isWindow(win::HWND handle);
    // The window's outer rectangle and its client rectangle, in screen coordinates; any process's window.
    win::RECT screenRect(win::HWND handle);
    win::RECT clientRect(win::HWND handle);
    // The class the program registered under this name; null for the system's own classes.
    const win::WNDCLASSEXW* registeredClass(const std::u16string& className);
};

} // namespace fake

namespace win {
// Windows has it, the program does not call it: given one of the program's windows, it throws MixedKinds.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
} // namespace win
