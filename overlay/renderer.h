// The Direct3D 9 device of the overlay window, its drawing resources, and the render thread that runs one
// refresh per frame. Everything here lives until the process ends.
//
// A device can be lost (the secure desktop, a display mode change). The render thread notices it at
// Present and then keeps off the device; the UI thread, which created the device and pumps its window's
// messages, is the one allowed to reset it, and does so when the render thread asks by a posted message.
//
// The render thread never spins: a turn that cannot present (a lost device, a hidden or closed overlay, a
// Present that failed) still refreshes, without drawing, so the program ends with the game and the lines are
// current when they show again, and then waits about a frame.
#pragma once

#include <atomic>

#include "overlay/follow_player.h"
#include "overlay/frame_routine.h"
#include "overlay/game_place.h"
#include "platform/windows_api.h"

// The renderer's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset makes a fresh one in its place (the flag that both
// threads see cannot be assigned). Each name below is one of its fields.
struct RendererState {
    win::IDirect3D9* direct3d = nullptr;
    win::IDirect3DDevice9* overlayDevice = nullptr;
    win::ID3DXFont* overlayFont = nullptr;
    win::ID3DXLine* overlayLine = nullptr;
    win::ID3DXSprite* overlaySprite = nullptr;
    win::IDirect3DTexture9* whitePanelTexture = nullptr;
    win::IDirect3DTexture9* darkPanelTexture = nullptr;
    // The device's window, and the present parameters it was created with: a reset needs both again.
    win::HWND deviceWindow = nullptr;
    win::D3DPRESENT_PARAMETERS devicePresentParameters{};
    // Set by the render thread when Present reports the device lost, cleared by the UI thread once the
    // device works again. While it is set, only the UI thread touches the device.
    std::atomic<bool> deviceLost{false};
    // Set by the UI thread when the overlay window is destroyed (the player closed it): from then on the
    // render thread presents no more.
    std::atomic<bool> overlayClosed{false};
    // What creating the device last answered: D3DERR_NOTAVAILABLE without a Direct3D 9 runtime.
    win::HRESULT deviceCreation = win::D3D_OK;
};
extern RendererState rendererState;
extern win::IDirect3D9*& direct3d;
extern win::IDirect3DDevice9*& overlayDevice;
extern win::ID3DXFont*& overlayFont;
extern win::ID3DXLine*& overlayLine;
extern win::ID3DXSprite*& overlaySprite;
extern win::IDirect3DTexture9*& whitePanelTexture;
extern win::IDirect3DTexture9*& darkPanelTexture;
extern win::HWND& deviceWindow;
extern win::D3DPRESENT_PARAMETERS& devicePresentParameters;
extern std::atomic<bool>& deviceLost;
extern std::atomic<bool>& overlayClosed;

// Posted to the device's window by the render thread: the device is lost, repair it on the UI thread.
inline constexpr win::UINT WM_REPAIR_DEVICE = win::WM_APP + 1;
// A turn of the render thread that cannot present (the device lost, the overlay hidden or closed, a Present
// that failed) lasts about one frame of a 60 Hz display.
inline constexpr win::DWORD LOST_TURN_MS = 16;
// While lost, the render thread asks again every this many turns (about a quarter of a second).
inline constexpr unsigned REPAIR_REQUEST_TURNS = 16;
// After a Present that failed otherwise than with a lost device, the render thread presents again only
// after this many turns (about a quarter of a second); those between refresh without drawing.
inline constexpr unsigned PRESENT_RETRY_TURNS = 16;

// Null when there is no Direct3D 9 runtime or the device cannot be created.
win::IDirect3DDevice9* createDevice(win::HWND window, int32_t width, int32_t height);

// Creates the device and resources, then starts the render thread; null (and no thread) without a device.
win::IDirect3DDevice9* startRenderer(win::HWND window, int32_t width, int32_t height,
                                     FrameRoutine frameRoutine);

// The render thread's start routine; its parameter is the frame routine. Never returns while one is given.
win::DWORD WINAPI_CALL renderLoop(void* frameRoutine);

// What the render thread carries from one turn of its loop to the next.
struct RenderTurns {
    bool lost = false;      // Present reported the device lost and the UI thread has not yet repaired it
    unsigned lostTurns = 0; // turns since then
    // Turns still to pass without a Present after one that failed otherwise than with a lost device.
    unsigned presentHeldOff = 0;
    OverlayPresence presence; // whether the overlay shows, as the player moves between programs
    GamePlaceTurns place;     // where the overlay lies, as the game's window moves and changes size
};

// One turn of the render loop: the overlay follows the player, then a frame; or a refresh that draws
// nothing, then a pause of about a frame, while the device is lost, the overlay is hidden or closed, or
// Present has just failed.
void renderTurn(FrameRoutine frameRoutine, RenderTurns& turns);

// One frame: clear to transparent black, open the scene, refresh, close and present it. Present's result.
win::HRESULT renderFrame(FrameRoutine frameRoutine);

// The render states the lines are drawn with; a reset puts them back to their defaults.
void setRenderStates();

// The panel's font, made for `dpi` in place of the one before (released), with the layout for that DPI.
void makePanelFont(win::UINT dpi);

// On the UI thread, while the render thread keeps off the device: every D3DX object lets go of its device
// resources, the device is reset with devicePresentParameters, and the objects make theirs anew. Reset's
// result.
win::HRESULT resetDeviceWithResources();

// On the UI thread, for WM_REPAIR_DEVICE: resets the device when it can be reset, and clears deviceLost
// once it works again. Otherwise leaves it lost, for the render thread to ask again.
void repairLostDevice();

// Posted to the device's window by the render thread when Present reports the driver's internal error: the
// device is unusable; make a new one on the UI thread.
inline constexpr win::UINT WM_RENEW_DEVICE = win::WM_APP + 0x21;

// On the UI thread, for WM_RENEW_DEVICE and after a Reset that met the driver's internal error: releases the
// device and its D3DX objects, and makes them anew for the same window and present parameters; clears
// deviceLost once they work. When no new device can be made, tells the player once, and leaves the render
// thread refreshing without drawing.
void renewDevice();
