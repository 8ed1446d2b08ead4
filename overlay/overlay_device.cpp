// Device creation, its resources, their release and the reset that keeps them.
#include "overlay/overlay_device.h"

#include "overlay/panel_images.h"
#include "overlay/text_panel.h"

// Keeps one Direct3D 9 device and its drawing objects in a shared record that every function here
// works on. createDevice stores the window and present parameters, and makeDevice builds from
// them, so makeDeviceAgain needs no arguments. Drawing resources and render states are separate
// steps that need a live device, and both must follow again after makeDeviceAgain. A reset keeps
// the objects, but the render states must be set again.
OverlayDeviceState overlayDeviceState;
// These names are references into the record, so assigning a fresh record changes what they read
// but releases no COM object.
win::IDirect3D9*& direct3d = overlayDeviceState.direct3d;
win::IDirect3DDevice9*& overlayDevice = overlayDeviceState.overlayDevice;
win::ID3DXLine*& overlayLine = overlayDeviceState.overlayLine;
win::ID3DXSprite*& overlaySprite = overlayDeviceState.overlaySprite;
win::IDirect3DTexture9*& whitePanelTexture = overlayDeviceState.whitePanelTexture;
win::IDirect3DTexture9*& darkPanelTexture = overlayDeviceState.darkPanelTexture;
win::HWND& deviceWindow = overlayDeviceState.deviceWindow;
win::D3DPRESENT_PARAMETERS& devicePresentParameters = overlayDeviceState.devicePresentParameters;

namespace {

win::IDirect3DDevice9* makeDevice() {
    // Cleared first so that a failed creation returns null. The old pointer is dropped without a
    // Release, so an earlier device must be released before this.
    overlayDevice = nullptr;
    // The device may write into the record it is given: the one kept stays as asked.
    win::D3DPRESENT_PARAMETERS parameters = devicePresentParameters;
    overlayDeviceState.deviceCreation =
        win::IDirect3D9_CreateDevice(direct3d, win::D3DADAPTER_DEFAULT, win::D3DDEVTYPE_HAL, deviceWindow,
                                     win::D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &overlayDevice);
    return overlayDevice;
}

} // namespace

win::IDirect3DDevice9* createDevice(win::HWND window, int32_t, int32_t) {
    if (direct3d == nullptr) direct3d = win::Direct3DCreate9(win::D3D_SDK_VERSION);
    if (direct3d == nullptr) {
        overlayDeviceState.deviceCreation = win::D3DERR_NOTAVAILABLE; // no Direct3D 9 runtime
        return nullptr;
    }
    // The back buffer's size stays zero, which in windowed mode makes Direct3D take the window's
    // client area: 1920 by 1080 for a client area of that size. Hence the unused size arguments.
    win::D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = win::D3DFMT_A8R8G8B8; // the alpha channel makes cleared pixels see-through
    parameters.SwapEffect = win::D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = win::TRUE;
    parameters.PresentationInterval = win::D3DPRESENT_INTERVAL_ONE; // paces the refresh to the display
    // Stored before the attempt, because makeDevice reads both from the record; they also survive
    // a failure, for makeDeviceAgain.
    devicePresentParameters = parameters;
    deviceWindow = window;
    return makeDevice();
}

win::IDirect3DDevice9* makeDeviceAgain() {
    releaseDevice();
    return makeDevice();
}

void createDrawingResources(win::UINT dpi) {
    win::D3DXCreateLine(overlayDevice, &overlayLine);
    makePanelFont(overlayDevice, dpi);
    win::D3DXCreateSprite(overlayDevice, &overlaySprite);
    // D3DX puts these textures in the managed pool, so they outlive a reset and
    // resetDeviceWithResources need not touch them. It also rounds sizes up to powers of two: a
    // 300 by 1000 image gets a 512 by 1024 texture.
    win::D3DXCreateTextureFromFileInMemory(overlayDevice, whitePanelImage.bytes, whitePanelImage.size,
                                           &whitePanelTexture);
    win::D3DXCreateTextureFromFileInMemory(overlayDevice, darkPanelImage.bytes, darkPanelImage.size,
                                           &darkPanelTexture);
}

void releaseDevice() {
    // Walks the pointers' addresses so that each can be nulled after its release, which lets a
    // repeated call skip them.
    for (win::IDirect3DTexture9** texture : {&whitePanelTexture, &darkPanelTexture}) {
        if (*texture != nullptr) win::IDirect3DTexture9_Release(*texture);
        *texture = nullptr;
    }
    if (overlaySprite != nullptr) win::ID3DXSprite_Release(overlaySprite);
    releasePanelFont();
    if (overlayLine != nullptr) win::ID3DXLine_Release(overlayLine);
    if (overlayDevice != nullptr) win::IDirect3DDevice9_Release(overlayDevice);
    overlaySprite = nullptr;
    overlayLine = nullptr;
    overlayDevice = nullptr;
}

win::HRESULT resetDeviceWithResources() {
    // Each object gives up what it holds on the device before the reset, and makes it anew after.
    if (overlayFont != nullptr) win::ID3DXFont_OnLostDevice(overlayFont);
    if (overlaySprite != nullptr) win::ID3DXSprite_OnLostDevice(overlaySprite);
    if (overlayLine != nullptr) win::ID3DXLine_OnLostDevice(overlayLine);
    win::D3DPRESENT_PARAMETERS parameters = devicePresentParameters; // Reset writes into its record
    const win::HRESULT reset = win::IDirect3DDevice9_Reset(overlayDevice, &parameters);
    // The objects stay in their lost state here, since they cannot rebuild on a device that was
    // not reset; a later call starts again from the top.
    if (reset != win::D3D_OK) return reset;
    if (overlayFont != nullptr) win::ID3DXFont_OnResetDevice(overlayFont);
    if (overlaySprite != nullptr) win::ID3DXSprite_OnResetDevice(overlaySprite);
    if (overlayLine != nullptr) win::ID3DXLine_OnResetDevice(overlayLine);
    return reset;
}

void setRenderStates() {
    // No depth buffer is requested, so drawing order alone decides what lies on top.
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_ZENABLE, win::D3DZB_FALSE);
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_LIGHTING, win::FALSE);
    // Direct3D culls counter-clockwise triangles by default; without culling, winding does not
    // matter.
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_CULLMODE, win::D3DCULL_NONE);
}
