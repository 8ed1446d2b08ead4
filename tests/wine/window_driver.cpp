// Test driver run under Wine beside the program: finds windows by title, reads their state and posts
// clicks, keys and closes to them, so shell scripts can drive the real executable. Posting (not sending)
// keeps the driver from blocking when a click handler runs a message loop of its own.
//
//   window_driver wait TITLE [TIMEOUT_MS]          prints the window handle once a top-level window exists
//   window_driver gone TITLE [TIMEOUT_MS]          succeeds once no such window exists
//   window_driver rect TITLE                       prints "left top right bottom"
//   window_driver exstyle TITLE                    prints the extended style in hex
//   window_driver visible TITLE                    prints "visible=V": 1 when the window is shown
//   window_driver state TITLE CAPTION              prints "enabled=E checked=C" of a control
//   window_driver place TITLE CAPTION              prints "x y width height" of a control in its parent's
//                                                  client area
//   window_driver click TITLE CAPTION              clicks a control (button or radio box)
//   window_driver move TITLE X Y                   moves the window; its size and z-order stay (the move is
//                                                  sent, so it has happened when this returns)
//   window_driver close TITLE                      asks the window to close
//   window_driver key TITLE VK                     posts a key press to the window
//   window_driver ok TITLE                         presses OK in a message box
//   window_driver flush TITLE [TIMEOUT_MS]         returns once the window's thread has handled every message
//                                                  posted to it before
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND findTopLevel(const char* title) {
    return FindWindowExA(nullptr, nullptr, nullptr, title);
}

HWND waitTopLevel(const char* title, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND w = findTopLevel(title)) return w;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(50);
    }
}

struct ControlSearch {
    const char* caption;
    HWND found;
};

BOOL CALLBACK matchCaption(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ControlSearch*>(param);
    char text[256] = {};
    GetWindowTextA(child, text, sizeof text);
    if (std::strcmp(text, search->caption) == 0) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

// Controls may sit inside a group box, so every descendant is searched.
HWND findControl(HWND parent, const char* caption) {
    ControlSearch search{caption, nullptr};
    EnumChildWindows(parent, matchCaption, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int fail(const char* what, const char* name) {
    std::fprintf(stderr, "window_driver: %s: %s\n", what, name);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return fail("usage", "see the header of window_driver.cpp");
    const char* command = argv[1];
    const char* title = argv[2];
    const DWORD timeout = argc > 3 ? static_cast<DWORD>(std::atoi(argv[3])) : 10000;

    if (std::strcmp(command, "wait") == 0) {
        HWND w = waitTopLevel(title, timeout);
        if (w == nullptr) return fail("no window", title);
        std::printf("%p\n", static_cast<void*>(w));
        return 0;
    }
    if (std::strcmp(command, "gone") == 0) {
        const DWORD start = GetTickCount();
        while (findTopLevel(title) != nullptr) {
            if (GetTickCount() - start > timeout) return fail("window still there", title);
            Sleep(50);
        }
        return 0;
    }

    HWND window = waitTopLevel(title, 5000);
    if (window == nullptr) return fail("no window", title);

    if (std::strcmp(command, "rect") == 0) {
        RECT r{};
        if (!GetWindowRect(window, &r)) return fail("no rectangle", title);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (std::strcmp(command, "exstyle") == 0) {
        std::printf("%08lX\n", static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)));
        return 0;
    }
    if (std::strcmp(command, "visible") == 0) {
        std::printf("visible=%d\n", IsWindowVisible(window) ? 1 : 0);
        return 0;
    }
    if (std::strcmp(command, "flush") == 0) {
        // One thread's posted messages are handled in the order they were posted: a child button's pushed
        // look, asked for by a posted message, shows once everything posted before it has been handled.
        HWND button = FindWindowExA(window, nullptr, "Button", nullptr);
        if (button == nullptr) return fail("no button in", title);
        if (!PostMessageA(button, BM_SETSTATE, TRUE, 0)) return fail("cannot post to", title);
        const DWORD start = GetTickCount();
        while ((SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) == 0) {
            if (!IsWindow(button)) return fail("window went away", title);
            if (GetTickCount() - start > timeout) return fail("messages not handled", title);
            Sleep(20);
        }
        SendMessageA(button, BM_SETSTATE, FALSE, 0);
        return 0;
    }
    if (std::strcmp(command, "move") == 0 && argc > 4) {
        const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
        return SetWindowPos(window, nullptr, std::atoi(argv[3]), std::atoi(argv[4]), 0, 0, flags) ? 0 : 1;
    }
    if (std::strcmp(command, "close") == 0) return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (std::strcmp(command, "ok") == 0) return PostMessageA(window, WM_COMMAND, IDOK, 0) ? 0 : 1;
    if (std::strcmp(command, "key") == 0 && argc > 3) {
        const WPARAM vk = static_cast<WPARAM>(std::strtoul(argv[3], nullptr, 0));
        return PostMessageA(window, WM_KEYDOWN, vk, 1) ? 0 : 1;
    }
    if ((std::strcmp(command, "state") == 0 || std::strcmp(command, "click") == 0 ||
         std::strcmp(command, "place") == 0) &&
        argc > 3) {
        HWND control = findControl(window, argv[3]);
        if (control == nullptr) return fail("no control", argv[3]);
        if (command[0] == 'c') return PostMessageA(control, BM_CLICK, 0, 0) ? 0 : 1;
        if (command[0] == 'p') {
            RECT r{};
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
            std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            return 0;
        }
        std::printf("enabled=%d checked=%d\n", IsWindowEnabled(control) ? 1 : 0,
                    SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    return fail("unknown command", command);
}
