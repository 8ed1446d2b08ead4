// Who may touch the overlay's device, and everything made for it (the D3DX objects, the textures, the present
// parameters, the panel's font and layout): one owner at a time, and this is the one place that says which.
//
// - The render thread has the device while nothing is asked of the UI thread: it draws and presents.
// - When it needs the UI thread's work (a lost device to repair, a new device after a driver's error, a new
//   size or DPI), it asks, and from that moment the UI thread has the device. Direct3D 9 wants that work on
//   the thread that made the device and pumps its window's messages, the UI thread.
// - Only the render thread asks, and only while it has the device; only the UI thread gives the device back,
//   once every request is done and the device works. A request Windows does not let it finish yet (a device
//   still lost, none to be made) stays asked, and the render thread asks again at its pace.
// - Once the overlay's window is gone, nobody draws: the UI thread says so, and the device is nobody's.
//
// The record is one atomic, read the same way by both threads, and one message for every kind of request. A
// message that finds nothing asked is an old one, and is dropped.
//
// Besides the device, the threads share only what one of them writes and the other reads, each through an
// atomic or before the render thread starts: the attachment and where the overlay was made (written at the
// attach), gamePlaceState.dpiChanged (set by the UI thread, taken by the render thread) and
// unseenLines.latestCooperativeLevel (written by the UI thread's repair, read by the render thread's watch).
#pragma once

#include <atomic>

#include "overlay/game_place.h"
#include "platform/windows_api.h"

// What the render thread asks, as bits of the record.
enum DeviceRequest : unsigned {
    REPAIR_DEVICE = 1,     // Present met a lost device: reset it once Windows allows
    RENEW_DEVICE = 2,      // Present met the driver's internal error: a new device
    NEW_OVERLAY_PLACE = 4, // the overlay's new place (its size: a reset) or DPI (a font): in `wanted`
    OVERLAY_CLOSED = 8,    // set by the UI thread: the overlay's window is gone, and nobody draws any more
};

// The handoff's one record. Its default values are the start state: the render thread has the device. The
// program starts with a default-constructed record, and the tests' reset makes a fresh one in its place (the
// atomic cannot be assigned).
struct DeviceHandoffState {
    // Zero while the render thread has the device; otherwise what it asked, and the UI thread has it.
    std::atomic<unsigned> asked{0};
    // With NEW_OVERLAY_PLACE: written by the render thread before it asks, read by the UI thread after.
    OverlayPlace wanted;
    // The UI thread's own, and the device's: where the overlay and its font are made (the attach's place,
    // then each new one), whether the back buffer still waits for a reset to a new size, and the resets and
    // fonts made for new places since the start.
    OverlayPlace made;
    bool resetOwed = false;
    unsigned resets = 0, fontsRemade = 0;
};
extern DeviceHandoffState deviceHandoff;

// Render thread: whether it has the device.
bool renderThreadHasDevice();

// Render thread, while it has the device: hands the device to the UI thread and asks for `request` (with
// NEW_OVERLAY_PLACE, `place`). Whether the post was taken; when it was not, the request stands all the same,
// and the render thread asks again with askAgain.
bool askForDeviceWork(DeviceRequest request, const OverlayPlace& place = {});
bool askAgain();

// UI thread, for WM_DEVICE_REQUEST: does what was asked, and gives the device back once it works. When no
// device can be made, it asks for a new one itself and tells the player once a run, after its work.
void serveDeviceRequest();

// UI thread, when the overlay's window is destroyed: nobody draws any more.
void overlayGone();
