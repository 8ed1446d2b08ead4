// The device's one owner at a time: the render thread's asks, and the UI thread's work and handing back.
#include "overlay/device_handoff.h"

#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/see_through.h"
#include "overlay/text_panel.h"
#include "overlay/unseen_lines.h"

DeviceHandoffState deviceHandoff;

namespace {

enum class Work { Done, Waits, NoDevice };

int32_t widthOf(const win::RECT& r) {
    return r.right - r.left;
}

int32_t heightOf(const win::RECT& r) {
    return r.bottom - r.top;
}

// The overlay at the wanted place. A new size needs a back buffer of that size, and the glass over all of it.
void takeWantedPlace() {
    DeviceHandoffState& h = deviceHandoff;
    const win::RECT& r = h.wanted.rect;
    win::SetWindowPos(deviceWindow, nullptr, r.left, r.top, widthOf(r), heightOf(r),
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    if (widthOf(r) != widthOf(h.made.rect) || heightOf(r) != heightOf(h.made.rect)) {
        devicePresentParameters.BackBufferWidth = static_cast<win::UINT>(widthOf(r));
        devicePresentParameters.BackBufferHeight = static_cast<win::UINT>(heightOf(r));
        h.resetOwed = true;
        extendGlass(deviceWindow, widthOf(r), heightOf(r));
    }
    h.made = h.wanted;
}

Work renew() {
    if (makeDeviceAgain() == nullptr) return Work::NoDevice;
    createDrawingResources(deviceHandoff.made.dpi);
    deviceHandoff.resetOwed = false;
    return Work::Done;
}

// A device that may be lost, or wait for a reset to a new size. Only Reset, TestCooperativeLevel and
// Release are called on it until a Reset has worked.
Work bringBack() {
    const win::HRESULT level = win::IDirect3DDevice9_TestCooperativeLevel(overlayDevice);
    unseenLines.latestCooperativeLevel.store(level, std::memory_order_release);
    if (level == win::D3DERR_DRIVERINTERNALERROR) return renew();
    if (level != win::D3D_OK && level != win::D3DERR_DEVICENOTRESET) return Work::Waits; // still lost
    if (level == win::D3D_OK && !deviceHandoff.resetOwed) return Work::Done;             // back by itself
    const win::HRESULT reset = resetDeviceWithResources();
    if (reset == win::D3DERR_DRIVERINTERNALERROR) return renew();
    if (reset != win::D3D_OK) return Work::Waits; // lost again, or not yet: asked again
    if (deviceHandoff.resetOwed) ++deviceHandoff.resets;
    deviceHandoff.resetOwed = false;
    return Work::Done;
}

} // namespace

bool renderThreadHasDevice() {
    return deviceHandoff.asked.load(std::memory_order_acquire) == 0;
}

bool askForDeviceWork(DeviceRequest request, const OverlayPlace& place) {
    if (request == NEW_OVERLAY_PLACE) deviceHandoff.wanted = place;
    // Or'ed in: the UI thread may have marked the overlay gone meanwhile.
    deviceHandoff.asked.fetch_or(request, std::memory_order_acq_rel);
    return askAgain();
}

bool askAgain() {
    return win::PostMessageW(deviceWindow, WM_DEVICE_REQUEST, 0, 0) != win::FALSE;
}

void serveDeviceRequest() {
    DeviceHandoffState& h = deviceHandoff;
    const unsigned asked = h.asked.load(std::memory_order_acquire);
    // The render thread has the device (an old message), or the overlay is gone.
    if (asked == 0 || (asked & OVERLAY_CLOSED)) return;
    if (asked & NEW_OVERLAY_PLACE) takeWantedPlace();
    const Work work = (asked & RENEW_DEVICE) || overlayDevice == nullptr ? renew() : bringBack();
    if (work == Work::Done) {
        if (h.made.dpi != panelLayout.dpi) {
            makePanelFont(overlayDevice, h.made.dpi);
            ++h.fontsRemade;
        }
        h.asked.store(0, std::memory_order_release);
        return;
    }
    // What is left: the place is taken; the device waits for Windows, or for a new one.
    h.asked.store(work == Work::NoDevice ? RENEW_DEVICE : REPAIR_DEVICE, std::memory_order_release);
    // Told once a run, and only now that the device's work is done: the box's own loop dispatches what the
    // render thread posts meanwhile.
    if (work == Work::NoDevice && !unseenLines.noDeviceTold) {
        unseenLines.noDeviceTold = true;
        showAdvice(noDeviceText(overlayDeviceState.deviceCreation));
    }
}

void overlayGone() {
    deviceHandoff.asked.fetch_or(OVERLAY_CLOSED, std::memory_order_acq_rel);
}
