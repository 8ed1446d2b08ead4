// Device creation, resources and the render loop.
#include "overlay/renderer.h"

#include "overlay/panel_images.h"

win::IDirect3D9* direct3d = nullptr;
win::IDirect3DDevice9* overlayDevice = nullptr;
win::ID3DXFont* overlayFont = nullptr;
win::ID3DXLine* overlayLine = nullptr;
win::ID3DXSprite* overlaySprite = nullptr;
win::IDirect3DTexture9* whitePanelTexture = nullptr;
win::IDirect3DTexture9* darkPanelTexture = nullptr;

win::IDirect3DDevice9* createDevice(win::HWND window, int32_t, int32_t) {
    direct3d = win::Direct3DCreate9(win::D3D_SDK_VERSION);
    if (direct3d == nullptr) return nullptr;
    win::D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = win::D3DFMT_A8R8G8B8; // the alpha channel makes cleared pixels see-through
    parameters.SwapEffect = win::D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = win::TRUE;
    parameters.PresentationInterval = win::D3DPRESENT_INTERVAL_ONE; // paces the refresh to the display
    overlayDevice = nullptr;
    win::IDirect3D9_CreateDevice(direct3d, win::D3DADAPTER_DEFAULT, win::D3DDEVTYPE_HAL, window,
                                 win::D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &overlayDevice);
    return overlayDevice;
}

win::IDirect3DDevice9* startRenderer(win::HWND window, int32_t width, int32_t height,
                                     FrameRoutine frameRoutine) {
    if (createDevice(window, width, height) == nullptr) return nullptr;
    win::D3DXCreateLine(overlayDevice, &overlayLine);
    win::D3DXCreateFontA(overlayDevice, 13, 0, 9, 0, win::FALSE, 5, 0, 4, 0, "Verdana", &overlayFont);
    win::D3DXCreateSprite(overlayDevice, &overlaySprite);
    win::D3DXCreateTextureFromFileInMemory(overlayDevice, whitePanelImage.bytes, whitePanelImage.size,
                                           &whitePanelTexture);
    win::D3DXCreateTextureFromFileInMemory(overlayDevice, darkPanelImage.bytes, darkPanelImage.size,
                                           &darkPanelTexture);
    // Started last: from here on only the render thread touches the device and the resources.
    win::CreateThread(nullptr, 0, renderLoop, reinterpret_cast<void*>(frameRoutine), 0, nullptr);
    return overlayDevice;
}

void renderFrame(FrameRoutine frameRoutine) {
    win::IDirect3DDevice9_Clear(overlayDevice, 0, nullptr, win::D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    win::IDirect3DDevice9_BeginScene(overlayDevice);
    frameRoutine();
    win::IDirect3DDevice9_EndScene(overlayDevice);
    win::IDirect3DDevice9_Present(overlayDevice, nullptr, nullptr, nullptr, nullptr);
}

win::DWORD WINAPI_CALL renderLoop(void* parameter) {
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_ZENABLE, win::D3DZB_FALSE);
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_LIGHTING, win::FALSE);
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_CULLMODE, win::D3DCULL_NONE);
    const auto frameRoutine = reinterpret_cast<FrameRoutine>(parameter);
    if (frameRoutine == nullptr) return 0;
    for (;;)
        renderFrame(frameRoutine);
}
