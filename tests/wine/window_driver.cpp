// Test driver run under Wine beside the program: finds windows by title, reads their state and posts
// clicks, keys and closes to them, so shell scripts can drive the real executable. Posting (not sending)
// keeps the driver from blocking when a click handler runs a message loop of its own. Titles and captions
// travel in UTF-16 both ways (wide arguments, wide functions, UTF-8 output), so windows are found by their
// real texts whatever the system's code page.
//
//   window_driver wait TITLE [TIMEOUT_MS]          prints the window handle once a top-level window exists
//   window_driver gone TITLE [TIMEOUT_MS]          succeeds once no such window exists
//   window_driver rect TITLE                       prints "left top right bottom"
//   window_driver placement TITLE                  prints "show=S normal=L T R B" (GetWindowPlacement)
//   window_driver exstyle TITLE                    prints the extended style in hex
//   window_driver visible TITLE                    prints "visible=V": 1 when the window is shown
//   window_driver shown TITLE                      prints "iconic=I zoomed=Z": 1 when the window is
//                                                  minimised, or maximised
//   window_driver state TITLE CAPTION              prints "enabled=E checked=C" of a control
//   window_driver place TITLE CAPTION              prints "x y width height" of a control in its parent's
//                                                  client area
//   window_driver click TITLE CAPTION              clicks a control (button or radio box)
//   window_driver move TITLE X Y                   moves the window; its size and z-order stay (the move is
//                                                  sent, so it has happened when this returns)
//   window_driver size TITLE W H                   gives the window an outer size of W x H; its place and
//                                                  z-order stay (sent, as the move)
//   window_driver close TITLE                      asks the window to close
//   window_driver key TITLE VK                     posts a key press to the window
//   window_driver syscommand TITLE SC              posts WM_SYSCOMMAND with SC (e.g. 0xF020, Minimize) to
//                                                  the window, as the window menu or the system would
//   window_driver ok TITLE                         presses OK in a message box
//   window_driver flush TITLE [TIMEOUT_MS]         returns once the window's thread has handled every message
//                                                  posted to it before
//   window_driver codepage -                       prints the system's code page for non-Unicode programs
//   window_driver captions TITLE                   prints the window's title, then each descendant's text,
//                                                  one a line, in UTF-8 (line breaks inside a text as \r
//                                                  and \n)
//   window_driver dpi TITLE                        prints the window's DPI (GetDpiForWindow)
//   window_driver client TITLE [CAPTION]           prints "width height left top" of the client area of the
//                                                  window, or of its control: its size, and its top-left
//                                                  corner on the screen
//   window_driver fit TITLE CAPTION                measures the control's caption in the font the control
//                                                  draws with, inside the control's own process (the hook of
//                                                  window_probe.dll beside the driver), and prints
//                                                  "font=H text=WxH room=WxH ink=(L,T)-(R,B)": the font's
//                                                  lfHeight; the caption's extent; the room a caption has in
//                                                  the control at the control's DPI (a radio or check box's
//                                                  beside its mark, SM_CXMENUCHECK, and a gap of half an
//                                                  average character; a push button's inside two edges,
//                                                  SM_CXEDGE, on each side; a group box's between one
//                                                  average character of frame on each side); and where the
//                                                  caption's glyphs put pixels darker than mid-grey when
//                                                  drawn unclipped, relative to the text's top-left corner
//   window_driver modules TITLE                    prints the full path of every module loaded in the
//                                                  window's process, one a line (a Toolhelp snapshot)
//   window_driver front -                          prints the foreground window's title in UTF-8 ("none"
//                                                  when there is none)
//   window_driver activate TITLE                   brings the window to the foreground, as a click on it or
//                                                  Alt+Tab would (SetForegroundWindow)
//   window_driver topmost TITLE                    makes the window top-most without activating it, as a
//                                                  game in borderless mode does to itself
//   window_driver above TITLE OTHER                prints "above=A": 1 when the window lies above the
//                                                  window OTHER in the z-order
//   window_driver other TITLE [TIMEOUT_MS]         another program: shows a window of its own with that
//                                                  title, which comes to the foreground, and keeps it until
//                                                  it is closed or the time (60 s unless given) runs out
//
// The driver is per-monitor DPI aware, so every figure it prints is in real pixels.
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "window_probe.h"

namespace {

HWND findTopLevel(const wchar_t* title) {
    return FindWindowExW(nullptr, nullptr, nullptr, title);
}

HWND waitTopLevel(const wchar_t* title, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND w = findTopLevel(title)) return w;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(50);
    }
}

std::wstring textOf(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, static_cast<int>(sizeof text / sizeof text[0]));
    return text;
}

struct ControlSearch {
    const wchar_t* caption;
    HWND found;
};

BOOL CALLBACK matchCaption(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ControlSearch*>(param);
    if (textOf(child) == search->caption) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

// Controls may sit inside a group box, so every descendant is searched.
HWND findControl(HWND parent, const wchar_t* caption) {
    ControlSearch search{caption, nullptr};
    EnumChildWindows(parent, matchCaption, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void printUtf8(const std::wstring& text) {
    std::wstring line;
    for (wchar_t unit : text) {
        if (unit == L'\r')
            line += L"\\r";
        else if (unit == L'\n')
            line += L"\\n";
        else
            line += unit;
    }
    line += L'\n';
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), bytes.data(), size, nullptr,
                        nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

BOOL CALLBACK printCaption(HWND child, LPARAM) {
    printUtf8(textOf(child));
    return TRUE;
}

int fail(const char* what, const wchar_t* name) {
    std::fprintf(stderr, "window_driver: %s: ", what);
    std::fflush(stderr);
    std::wstring text = name;
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
    std::fprintf(stderr, "%s\n", bytes.c_str());
    return 1;
}

bool is(const wchar_t* command, const wchar_t* name) {
    return std::wstring(command) == name;
}

// The probe library beside the driver: the hook runs in the control's thread, where its font is valid.
bool measureInOwnProcess(HWND control, DWORD timeoutMs, ProbeMeasure& measured) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring probePath(path, length);
    probePath.erase(probePath.find_last_of(L'\\') + 1);
    probePath += L"window_probe.dll";
    HMODULE probe = LoadLibraryW(probePath.c_str());
    if (probe == nullptr) return false;
    auto hook = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(probe, "probeHook")));
    HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProbeMeasure),
                                       probeMemoryName);
    auto* shared =
        memory != nullptr
            ? static_cast<ProbeMeasure*>(MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, sizeof(ProbeMeasure)))
            : nullptr;
    bool done = false;
    if (hook != nullptr && shared != nullptr) {
        *shared = ProbeMeasure{};
        const DWORD thread = GetWindowThreadProcessId(control, nullptr);
        if (HHOOK installed = SetWindowsHookExW(WH_CALLWNDPROC, hook, probe, thread)) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(control, RegisterWindowMessageW(probeMessageName), 0, 0, SMTO_ABORTIFHUNG,
                                timeoutMs, &ignored);
            UnhookWindowsHookEx(installed);
            done = InterlockedCompareExchange(&shared->done, 0, 0) == 1;
            if (done) measured = *shared;
        }
    }
    if (shared != nullptr) UnmapViewOfFile(shared);
    if (memory != nullptr) CloseHandle(memory);
    FreeLibrary(probe);
    return done;
}

// The room a caption has in a control, by the kind of button it is (see the header).
SIZE captionRoom(HWND control, const ProbeMeasure& measured) {
    RECT client{};
    GetClientRect(control, &client);
    const UINT dpi = GetDpiForWindow(control);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    switch (GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return {width - GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) - measured.averageCharWidth / 2, height};
    case BS_GROUPBOX:
        return {width - 2 * measured.averageCharWidth, height};
    default:
        return {width - 4 * GetSystemMetricsForDpi(SM_CXEDGE, dpi),
                height - 4 * GetSystemMetricsForDpi(SM_CYEDGE, dpi)};
    }
}

LRESULT CALLBACK otherProgramProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) DestroyWindow(window);
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window of this process, shown normally (and so activated), until it is closed or the time
// runs out.
int runOtherProgram(const wchar_t* title, DWORD timeoutMs) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = otherProgramProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = L"WindowDriverOtherProgram";
    if (!RegisterClassW(&windowClass)) return fail("cannot register a class for", title);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                                  200, 640, 480, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return fail("cannot make a window", title);
    SetForegroundWindow(window);
    SetTimer(window, 1, timeoutMs, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

int printModules(HWND window, const wchar_t* title) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE) return fail("no module snapshot of", title);
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module))
        printUtf8(module.szExePath);
    CloseHandle(snapshot);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return fail("usage", L"see the header of window_driver.cpp");
    // Wine makes every process per-monitor aware already (and then refuses this); Windows needs it.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const wchar_t* command = argv[1];
    const wchar_t* title = argv[2];
    const DWORD timeout = argc > 3 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) : 10000;

    if (is(command, L"codepage")) {
        std::printf("%u\n", GetACP());
        return 0;
    }
    if (is(command, L"wait")) {
        HWND w = waitTopLevel(title, timeout);
        if (w == nullptr) return fail("no window", title);
        std::printf("%p\n", static_cast<void*>(w));
        return 0;
    }
    if (is(command, L"front")) {
        HWND front = GetForegroundWindow();
        if (front == nullptr)
            printUtf8(L"none");
        else
            printUtf8(textOf(front));
        return 0;
    }
    if (is(command, L"other"))
        return runOtherProgram(title,
                               argc > 3 ? static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)) : 60000);
    if (is(command, L"gone")) {
        const DWORD start = GetTickCount();
        while (findTopLevel(title) != nullptr) {
            if (GetTickCount() - start > timeout) return fail("window still there", title);
            Sleep(50);
        }
        return 0;
    }

    HWND window = waitTopLevel(title, 5000);
    if (window == nullptr) return fail("no window", title);

    if (is(command, L"rect")) {
        RECT r{};
        if (!GetWindowRect(window, &r)) return fail("no rectangle", title);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (is(command, L"placement")) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (!GetWindowPlacement(window, &placement)) return fail("no placement", title);
        const RECT& r = placement.rcNormalPosition;
        std::printf("show=%u normal=%ld %ld %ld %ld\n", placement.showCmd, r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (is(command, L"exstyle")) {
        std::printf("%08lX\n", static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)));
        return 0;
    }
    if (is(command, L"visible")) {
        std::printf("visible=%d\n", IsWindowVisible(window) ? 1 : 0);
        return 0;
    }
    if (is(command, L"shown")) {
        std::printf("iconic=%d zoomed=%d\n", IsIconic(window) ? 1 : 0, IsZoomed(window) ? 1 : 0);
        return 0;
    }
    if (is(command, L"captions")) {
        printUtf8(textOf(window));
        EnumChildWindows(window, printCaption, 0);
        return 0;
    }
    if (is(command, L"dpi")) {
        std::printf("%u\n", GetDpiForWindow(window));
        return 0;
    }
    if (is(command, L"modules")) return printModules(window, title);
    if (is(command, L"flush")) {
        // One thread's posted messages are handled in the order they were posted: a child button's pushed
        // look, asked for by a posted message, shows once everything posted before it has been handled.
        HWND button = FindWindowExW(window, nullptr, L"Button", nullptr);
        if (button == nullptr) return fail("no button in", title);
        if (!PostMessageW(button, BM_SETSTATE, TRUE, 0)) return fail("cannot post to", title);
        const DWORD start = GetTickCount();
        while ((SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED) == 0) {
            if (!IsWindow(button)) return fail("window went away", title);
            if (GetTickCount() - start > timeout) return fail("messages not handled", title);
            Sleep(20);
        }
        SendMessageW(button, BM_SETSTATE, FALSE, 0);
        return 0;
    }
    if (is(command, L"move") && argc > 4) {
        const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
        return SetWindowPos(window, nullptr, _wtoi(argv[3]), _wtoi(argv[4]), 0, 0, flags) ? 0 : 1;
    }
    if (is(command, L"size") && argc > 4) {
        const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
        return SetWindowPos(window, nullptr, 0, 0, _wtoi(argv[3]), _wtoi(argv[4]), flags) ? 0 : 1;
    }
    if (is(command, L"activate")) return SetForegroundWindow(window) ? 0 : 1;
    if (is(command, L"topmost")) {
        const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
        return SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags) ? 0 : 1;
    }
    if (is(command, L"above") && argc > 3) {
        HWND below = waitTopLevel(argv[3], 5000);
        if (below == nullptr) return fail("no window", argv[3]);
        int above = 0;
        for (HWND next = GetWindow(window, GW_HWNDNEXT); next != nullptr; next = GetWindow(next, GW_HWNDNEXT))
            if (next == below) above = 1;
        std::printf("above=%d\n", above);
        return 0;
    }
    if (is(command, L"close")) return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    if (is(command, L"ok")) return PostMessageW(window, WM_COMMAND, IDOK, 0) ? 0 : 1;
    if (is(command, L"syscommand") && argc > 3) {
        const WPARAM sc = static_cast<WPARAM>(std::wcstoul(argv[3], nullptr, 0));
        return PostMessageW(window, WM_SYSCOMMAND, sc, 0) ? 0 : 1;
    }
    if (is(command, L"key") && argc > 3) {
        const WPARAM vk = static_cast<WPARAM>(std::wcstoul(argv[3], nullptr, 0));
        return PostMessageW(window, WM_KEYDOWN, vk, 1) ? 0 : 1;
    }
    if (is(command, L"client")) {
        HWND control = argc > 3 ? findControl(window, argv[3]) : window;
        if (control == nullptr) return fail("no control", argv[3]);
        RECT r{};
        GetClientRect(control, &r);
        POINT origin{};
        ClientToScreen(control, &origin);
        std::printf("%ld %ld %ld %ld\n", r.right - r.left, r.bottom - r.top, origin.x, origin.y);
        return 0;
    }
    if ((is(command, L"state") || is(command, L"click") || is(command, L"place") || is(command, L"fit")) &&
        argc > 3) {
        HWND control = findControl(window, argv[3]);
        if (control == nullptr) return fail("no control", argv[3]);
        if (is(command, L"fit")) {
            ProbeMeasure measured{};
            if (!measureInOwnProcess(control, 30000, measured)) return fail("not measured", argv[3]);
            const SIZE room = captionRoom(control, measured);
            const RECT& ink = measured.ink;
            std::printf("font=%ld text=%ldx%ld room=%ldx%ld ink=(%ld,%ld)-(%ld,%ld)\n", measured.fontHeight,
                        measured.textWidth, measured.textHeight, room.cx, room.cy, ink.left, ink.top,
                        ink.right, ink.bottom);
            return 0;
        }
        if (is(command, L"click")) return PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
        if (is(command, L"place")) {
            RECT r{};
            GetWindowRect(control, &r);
            MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
            std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
            return 0;
        }
        std::printf("enabled=%d checked=%d\n", IsWindowEnabled(control) ? 1 : 0,
                    SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
        return 0;
    }
    return fail("unknown command", command);
}
