// The Direct3D 9 device of the overlay window, its drawing resources, and the render thread that runs one
// refresh per frame. Everything here lives until the process ends.
#pragma once

#include "overlay/frame_routine.h"
#include "platform/windows_api.h"

extern win::IDirect3D9* direct3d;
extern win::IDirect3DDevice9* overlayDevice;
extern win::ID3DXFont* overlayFont;
extern win::ID3DXLine* overlayLine;
extern win::ID3DXSprite* overlaySprite;
extern win::IDirect3DTexture9* whitePanelTexture;
extern win::IDirect3DTexture9* darkPanelTexture;

// Null when there is no Direct3D 9 runtime or the device cannot be created.
win::IDirect3DDevice9* createDevice(win::HWND window, int32_t width, int32_t height);

// Creates the device and resources, then starts the render thread; null (and no thread) without a device.
win::IDirect3DDevice9* startRenderer(win::HWND window, int32_t width, int32_t height,
                                     FrameRoutine frameRoutine);

// The render thread's start routine; its parameter is the frame routine. Never returns while one is given.
win::DWORD WINAPI_CALL renderLoop(void* frameRoutine);

// One frame: clear to transparent black, open the scene, refresh, close and present it.
void renderFrame(FrameRoutine frameRoutine);
