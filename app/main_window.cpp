// The main window and its controls, built through the same boundary as everything else.
#include "app/main_window.h"

#include "app/attach.h"
#include "overlay/overlay_window.h"
#include "platform/wide_text.h"

MainWindowState mainWindowState;
win::HWND& mainWindow = mainWindowState.mainWindow;

namespace {

constexpr int mainWidth = 141;
constexpr int mainHeight = 253;
constexpr win::DWORD mainStyle = win::WS_CAPTION | win::WS_SYSMENU; // fixed border, no minimise or maximise
constexpr win::DWORD childStyle = win::WS_CHILD | win::WS_VISIBLE;
constexpr int IDC_ARROW = 32512;

win::HWND addButton(win::HWND parent, const char* caption, win::DWORD style, int x, int y, int width,
                    int height, win::UINT id) {
    win::HWND control =
        win::CreateWindowExW(0, WideText("Button"), WideText(caption), childStyle | style, x, y, width,
                             height, parent, reinterpret_cast<win::HMENU>(uintptr_t{id}), nullptr, nullptr);
    win::SendMessageW(control, win::WM_SETFONT,
                      reinterpret_cast<win::WPARAM>(win::GetStockObject(win::DEFAULT_GUI_FONT)), win::TRUE);
    return control;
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
    const WideText className(MAIN_WINDOW_CLASS);
    win::WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hCursor = win::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<win::HBRUSH>(intptr_t{win::COLOR_BTNFACE + 1});
    windowClass.lpszClassName = className;
    win::RegisterClassExW(&windowClass);

    const int left = (win::GetSystemMetrics(win::SM_CXSCREEN) - mainWidth) / 2;
    const int top = (win::GetSystemMetrics(win::SM_CYSCREEN) - mainHeight) / 2;
    mainWindow = win::CreateWindowExW(0, className, WideText(MAIN_WINDOW_TITLE), mainStyle, left, top,
                                      mainWidth, mainHeight, nullptr, nullptr, nullptr, nullptr);

    win::HWND group = addButton(mainWindow, "天赋选择", win::BS_GROUPBOX, 0, 0, 136, 88, 0);
    // One group of automatic radio boxes: the first starts the group, so exactly one is checked.
    constexpr win::DWORD radio = win::BS_AUTORADIOBUTTON | win::WS_TABSTOP;
    talentRadios.maxHealthBonus = addButton(group, "砍倒", radio | win::WS_GROUP, 8, 12, 96, 24, 1);
    talentRadios.lowHealthBonus = addButton(group, "致命一击", radio, 8, 32, 72, 32, 2);
    talentRadios.noTalent = addButton(group, "没带以上天赋", radio, 8, 64, 112, 16, 3);
    win::SendMessageW(talentRadios.maxHealthBonus, win::BM_SETCHECK, win::BST_CHECKED, 0);
    addButton(mainWindow, "初始化",
              win::BS_PUSHBUTTON | win::BS_CENTER | win::BS_VCENTER | win::WS_TABSTOP | win::WS_GROUP, 0, 176,
              136, 48, ATTACH_BUTTON_ID);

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
    if (message == win::WM_DESTROY && window == mainWindow) onMainWindowDestroyed(); // ends the process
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
    // Without its window the program could be neither used nor closed, and would wait unseen for ever.
    if (createMainWindow() == nullptr) return -1;
    runMainLoop();
    return 0;
}
