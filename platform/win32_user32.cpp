// user32: windows, their messages, controls' keyboard state and the timed message box.
#include "platform/windows_api.h"

#include <windows.h>

#include "platform/bind_by_name.h"

namespace {

// Forwards the program's window, message, input and display calls to user32. On its first call a
// wrapper looks its function up by name and keeps the pointer in a function-local static, so later
// calls go straight through. Arguments change type on the way but not value: handles and text pass
// through the real and ours helpers, while records are reinterpreted in place. That works only
// while both declarations of a record share one layout, which the checks at the top are there to
// hold at compile time.
constexpr const char* user32 = "user32.dll";

SAME_SIZE(RECT);
SAME_FIELD(RECT, left);
SAME_FIELD(RECT, top);
SAME_FIELD(RECT, right);
SAME_FIELD(RECT, bottom);

// GetMessageW lets Windows write straight into our MSG, and the same bytes are read back by
// TranslateMessage and DispatchMessageW.
SAME_SIZE(MSG);
SAME_FIELD(MSG, hwnd);
SAME_FIELD(MSG, message);
SAME_FIELD(MSG, wParam);
SAME_FIELD(MSG, lParam);
SAME_FIELD(MSG, time);
SAME_FIELD(MSG, pt);

SAME_SIZE(WNDCLASSEXW);
// Twelve members of 4 bytes make 48. With 8-byte pointers the record would be 80 bytes, so this
// also stops a 64-bit build.
static_assert(sizeof(::WNDCLASSEXW) == 48, "the class record the program registers is 48 bytes");
SAME_FIELD(WNDCLASSEXW, cbSize);
SAME_FIELD(WNDCLASSEXW, style);
SAME_FIELD(WNDCLASSEXW, lpfnWndProc);
SAME_FIELD(WNDCLASSEXW, cbClsExtra);
SAME_FIELD(WNDCLASSEXW, cbWndExtra);
SAME_FIELD(WNDCLASSEXW, hInstance);
SAME_FIELD(WNDCLASSEXW, hIcon);
SAME_FIELD(WNDCLASSEXW, hCursor);
SAME_FIELD(WNDCLASSEXW, hbrBackground);
SAME_FIELD(WNDCLASSEXW, lpszMenuName);
SAME_FIELD(WNDCLASSEXW, lpszClassName);
SAME_FIELD(WNDCLASSEXW, hIconSm);

// SystemParametersInfoW takes this record through a void pointer, so no cast there would reveal a
// mismatch.
SAME_SIZE(NONCLIENTMETRICSW);
// Eleven 4-byte integers and five 92-byte LOGFONTW records: 44 + 460 = 504. Headers set for a
// Windows before Vista drop iPaddedBorderWidth and give 500, which fails here.
static_assert(sizeof(::NONCLIENTMETRICSW) == 504, "the record of Windows Vista and later");
SAME_FIELD(NONCLIENTMETRICSW, cbSize);
SAME_FIELD(NONCLIENTMETRICSW, lfCaptionFont);
SAME_FIELD(NONCLIENTMETRICSW, lfMessageFont);
SAME_FIELD(NONCLIENTMETRICSW, iPaddedBorderWidth);

SAME_SIZE(WINDOWPLACEMENT);
SAME_FIELD(WINDOWPLACEMENT, length);
SAME_FIELD(WINDOWPLACEMENT, showCmd);
SAME_FIELD(WINDOWPLACEMENT, rcNormalPosition);

SAME_SIZE(SIZE);
SAME_FIELD(SIZE, cx);
SAME_FIELD(SIZE, cy);

SAME_SIZE(POINT);
SAME_FIELD(POINT, x);
SAME_FIELD(POINT, y);

// Exported by user32 but absent from the toolchain's headers.
using MessageBoxTimeoutFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT, WORD, DWORD);

// The same opaque window handle under the platform's type and under ours.
::HWND real(win::HWND window) {
    // The two HWND__ structs are unrelated types, so static_cast would not compile. The bits stay
    // as they are, which keeps null and markers such as HWND_TOPMOST (-1) intact.
    return reinterpret_cast<::HWND>(window);
}
win::HWND ours(::HWND window) {
    return reinterpret_cast<win::HWND>(window);
}

// Our UTF-16 units are the platform's wide characters.
LPCWSTR real(const win::WCHAR* text) {
    // char16_t and wchar_t are distinct types even where both are 16 bits wide. Nothing is copied,
    // so the caller's buffer must last through the call, and null stays null.
    return reinterpret_cast<LPCWSTR>(text);
}

} // namespace

namespace win {

int MessageBoxTimeoutW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type, WORD languageId,
                       DWORD milliseconds) {
    // With no header declaration to take the type from, the signature is spelled out by hand.
    // WINAPI matters in it: under stdcall the callee pops the arguments, so a wrong list or
    // convention would unbalance the stack.
    static const auto bound = binding::bindByName<MessageBoxTimeoutFunction>(user32, "MessageBoxTimeoutW");
    return bound(real(owner), real(text), real(caption), type, languageId, milliseconds);
}

int MessageBoxW(HWND owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    static const auto bound = BIND_BY_NAME(user32, MessageBoxW);
    return bound(real(owner), real(text), real(caption), type);
}

// Passing the previous result as childAfter continues the search behind that window; null starts
// at the first child.
HWND FindWindowExA(HWND parent, HWND childAfter, const char* className, const char* windowName) {
    static const auto bound = BIND_BY_NAME(user32, FindWindowExA);
    return ours(bound(real(parent), real(childAfter), className, windowName));
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    static const auto bound = BIND_BY_NAME(user32, GetWindowRect);
    return bound(real(window), reinterpret_cast<::RECT*>(rect));
}

BOOL GetClientRect(HWND window, RECT* rect) {
    static const auto bound = BIND_BY_NAME(user32, GetClientRect);
    return bound(real(window), reinterpret_cast<::RECT*>(rect));
}

// Converts in place: the client coordinates in point are overwritten with screen ones.
BOOL ClientToScreen(HWND window, POINT* point) {
    static const auto bound = BIND_BY_NAME(user32, ClientToScreen);
    return bound(real(window), reinterpret_cast<::POINT*>(point));
}

// The caller sets placement->length to the record's size beforehand, as Windows expects.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    static const auto bound = BIND_BY_NAME(user32, GetWindowPlacement);
    return bound(real(window), reinterpret_cast<::WINDOWPLACEMENT*>(placement));
}

// Returns the class atom, or 0 on failure. Windows calls lpfnWndProc directly, so it must have the
// WINAPI_CALL convention that WNDPROC carries.
WORD RegisterClassExW(const WNDCLASSEXW* windowClass) {
    static const auto bound = BIND_BY_NAME(user32, RegisterClassExW);
    return bound(reinterpret_cast<const ::WNDCLASSEXW*>(windowClass));
}

// Windows sends WM_NCCREATE and WM_CREATE before this returns, so the window procedure runs while
// the caller still has no handle. For a WS_CHILD window, menu carries the control's identifier.
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    static const auto bound = BIND_BY_NAME(user32, CreateWindowExW);
    return ours(bound(exStyle, real(className), real(windowName), style, x, y, width, height, real(parent),
                      static_cast<::HMENU>(menu), static_cast<::HINSTANCE>(instance), param));
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    static const auto bound = BIND_BY_NAME(user32, SetWindowPos);
    return bound(real(window), real(insertAfter), x, y, cx, cy, flags);
}

// Returns the previous value, so 0 may mean either a failure or a value that was 0.
LONG SetWindowLongW(HWND window, int index, LONG value) {
    static const auto bound = BIND_BY_NAME(user32, SetWindowLongW);
    return bound(real(window), index, value);
}

BOOL SetLayeredWindowAttributes(HWND window, COLORREF colourKey, BYTE alpha, DWORD flags) {
    static const auto bound = BIND_BY_NAME(user32, SetLayeredWindowAttributes);
    return bound(real(window), colourKey, alpha, flags);
}

// The result tells whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND window, int command) {
    static const auto bound = BIND_BY_NAME(user32, ShowWindow);
    return bound(real(window), command);
}

BOOL UpdateWindow(HWND window) {
    static const auto bound = BIND_BY_NAME(user32, UpdateWindow);
    return bound(real(window));
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const auto bound = BIND_BY_NAME(user32, DefWindowProcW);
    return bound(real(window), message, wParam, lParam);
}

// Queues the message and returns without waiting for it to be handled, unlike SendMessageW.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const auto bound = BIND_BY_NAME(user32, PostMessageW);
    return bound(real(window), message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    static const auto bound = BIND_BY_NAME(user32, PostQuitMessage);
    bound(exitCode);
}

// The result has three cases despite its type: 0 for WM_QUIT, -1 for an error and nonzero for
// other messages. A loop that tests only for nonzero would carry on after an error.
BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    static const auto bound = BIND_BY_NAME(user32, GetMessageW);
    return bound(reinterpret_cast<::MSG*>(msg), real(window), filterMin, filterMax);
}

// Posts the character message for a key press, so it belongs before DispatchMessageW in the loop.
BOOL TranslateMessage(const MSG* msg) {
    static const auto bound = BIND_BY_NAME(user32, TranslateMessage);
    return bound(reinterpret_cast<const ::MSG*>(msg));
}

LRESULT DispatchMessageW(const MSG* msg) {
    static const auto bound = BIND_BY_NAME(user32, DispatchMessageW);
    return bound(reinterpret_cast<const ::MSG*>(msg));
}

int GetSystemMetrics(int index) {
    static const auto bound = BIND_BY_NAME(user32, GetSystemMetrics);
    return bound(index);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const auto bound = BIND_BY_NAME(user32, SendMessageW);
    return bound(real(window), message, wParam, lParam);
}

// Returns nonzero if the window was disabled before the call, not on success.
BOOL EnableWindow(HWND window, BOOL enable) {
    static const auto bound = BIND_BY_NAME(user32, EnableWindow);
    return bound(real(window), enable);
}

// Works only on the thread that created the window, and takes its child windows with it.
BOOL DestroyWindow(HWND window) {
    static const auto bound = BIND_BY_NAME(user32, DestroyWindow);
    return bound(real(window));
}

BOOL IsChild(HWND parent, HWND window) {
    static const auto bound = BIND_BY_NAME(user32, IsChild);
    return bound(real(parent), real(window));
}

// The signed 16-bit result puts the "down" bit in the sign: 0x8000 reads as -32768, so a negative
// value means pressed. The lowest bit is the toggle state.
int16_t GetKeyState(int virtualKey) {
    static const auto bound = BIND_BY_NAME(user32, GetKeyState);
    return bound(virtualKey);
}

HCURSOR LoadCursorW(HINSTANCE instance, uintptr_t resourceId) {
    static const auto bound = BIND_BY_NAME(user32, LoadCursorW);
    // A resource number travels in the name pointer, as MAKEINTRESOURCE does.
    return bound(static_cast<::HINSTANCE>(instance), reinterpret_cast<LPCWSTR>(resourceId));
}

HANDLE LoadImageW(HINSTANCE instance, uintptr_t resourceId, UINT type, int width, int height, UINT flags) {
    static const auto bound = BIND_BY_NAME(user32, LoadImageW);
    return bound(static_cast<::HINSTANCE>(instance), reinterpret_cast<LPCWSTR>(resourceId), type, width,
                 height, flags);
}

// Grows a client rectangle in place to the window rectangle around it, so a left and top of 0
// usually turn negative.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    static const auto bound = BIND_BY_NAME(user32, AdjustWindowRectEx);
    return bound(reinterpret_cast<::RECT*>(rect), style, menu, exStyle);
}

BOOL DestroyIcon(HICON icon) {
    static const auto bound = BIND_BY_NAME(user32, DestroyIcon);
    return bound(static_cast<::HICON>(icon));
}

HWND GetForegroundWindow() {
    static const auto bound = BIND_BY_NAME(user32, GetForegroundWindow);
    return ours(bound());
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    static const auto bound = BIND_BY_NAME(user32, GetWindowThreadProcessId);
    // Our DWORD is uint32_t and the platform's is unsigned long: the same size but distinct types,
    // hence the cast.
    return bound(real(window), reinterpret_cast<LPDWORD>(processId));
}

BOOL IsIconic(HWND window) {
    static const auto bound = BIND_BY_NAME(user32, IsIconic);
    return bound(real(window));
}

HWND GetWindow(HWND window, UINT command) {
    static const auto bound = BIND_BY_NAME(user32, GetWindow);
    return ours(bound(real(window), command));
}

BOOL ShowWindowAsync(HWND window, int command) {
    static const auto bound = BIND_BY_NAME(user32, ShowWindowAsync);
    return bound(real(window), command);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    static const auto bound = BIND_BY_NAME(user32, MonitorFromPoint);
    // The point goes by value, so it is rebuilt member by member instead of having a pointer
    // reinterpreted.
    return bound(::POINT{point.x, point.y}, flags);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    static const auto bound = BIND_BY_NAME(user32, MonitorFromWindow);
    return bound(real(window), flags);
}

// A null window gives the context of the whole screen. Hand the result back through ReleaseDC with
// the same window.
HDC GetDC(HWND window) {
    static const auto bound = BIND_BY_NAME(user32, GetDC);
    return bound(real(window));
}

int ReleaseDC(HWND window, HDC dc) {
    static const auto bound = BIND_BY_NAME(user32, ReleaseDC);
    return bound(real(window), static_cast<::HDC>(dc));
}

// The action decides what value points to. For SPI_GETNONCLIENTMETRICS that is a NONCLIENTMETRICSW
// whose cbSize the caller has filled in.
BOOL SystemParametersInfoW(UINT action, UINT param, void* value, UINT winIni) {
    static const auto bound = BIND_BY_NAME(user32, SystemParametersInfoW);
    return bound(action, param, value, winIni);
}

} // namespace win
