// The render loop, and its start.
#include "overlay/renderer.h"

#include "overlay/device_handoff.h"
#include "overlay/overlay_device.h"
#include "overlay/text_panel.h"
#include "overlay/turn_pace.h"
#include "overlay/unseen_lines.h"

namespace {

// A turn that cannot present. The refresh still runs, so the program ends when the game goes away behind a
// locked screen or a hidden or closed overlay, and the lines are current the moment they show again; it
// draws nothing. The pause keeps the thread from spinning.
void pausedTurn(FrameRoutine frameRoutine) {
    frameRoutine();
    win::Sleep(LOST_TURN_MS);
}

void ask(RenderTurns& turns, DeviceRequest request, const OverlayPlace& place = {}) {
    turns.hadDevice = false;
    turns.waitingTurns = 0;
    turns.askOwed = !askForDeviceWork(request, place);
}

// While the UI thread has the device. A request the queue refused is posted again at once; one taken is
// repeated at the repair's pace, for work that waits for Windows.
void waitingTurn(FrameRoutine frameRoutine, RenderTurns& turns) {
    frameRoutine();
    ++turns.waitingTurns;
    if (turns.askOwed || turns.waitingTurns % REQUEST_AGAIN_TURNS == 0) turns.askOwed = !askAgain();
    watchLostTurn(turns.waitingTurns);
    win::Sleep(LOST_TURN_MS);
}

bool moveOverlay(const win::RECT& to) {
    const win::UINT onlyMove =
        win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_ASYNCWINDOWPOS;
    return win::SetWindowPos(deviceWindow, nullptr, to.left, to.top, 0, 0, onlyMove) != win::FALSE;
}

} // namespace

win::IDirect3DDevice9* startRenderer(win::HWND window, int32_t width, int32_t height,
                                     FrameRoutine frameRoutine) {
    if (createDevice(window, width, height) == nullptr) return nullptr;
    // The lines are made for the DPI the attach found at the overlay's top-left corner, where they are drawn.
    deviceHandoff.made = gamePlaceState.atAttach;
    createDrawingResources(deviceHandoff.made.dpi);
    // Started last: from here on the device is the render thread's until it asks.
    win::CreateThread(nullptr, 0, renderLoop, reinterpret_cast<void*>(frameRoutine), 0, nullptr);
    return overlayDevice;
}

win::HRESULT renderFrame(FrameRoutine frameRoutine) {
    win::IDirect3DDevice9_Clear(overlayDevice, 0, nullptr, win::D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    win::IDirect3DDevice9_BeginScene(overlayDevice);
    drawingFrame = true;
    frameRoutine();
    drawingFrame = false;
    win::IDirect3DDevice9_EndScene(overlayDevice);
    return win::IDirect3DDevice9_Present(overlayDevice, nullptr, nullptr, nullptr, nullptr);
}

void renderTurn(FrameRoutine frameRoutine, RenderTurns& turns) {
    const unsigned asked = deviceHandoff.asked.load(std::memory_order_acquire);
    // Closed by the player: no Present to a window that is gone (Windows fails it at once, every time).
    if (asked & OVERLAY_CLOSED) return pausedTurn(frameRoutine);
    // While the UI thread has the device, the overlay's place is its to make: looked at again once it is
    // given back.
    PlaceChange place;
    if (asked == 0) place = followGamePlace(turns.place);
    // Refused (the owner's queue full): asked again next turn, as the place is not recorded.
    if (place.kind == PlaceChange::Move && moveOverlay(place.to.rect)) turns.place.place = place.to;
    turns.presence.gameWindowFound = turns.place.gameWindowFound;
    const bool shown = followPlayer(deviceWindow, turns.presence);
    adviseWhenThePlayerLeft(deviceWindow, turns.presence.inFront);
    if (asked != 0) return waitingTurn(frameRoutine, turns);
    if (!turns.hadDevice) {
        turns.hadDevice = true;
        setRenderStates(); // a reset or a new device left them at their defaults
    }
    if (place.kind == PlaceChange::NewPlace) {
        turns.place.place = place.to;
        ask(turns, NEW_OVERLAY_PLACE, place.to);
        return pausedTurn(frameRoutine);
    }
    if (!shown) return pausedTurn(frameRoutine);
    if (turns.presentHeldOff > 0) {
        --turns.presentHeldOff;
        return pausedTurn(frameRoutine);
    }
    const win::HRESULT presented = renderFrame(frameRoutine);
    if (presented == win::D3DERR_DEVICELOST) {
        ask(turns, REPAIR_DEVICE);
    } else if (presented == win::D3DERR_DRIVERINTERNALERROR) {
        ask(turns, RENEW_DEVICE);
    } else if (presented < 0) {
        // Any other failure (a window gone, too little memory): tried again a little later, not at
        // once and not for ever.
        turns.presentHeldOff = PRESENT_RETRY_TURNS - 1;
        win::Sleep(LOST_TURN_MS);
    }
}

win::DWORD WINAPI_CALL renderLoop(void* parameter) {
    setRenderStates();
    const auto frameRoutine = reinterpret_cast<FrameRoutine>(parameter);
    if (frameRoutine == nullptr) return 0;
    RenderTurns turns;
    turns.presence.shown = !gamePlaceState.startsHidden;
    for (;;)
        renderTurn(frameRoutine, turns);
}
