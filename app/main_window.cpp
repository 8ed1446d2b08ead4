// The main window and its controls, built through the same boundary as everything else.
#include "app/main_window.h"

#include <initializer_list>

#include "app/attach.h"
#include "overlay/overlay_window.h"
#include "overlay/unseen_lines.h"
#include "platform/display_scaling.h"
#include "platform/wide_text.h"

MainWindowState mainWindowState;
win::HWND& mainWindow = mainWindowState.mainWindow;

namespace {

// 96-DPI figures. The client area is the one the given 141 x 253 window has inside the classic frame (a
// 3-pixel fixed frame and a 19-pixel caption); the window takes whatever frame Windows draws around it, so
// that a thicker caption makes it taller instead of cutting its controls.
constexpr int clientWidth = 135;
constexpr int clientHeight = 228;
constexpr int mainWidth = 141;
constexpr int mainHeight = 253;
constexpr win::DWORD mainStyle = win::WS_CAPTION | win::WS_SYSMENU; // fixed border, no minimise or maximise
constexpr win::DWORD childStyle = win::WS_CHILD | win::WS_VISIBLE;
constexpr int IDC_ARROW = 32512;

enum ControlIndex { GroupBox, MaxHealthRadio, LowHealthRadio, NoTalentRadio, AttachButton };

struct ControlLayout {
    const char* caption;
    bool inGroup; // a child of the group box, else of the main window
    win::DWORD style;
    int x, y, width, height; // at 96 DPI, in the parent's client area
    win::UINT id;
};

// One group of automatic radio boxes: the first starts the group, so exactly one is checked.
constexpr win::DWORD radio = win::BS_AUTORADIOBUTTON | win::WS_TABSTOP;
constexpr ControlLayout controlLayouts[MAIN_WINDOW_CONTROLS] = {
    {"天赋选择", false, win::BS_GROUPBOX, 0, 0, 136, 88, 0},
    {"砍倒", true, radio | win::WS_GROUP, 8, 12, 96, 24, 1},
    {"致命一击", true, radio, 8, 32, 72, 32, 2},
    {"没带以上天赋", true, radio, 8, 64, 112, 16, 3},
    {"初始化", false, win::BS_PUSHBUTTON | win::BS_CENTER | win::BS_VCENTER | win::WS_TABSTOP | win::WS_GROUP,
     0, 176, 136, 48, ATTACH_BUTTON_ID},
};

win::HWND createControl(const ControlLayout& c, win::UINT dpi) {
    const win::HWND parent = c.inGroup ? mainWindowState.controls[GroupBox] : mainWindow;
    return win::CreateWindowExW(0, WideText("Button"), WideText(c.caption), childStyle | c.style,
                                scaledForDpi(c.x, dpi), scaledForDpi(c.y, dpi), scaledForDpi(c.width, dpi),
                                scaledForDpi(c.height, dpi), parent,
                                reinterpret_cast<win::HMENU>(uintptr_t{c.id}), nullptr, nullptr);
}

// Every control takes the font made for `dpi`; the one it had before is deleted only then, when no control
// draws with it any more.
void useControlFont(win::UINT dpi) {
    const win::HFONT previous = mainWindowState.controlFont;
    mainWindowState.controlFont = createMessageFont(dpi);
    for (win::HWND control : mainWindowState.controls)
        win::SendMessageW(control, win::WM_SETFONT,
                          reinterpret_cast<win::WPARAM>(mainWindowState.controlFont), win::TRUE);
    if (previous != nullptr) win::DeleteObject(previous);
}

win::SIZE clientAt(win::UINT dpi) {
    return win::SIZE{scaledForDpi(clientWidth, dpi), scaledForDpi(clientHeight, dpi)};
}

// The given outer size, scaled, stands in only where Windows reports no frame at all.
win::SIZE fallbackSizeAt(win::UINT dpi) {
    return win::SIZE{scaledForDpi(mainWidth, dpi), scaledForDpi(mainHeight, dpi)};
}

// The window's outer size at `dpi`, its frame drawn for that DPI (per-monitor v2).
win::SIZE mainWindowSize(win::UINT dpi) {
    return outerSizeForClient(clientAt(dpi), mainStyle, 0, dpi, fallbackSizeAt(dpi));
}

win::HICON programIcon(int widthMetric, int heightMetric, win::UINT dpi) {
    return win::LoadImageW(win::GetModuleHandleW(nullptr), PROGRAM_ICON_ID, win::IMAGE_ICON,
                           systemMetricForDpi(widthMetric, dpi), systemMetricForDpi(heightMetric, dpi), 0);
}

// The title bar's and Alt+Tab's icons made for `dpi`, where the class's were made for the primary monitor.
// An icon set here before is destroyed once the window shows its successor; the class's stay with the
// class. Where no icon can be made, the window keeps the one it shows.
void useIconsFor(win::HWND window, win::UINT dpi) {
    struct Kind {
        win::WPARAM which;
        int widthMetric, heightMetric;
        win::HICON& held;
    } kinds[] = {{win::ICON_BIG, win::SM_CXICON, win::SM_CYICON, mainWindowState.bigIcon},
                 {win::ICON_SMALL, win::SM_CXSMICON, win::SM_CYSMICON, mainWindowState.smallIcon}};
    for (Kind& k : kinds) {
        const win::HICON icon = programIcon(k.widthMetric, k.heightMetric, dpi);
        if (icon == nullptr) continue;
        win::SendMessageW(window, win::WM_SETICON, k.which, reinterpret_cast<win::LPARAM>(icon));
        if (k.held != nullptr) win::DestroyIcon(k.held);
        k.held = icon;
    }
}

// Windows suggests the window's new place for the monitor it moved to. Under per-monitor v2 it asked for the
// size first (WM_GETDPISCALEDSIZE), and the suggestion has it. Under v1 it asks nothing and suggests the old
// outer size scaled whole, while the frame stays as it is drawn for the system DPI: the window takes the
// place and its own size. The controls, their font and the icons follow.
void onDpiChanged(win::HWND window, win::UINT dpi, const win::RECT& suggested) {
    win::SIZE size{suggested.right - suggested.left, suggested.bottom - suggested.top};
    if (mainWindowState.sizeAskedForDpi != dpi)
        size = outerSizeForClientAtSystemDpi(clientAt(dpi), mainStyle, 0, fallbackSizeAt(dpi));
    mainWindowState.sizeAskedForDpi = 0;
    win::SetWindowPos(window, nullptr, suggested.left, suggested.top, size.cx, size.cy,
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    for (int i = 0; i < MAIN_WINDOW_CONTROLS; ++i) {
        const ControlLayout& c = controlLayouts[i];
        win::SetWindowPos(mainWindowState.controls[i], nullptr, scaledForDpi(c.x, dpi),
                          scaledForDpi(c.y, dpi), scaledForDpi(c.width, dpi), scaledForDpi(c.height, dpi),
                          win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
    useControlFont(dpi);
    useIconsFor(window, dpi);
}

bool keyDown(int virtualKey) {
    return win::GetKeyState(virtualKey) < 0;
}

bool isEscapeAlone(const win::MSG& msg) {
    return msg.message == win::WM_KEYDOWN && msg.wParam == win::VK_ESCAPE && !keyDown(win::VK_CONTROL) &&
           !keyDown(win::VK_SHIFT) && !keyDown(win::VK_MENU);
}

} // namespace

win::HWND createMainWindow() {
    // The button classes as the manifest's Common Controls 6 draw them.
    const win::INITCOMMONCONTROLSEX classes{sizeof(win::INITCOMMONCONTROLSEX), win::ICC_STANDARD_CLASSES};
    win::InitCommonControlsEx(&classes);

    // The window opens on the primary monitor, so it is laid out for that monitor's DPI.
    const win::UINT dpi = primaryMonitorDpi();
    const WideText className(MAIN_WINDOW_CLASS);
    win::WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hIcon = programIcon(win::SM_CXICON, win::SM_CYICON, dpi);
    windowClass.hCursor = win::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<win::HBRUSH>(intptr_t{win::COLOR_BTNFACE + 1});
    windowClass.lpszClassName = className;
    windowClass.hIconSm = programIcon(win::SM_CXSMICON, win::SM_CYSMICON, dpi);
    win::RegisterClassExW(&windowClass);

    const win::SIZE size = mainWindowSize(dpi);
    // The primary screen's size depends on no DPI: a per-monitor aware program reads it in real pixels.
    const int left = (win::GetSystemMetrics(win::SM_CXSCREEN) - size.cx) / 2;
    const int top = (win::GetSystemMetrics(win::SM_CYSCREEN) - size.cy) / 2;
    mainWindow = win::CreateWindowExW(0, className, WideText(MAIN_WINDOW_TITLE), mainStyle, left, top,
                                      size.cx, size.cy, nullptr, nullptr, nullptr, nullptr);
    unseenLines.adviceOwner = mainWindow; // owns every box that tells why the lines cannot show

    for (int i = 0; i < MAIN_WINDOW_CONTROLS; ++i)
        mainWindowState.controls[i] = createControl(controlLayouts[i], dpi);
    useControlFont(dpi);
    talentRadios.maxHealthBonus = mainWindowState.controls[MaxHealthRadio];
    talentRadios.lowHealthBonus = mainWindowState.controls[LowHealthRadio];
    talentRadios.noTalent = mainWindowState.controls[NoTalentRadio];
    win::SendMessageW(talentRadios.maxHealthBonus, win::BM_SETCHECK, win::BST_CHECKED, 0);

    win::ShowWindow(mainWindow, win::SW_SHOWNORMAL);
    win::UpdateWindow(mainWindow);
    return mainWindow;
}

win::LRESULT WINAPI_CALL mainWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                        win::LPARAM lParam) {
    if (message == win::WM_COMMAND && (wParam & 0xFFFF) == ATTACH_BUTTON_ID &&
        ((wParam >> 16) & 0xFFFF) == win::BN_CLICKED) {
        attachToGame();
        return 0;
    }
    if (message == win::WM_GETDPISCALEDSIZE && window == mainWindow && lParam != 0) {
        const auto dpi = static_cast<win::UINT>(wParam);
        *reinterpret_cast<win::SIZE*>(lParam) = mainWindowSize(dpi);
        mainWindowState.sizeAskedForDpi = dpi;
        return win::TRUE;
    }
    if (message == win::WM_DPICHANGED && window == mainWindow && lParam != 0) {
        onDpiChanged(window, static_cast<win::UINT>((wParam >> 16) & 0xFFFF),
                     *reinterpret_cast<const win::RECT*>(lParam));
        return 0;
    }
    if (message == win::WM_DESTROY && window == mainWindow) {
        // The controls go with the window and draw no more.
        if (mainWindowState.controlFont != nullptr) win::DeleteObject(mainWindowState.controlFont);
        mainWindowState.controlFont = nullptr;
        for (win::HICON* icon : {&mainWindowState.bigIcon, &mainWindowState.smallIcon}) {
            if (*icon != nullptr) win::DestroyIcon(*icon);
            *icon = nullptr;
        }
        onMainWindowDestroyed(); // ends the process
    }
    return win::DefWindowProcW(window, message, wParam, lParam);
}

void runMainLoop() {
    win::MSG msg{};
    while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (isEscapeAlone(msg) && (msg.hwnd == mainWindow || win::IsChild(mainWindow, msg.hwnd))) {
            win::DestroyWindow(mainWindow);
            continue;
        }
        win::TranslateMessage(&msg);
        win::DispatchMessageW(&msg);
    }
}

int runProgram() {
    // Before anything is loaded: the libraries that bound ones load in turn come from the system folder too.
    win::SetDefaultDllDirectories(win::LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Without its window the program could be neither used nor closed, and would wait unseen for ever.
    if (createMainWindow() == nullptr) return -1;
    runMainLoop();
    return 0;
}
