// The overlay's Direct3D 9 device and everything made for it: the D3DX objects, the panel textures and the
// present parameters. Which thread may touch them, and when, is the device handoff's to say; nothing here
// knows of threads.
#pragma once

#include <cstdint>

#include "platform/windows_api.h"

// The device's one record. Its default values are the start state: the program starts with a
// default-constructed record, and the tests' reset assigns a fresh one. Each name below is one of its fields.
struct OverlayDeviceState {
    // Made once a run: a new device, at a later attach or after a driver's error, comes from the same one.
    win::IDirect3D9* direct3d = nullptr;
    win::IDirect3DDevice9* overlayDevice = nullptr;
    win::ID3DXLine* overlayLine = nullptr;
    win::ID3DXSprite* overlaySprite = nullptr;
    win::IDirect3DTexture9* whitePanelTexture = nullptr;
    win::IDirect3DTexture9* darkPanelTexture = nullptr;
    // The device's window, set before the render thread starts and kept; and the present parameters as asked,
    // with the back buffer's size once the overlay has another: a reset or a new device needs them again.
    win::HWND deviceWindow = nullptr;
    win::D3DPRESENT_PARAMETERS devicePresentParameters{};
    // What creating the device last answered: D3DERR_NOTAVAILABLE without a Direct3D 9 runtime.
    win::HRESULT deviceCreation = win::D3D_OK;
};
extern OverlayDeviceState overlayDeviceState;
extern win::IDirect3D9*& direct3d;
extern win::IDirect3DDevice9*& overlayDevice;
extern win::ID3DXLine*& overlayLine;
extern win::ID3DXSprite*& overlaySprite;
extern win::IDirect3DTexture9*& whitePanelTexture;
extern win::IDirect3DTexture9*& darkPanelTexture;
extern win::HWND& deviceWindow;
extern win::D3DPRESENT_PARAMETERS& devicePresentParameters;

// The device for `window`, with the back buffer of the window's size; null when there is no Direct3D 9
// runtime or the device cannot be created (deviceCreation says why).
win::IDirect3DDevice9* createDevice(win::HWND window, int32_t width, int32_t height);

// A new device for the same window and present parameters, in place of the one before; null when none can
// be made.
win::IDirect3DDevice9* makeDeviceAgain();

// The D3DX objects and textures for the device, the panel's font made for `dpi`.
void createDrawingResources(win::UINT dpi);

// Every object made for the device, then the device: none of them works with another device.
void releaseDevice();

// Every D3DX object lets go of its device resources, the device is reset with devicePresentParameters, and
// the objects make theirs anew once it worked. Reset's result: after a failure only Reset,
// TestCooperativeLevel and Release may be called on the device.
win::HRESULT resetDeviceWithResources();

// The render states the lines are drawn with; a reset or a new device puts them back to their defaults.
void setRenderStates();
