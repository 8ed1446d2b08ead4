// The render thread: one refresh per frame on the overlay's device, following the game and the player.
// Everything here lives until the process ends.
//
// The render thread never spins: a turn that cannot present (the device with the UI thread, the overlay
// hidden or closed, a Present that failed) still refreshes, without drawing, so the program ends with the
// game and the lines are current when they show again, and then waits about a frame.
#pragma once

#include "overlay/follow_player.h"
#include "overlay/frame_routine.h"
#include "overlay/game_place.h"
#include "platform/windows_api.h"

// Creates the device and its resources, the font for the DPI the attach found at the overlay's place, then
// starts the render thread; null (and no thread) without a device.
win::IDirect3DDevice9* startRenderer(win::HWND window, int32_t width, int32_t height,
                                     FrameRoutine frameRoutine);

// The render thread's start routine; its parameter is the frame routine. Never returns while one is given.
win::DWORD WINAPI_CALL renderLoop(void* frameRoutine);

// What the render thread carries from one turn of its loop to the next.
struct RenderTurns {
    // Whether it had the device at the end of the last turn: false from its request until the turn that
    // finds the device given back, which sets the render states again.
    bool hadDevice = true;
    unsigned waitingTurns = 0; // turns since the request
    bool askOwed = false;      // the request's last post was refused: posted again next turn
    // Turns still to pass without a Present after one that failed otherwise than with a lost device.
    unsigned presentHeldOff = 0;
    OverlayPresence presence; // whether the overlay shows, as the player moves between programs
    GamePlaceTurns place;     // where the overlay lies, as the game's window moves and changes size
};

// One turn of the render loop: the overlay follows the game and the player, then a frame; or a refresh
// that draws nothing, then a pause of about a frame, while the UI thread has the device, the overlay is
// hidden or closed, or Present has just failed.
void renderTurn(FrameRoutine frameRoutine, RenderTurns& turns);

// One frame: clear to transparent black, open the scene, refresh and draw, close and present it. Present's
// result.
win::HRESULT renderFrame(FrameRoutine frameRoutine);
