// The layered, top-most, click-through window over the game, and the message loop that keeps the UI
// thread's windows working once attached.
#pragma once

#include <cstdint>

#include "overlay/frame_routine.h"
#include "platform/windows_api.h"

// The overlay window's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset assigns a fresh one. Each name below is one of its fields.
struct OverlayWindowState {
    int32_t overlayWidth = 0;
    int32_t overlayHeight = 0;
    win::HWND overlayWindow = nullptr;
    win::MSG messageRecord{};
    win::MARGINS glassMargins{}; // as the overlay's frame was first extended
};
extern OverlayWindowState overlayWindowState;
extern int32_t& overlayWidth;
extern int32_t& overlayHeight;
extern win::HWND& overlayWindow;
extern win::MSG& messageRecord;

inline constexpr const char* OVERLAY_CLASS_NAME = "VORUZA";

// Outer size of the attached game window into overlayWidth / overlayHeight; 0 x 0 when it is not valid.
void measureGameWindow();

// Builds the overlay window at (0, 0), stores it through `window`, starts the renderer and returns its
// device.
win::IDirect3DDevice9* createOverlay(int32_t width, int32_t height, FrameRoutine frameRoutine,
                                     win::HWND* window);

win::LRESULT WINAPI_CALL overlayWindowProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                                           win::LPARAM lParam);

// Destroys an overlay that got no device, and so no render thread: the UI thread's loop goes on without it,
// and a later attach makes a new one.
void giveUpOverlay();

// Pumps every message of the calling thread until WM_QUIT, or until GetMessageW fails.
void runMessageLoop();
