// The layered, top-most, click-through window over the game, and the message loop that keeps the UI
// thread's windows working once attached.
#pragma once

#include <cstdint>

#include "overlay/frame_routine.h"
#include "platform/windows_api.h"

// The overlay window's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset assigns a fresh one. Each name below is one of its fields.
struct OverlayWindowState {
    int32_t overlayLeft = 0; // where the overlay is made, in screen coordinates
    int32_t overlayTop = 0;
    int32_t overlayWidth = 0;
    int32_t overlayHeight = 0;
    win::HWND overlayWindow = nullptr;
    win::MSG messageRecord{};
};
extern OverlayWindowState overlayWindowState;
extern int32_t& overlayLeft;
extern int32_t& overlayTop;
extern int32_t& overlayWidth;
extern int32_t& overlayHeight;
extern win::HWND& overlayWindow;
extern win::MSG& messageRecord;

inline constexpr const char* OVERLAY_CLASS_NAME = "VORUZA";

// The attached game's client area in screen coordinates into overlayLeft, overlayTop, overlayWidth and
// overlayHeight: for a borderless game at (0, 0) on the primary monitor, (0, 0) and the game's size. While
// the game is minimised, its restored window's rectangle, and the overlay is to be made hidden. False, and
// nothing measured, when the game is not minimised and its client area cannot be read or is empty.
bool measureGameWindow();

// Builds the overlay window at (overlayLeft, overlayTop) as measured, stores it through `window`, starts the
// renderer and returns its device. Shown unless the game was minimised when it was measured.
win::IDirect3DDevice9* createOverlay(int32_t width, int32_t height, FrameRoutine frameRoutine,
                                     win::HWND* window);

win::LRESULT WINAPI_CALL overlayWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam);

// Destroys an overlay that got no device, and so no render thread: the UI thread's loop goes on without it,
// and a later attach makes a new one.
void giveUpOverlay();

// Pumps every message of the calling thread until WM_QUIT, or until GetMessageW fails.
void runMessageLoop();
