// The program's only form: the talent group and the button "初始化", centred on the primary screen. Its
// pixel figures are 96-DPI figures, laid out for the DPI of the monitor that shows it.
#pragma once

#include "platform/windows_api.h"

inline constexpr const char* MAIN_WINDOW_CLASS = "TalentChoiceWindow";
inline constexpr const char* MAIN_WINDOW_TITLE = "By：Tarvo";
inline constexpr win::UINT ATTACH_BUTTON_ID = 1001;
// The executable's icon group.
inline constexpr uintptr_t PROGRAM_ICON_ID = 1;

// The controls in the order they are made: the group box, its three radio boxes, the button.
inline constexpr int MAIN_WINDOW_CONTROLS = 5;

// The main window's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset assigns a fresh one. Each name below is one of its fields.
struct MainWindowState {
    win::HWND mainWindow = nullptr;
    win::HWND controls[MAIN_WINDOW_CONTROLS] = {};
    // The font every control draws with, made for the window's DPI; the window owns it.
    win::HFONT controlFont = nullptr;
    // The icons set on the window for a DPI it moved to (null while it shows its class's); the window owns
    // them.
    win::HICON bigIcon = nullptr, smallIcon = nullptr;
    // The DPI Windows last asked the window's size for (WM_GETDPISCALEDSIZE, per-monitor v2 only); 0 when the
    // coming WM_DPICHANGED was not preceded by the question.
    win::UINT sizeAskedForDpi = 0;
};
extern MainWindowState mainWindowState;
extern win::HWND& mainWindow;

// Registers the class, creates the window and its controls, and shows it. Fills talentRadios.
win::HWND createMainWindow();

win::LRESULT WINAPI_CALL mainWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                        win::LPARAM lParam);

// The UI thread's ordinary loop before an attach: Esc alone in the main window or a control closes it.
void runMainLoop();

// Start-up: the main window, then the ordinary loop. Returns -1 at once when the main window cannot be made,
// 0 if the loop fails to get a message.
int runProgram();
