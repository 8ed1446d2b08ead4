// user32: windows, their messages, controls' keyboard state and the timed message box.
#include "platform/windows_api.h"

#include <windows.h>

#include "platform/bind_by_name.h"

namespace {

constexpr const char* user32 = "user32.dll";

SAME_SIZE(RECT);
SAME_FIELD(RECT, left);
SAME_FIELD(RECT, top);
SAME_FIELD(RECT, right);
SAME_FIELD(RECT, bottom);

SAME_SIZE(MSG);
SAME_FIELD(MSG, hwnd);
SAME_FIELD(MSG, message);
SAME_FIELD(MSG, wParam);
SAME_FIELD(MSG, lParam);
SAME_FIELD(MSG, time);
SAME_FIELD(MSG, pt);

SAME_SIZE(WNDCLASSEXA);
SAME_FIELD(WNDCLASSEXA, cbSize);
SAME_FIELD(WNDCLASSEXA, style);
SAME_FIELD(WNDCLASSEXA, lpfnWndProc);
SAME_FIELD(WNDCLASSEXA, cbClsExtra);
SAME_FIELD(WNDCLASSEXA, cbWndExtra);
SAME_FIELD(WNDCLASSEXA, hInstance);
SAME_FIELD(WNDCLASSEXA, hIcon);
SAME_FIELD(WNDCLASSEXA, hCursor);
SAME_FIELD(WNDCLASSEXA, hbrBackground);
SAME_FIELD(WNDCLASSEXA, lpszMenuName);
SAME_FIELD(WNDCLASSEXA, lpszClassName);
SAME_FIELD(WNDCLASSEXA, hIconSm);

SAME_SIZE(POINT);
SAME_FIELD(POINT, x);
SAME_FIELD(POINT, y);

// Exported by user32 but absent from the toolchain's headers.
using MessageBoxTimeoutFunction = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT, WORD, DWORD);

// The same opaque window handle under the platform's type and under ours.
::HWND real(win::HWND window) {
    return reinterpret_cast<::HWND>(window);
}
win::HWND ours(::HWND window) {
    return reinterpret_cast<win::HWND>(window);
}

} // namespace

namespace win {

int MessageBoxTimeoutA(HWND owner, const char* text, const char* caption, UINT type, WORD languageId,
                       DWORD milliseconds) {
    static const auto bound = binding::bindByName<MessageBoxTimeoutFunction>(user32, "MessageBoxTimeoutA");
    return bound(real(owner), text, caption, type, languageId, milliseconds);
}

HWND FindWindowExA(HWND parent, HWND childAfter, const char* className, const char* windowName) {
    static const auto bound = BIND_BY_NAME(user32, FindWindowExA);
    return ours(bound(real(parent), real(childAfter), className, windowName));
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    static const auto bound = BIND_BY_NAME(user32, GetWindowRect);
    return bound(real(window), reinterpret_cast<::RECT*>(rect));
}

WORD RegisterClassExA(const WNDCLASSEXA* windowClass) {
    static const auto bound = BIND_BY_NAME(user32, RegisterClassExA);
    return bound(reinterpret_cast<const ::WNDCLASSEXA*>(windowClass));
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    static const auto bound = BIND_BY_NAME(user32, CreateWindowExA);
    return ours(bound(exStyle, className, windowName, style, x, y, width, height, real(parent),
                      static_cast<::HMENU>(menu), static_cast<::HINSTANCE>(instance), param));
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    static const auto bound = BIND_BY_NAME(user32, SetWindowPos);
    return bound(real(window), real(insertAfter), x, y, cx, cy, flags);
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
    static const auto bound = BIND_BY_NAME(user32, SetWindowLongA);
    return bound(real(window), index, value);
}

BOOL SetLayeredWindowAttributes(HWND window, COLORREF colourKey, BYTE alpha, DWORD flags) {
    static const auto bound = BIND_BY_NAME(user32, SetLayeredWindowAttributes);
    return bound(real(window), colourKey, alpha, flags);
}

BOOL ShowWindow(HWND window, int command) {
    static const auto bound = BIND_BY_NAME(user32, ShowWindow);
    return bound(real(window), command);
}

BOOL UpdateWindow(HWND window) {
    static const auto bound = BIND_BY_NAME(user32, UpdateWindow);
    return bound(real(window));
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const auto bound = BIND_BY_NAME(user32, DefWindowProcA);
    return bound(real(window), message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const auto bound = BIND_BY_NAME(user32, PostMessageA);
    return bound(real(window), message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    static const auto bound = BIND_BY_NAME(user32, PostQuitMessage);
    bound(exitCode);
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    static const auto bound = BIND_BY_NAME(user32, GetMessageA);
    return bound(reinterpret_cast<::MSG*>(msg), real(window), filterMin, filterMax);
}

BOOL TranslateMessage(const MSG* msg) {
    static const auto bound = BIND_BY_NAME(user32, TranslateMessage);
    return bound(reinterpret_cast<const ::MSG*>(msg));
}

LRESULT DispatchMessageA(const MSG* msg) {
    static const auto bound = BIND_BY_NAME(user32, DispatchMessageA);
    return bound(reinterpret_cast<const ::MSG*>(msg));
}

int GetSystemMetrics(int index) {
    static const auto bound = BIND_BY_NAME(user32, GetSystemMetrics);
    return bound(index);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const auto bound = BIND_BY_NAME(user32, SendMessageA);
    return bound(real(window), message, wParam, lParam);
}

BOOL EnableWindow(HWND window, BOOL enable) {
    static const auto bound = BIND_BY_NAME(user32, EnableWindow);
    return bound(real(window), enable);
}

BOOL DestroyWindow(HWND window) {
    static const auto bound = BIND_BY_NAME(user32, DestroyWindow);
    return bound(real(window));
}

BOOL IsChild(HWND parent, HWND window) {
    static const auto bound = BIND_BY_NAME(user32, IsChild);
    return bound(real(parent), real(window));
}

int16_t GetKeyState(int virtualKey) {
    static const auto bound = BIND_BY_NAME(user32, GetKeyState);
    return bound(virtualKey);
}

HCURSOR LoadCursorA(HINSTANCE instance, uintptr_t resourceId) {
    static const auto bound = BIND_BY_NAME(user32, LoadCursorA);
    // A resource number travels in the name pointer, as MAKEINTRESOURCE does.
    return bound(static_cast<::HINSTANCE>(instance), reinterpret_cast<LPCSTR>(resourceId));
}

} // namespace win
