// Device creation, resources, the render loop, and the repair of a lost device.
#include "overlay/renderer.h"

#include "overlay/panel_images.h"
#include "overlay/text_panel.h"
#include "overlay/unseen_lines.h"
#include "platform/display_scaling.h"
#include "platform/wide_text.h"

RendererState rendererState;
win::IDirect3D9*& direct3d = rendererState.direct3d;
win::IDirect3DDevice9*& overlayDevice = rendererState.overlayDevice;
win::ID3DXFont*& overlayFont = rendererState.overlayFont;
win::ID3DXLine*& overlayLine = rendererState.overlayLine;
win::ID3DXSprite*& overlaySprite = rendererState.overlaySprite;
win::IDirect3DTexture9*& whitePanelTexture = rendererState.whitePanelTexture;
win::IDirect3DTexture9*& darkPanelTexture = rendererState.darkPanelTexture;
win::HWND& deviceWindow = rendererState.deviceWindow;
win::D3DPRESENT_PARAMETERS& devicePresentParameters = rendererState.devicePresentParameters;
std::atomic<bool>& deviceLost = rendererState.deviceLost;
std::atomic<bool>& overlayClosed = rendererState.overlayClosed;

void setRenderStates() {
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_ZENABLE, win::D3DZB_FALSE);
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_LIGHTING, win::FALSE);
    win::IDirect3DDevice9_SetRenderState(overlayDevice, win::D3DRS_CULLMODE, win::D3DCULL_NONE);
}

namespace {

void askForRepair() {
    win::PostMessageW(deviceWindow, WM_REPAIR_DEVICE, 0, 0);
}

// The refresh still runs, so the program ends when the game goes away behind a locked screen or a hidden or
// closed overlay, and the lines are current the moment they show again; it draws nothing.
void refreshWithoutDrawing(FrameRoutine frameRoutine) {
    panelHidden = true;
    frameRoutine();
    panelHidden = false;
}

// A turn that cannot present: the pause keeps the thread from spinning.
void pausedTurn(FrameRoutine frameRoutine) {
    refreshWithoutDrawing(frameRoutine);
    win::Sleep(LOST_TURN_MS);
}

void lostTurn(FrameRoutine frameRoutine, RenderTurns& turns) {
    refreshWithoutDrawing(frameRoutine);
    if (++turns.lostTurns % REPAIR_REQUEST_TURNS == 0) askForRepair();
    watchLostTurn(turns.lostTurns);
    win::Sleep(LOST_TURN_MS);
}

// Kept off from now on, as for a loss, until the UI thread has made a new device.
void deviceUnusable(RenderTurns& turns) {
    turns.lost = true;
    turns.lostTurns = 0;
    deviceLost.store(true, std::memory_order_release);
    win::PostMessageW(deviceWindow, WM_RENEW_DEVICE, 0, 0);
}

// The device and what was made for it, given the window and the present parameters it is made with.
win::IDirect3DDevice9* makeDevice(win::HWND window, win::D3DPRESENT_PARAMETERS parameters) {
    // Kept before the call: the device may write into the record it is given.
    devicePresentParameters = parameters;
    deviceWindow = window;
    overlayDevice = nullptr;
    rendererState.deviceCreation =
        win::IDirect3D9_CreateDevice(direct3d, win::D3DADAPTER_DEFAULT, win::D3DDEVTYPE_HAL, window,
                                     win::D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &overlayDevice);
    return overlayDevice;
}

// Created in this order after the device; the font for the layout made for the overlay's monitor.
void createDrawingResources() {
    win::D3DXCreateLine(overlayDevice, &overlayLine);
    makePanelFont(panelLayout.dpi); // the layout made for the overlay's monitor
    win::D3DXCreateSprite(overlayDevice, &overlaySprite);
    win::D3DXCreateTextureFromFileInMemory(overlayDevice, whitePanelImage.bytes, whitePanelImage.size,
                                           &whitePanelTexture);
    win::D3DXCreateTextureFromFileInMemory(overlayDevice, darkPanelImage.bytes, darkPanelImage.size,
                                           &darkPanelTexture);
}

// Every object made for the device, then the device: none of them works with another device.
void releaseDevice() {
    for (win::IDirect3DTexture9** texture : {&whitePanelTexture, &darkPanelTexture}) {
        if (*texture != nullptr) win::IDirect3DTexture9_Release(*texture);
        *texture = nullptr;
    }
    if (overlaySprite != nullptr) win::ID3DXSprite_Release(overlaySprite);
    if (overlayFont != nullptr) win::ID3DXFont_Release(overlayFont);
    if (overlayLine != nullptr) win::ID3DXLine_Release(overlayLine);
    if (overlayDevice != nullptr) win::IDirect3DDevice9_Release(overlayDevice);
    overlaySprite = nullptr;
    overlayFont = nullptr;
    overlayLine = nullptr;
    overlayDevice = nullptr;
}

} // namespace

win::IDirect3DDevice9* createDevice(win::HWND window, int32_t, int32_t) {
    direct3d = win::Direct3DCreate9(win::D3D_SDK_VERSION);
    if (direct3d == nullptr) {
        rendererState.deviceCreation = win::D3DERR_NOTAVAILABLE; // no Direct3D 9 runtime
        return nullptr;
    }
    win::D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferFormat = win::D3DFMT_A8R8G8B8; // the alpha channel makes cleared pixels see-through
    parameters.SwapEffect = win::D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = win::TRUE;
    parameters.PresentationInterval = win::D3DPRESENT_INTERVAL_ONE; // paces the refresh to the display
    return makeDevice(window, parameters);
}

win::IDirect3DDevice9* startRenderer(win::HWND window, int32_t width, int32_t height,
                                     FrameRoutine frameRoutine) {
    if (createDevice(window, width, height) == nullptr) return nullptr;
    // The lines and their font are made for the monitor that holds the overlay's top-left corner, where they
    // are drawn, not for the one with most of a window that may be larger than it. D3DX takes the height as
    // pixels and never scales it itself. A rectangle that cannot be read leaves (0, 0), where the overlay
    // was made.
    win::RECT placed{};
    win::GetWindowRect(window, &placed);
    panelLayout = panelLayoutFor(dpiAtPoint(win::POINT{placed.left, placed.top}));
    createDrawingResources();
    // Started last: from here on only the render thread touches the device and the resources.
    win::CreateThread(nullptr, 0, renderLoop, reinterpret_cast<void*>(frameRoutine), 0, nullptr);
    return overlayDevice;
}

void makePanelFont(win::UINT dpi) {
    if (overlayFont != nullptr) win::ID3DXFont_Release(overlayFont);
    overlayFont = nullptr;
    panelLayout = panelLayoutFor(dpi);
    win::D3DXCreateFontW(overlayDevice, panelLayout.fontHeight, 0, 9, 0, win::FALSE, 5, 0, 4, 0,
                         WideText("Verdana"), &overlayFont);
}

win::HRESULT renderFrame(FrameRoutine frameRoutine) {
    win::IDirect3DDevice9_Clear(overlayDevice, 0, nullptr, win::D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    win::IDirect3DDevice9_BeginScene(overlayDevice);
    frameRoutine();
    win::IDirect3DDevice9_EndScene(overlayDevice);
    return win::IDirect3DDevice9_Present(overlayDevice, nullptr, nullptr, nullptr, nullptr);
}

void renderTurn(FrameRoutine frameRoutine, RenderTurns& turns) {
    // Closed by the player: no Present to a window that is gone (Windows fails it at once, every time).
    if (overlayClosed.load(std::memory_order_acquire)) return pausedTurn(frameRoutine);
    const bool placed = followGamePlace(deviceWindow, turns.place);
    turns.presence.gameWindowFound = turns.place.gameWindowFound;
    const bool shown = followPlayer(deviceWindow, turns.presence);
    adviseWhenThePlayerLeft(deviceWindow, turns.presence.inFront);
    if (turns.lost && deviceLost.load(std::memory_order_acquire)) return lostTurn(frameRoutine, turns);
    if (!shown || !placed) return pausedTurn(frameRoutine); // hidden, or the UI thread has the device
    if (turns.lost) {
        // Repaired, or made anew: either leaves every render state at its default.
        turns.lost = false;
        setRenderStates();
    }
    if (turns.presentHeldOff > 0) {
        --turns.presentHeldOff;
        return pausedTurn(frameRoutine);
    }
    const win::HRESULT presented = renderFrame(frameRoutine);
    if (presented == win::D3DERR_DEVICELOST) {
        turns.lost = true;
        turns.lostTurns = 0;
        deviceLost.store(true, std::memory_order_release);
        askForRepair();
    } else if (presented == win::D3DERR_DRIVERINTERNALERROR) {
        deviceUnusable(turns);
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

win::HRESULT resetDeviceWithResources() {
    // Each object gives up what it holds on the device before the reset, and makes it anew after.
    if (overlayFont != nullptr) win::ID3DXFont_OnLostDevice(overlayFont);
    if (overlaySprite != nullptr) win::ID3DXSprite_OnLostDevice(overlaySprite);
    if (overlayLine != nullptr) win::ID3DXLine_OnLostDevice(overlayLine);
    win::D3DPRESENT_PARAMETERS parameters = devicePresentParameters; // Reset writes into its record
    const win::HRESULT reset = win::IDirect3DDevice9_Reset(overlayDevice, &parameters);
    if (reset != win::D3D_OK) return reset;
    if (overlayFont != nullptr) win::ID3DXFont_OnResetDevice(overlayFont);
    if (overlaySprite != nullptr) win::ID3DXSprite_OnResetDevice(overlaySprite);
    if (overlayLine != nullptr) win::ID3DXLine_OnResetDevice(overlayLine);
    return reset;
}

void repairLostDevice() {
    if (!deviceLost.load(std::memory_order_acquire)) return; // an old request, already answered
    if (overlayDevice == nullptr) return;                    // none could be made anew: nothing to repair
    const win::HRESULT level = win::IDirect3DDevice9_TestCooperativeLevel(overlayDevice);
    unseenLines.latestCooperativeLevel.store(level, std::memory_order_release);
    if (level == win::D3DERR_DEVICENOTRESET) {
        const win::HRESULT reset = resetDeviceWithResources();
        if (reset == win::D3DERR_DRIVERINTERNALERROR) return renewDevice();
        if (reset != win::D3D_OK) return;
    } else if (level != win::D3D_OK) {
        return; // still lost
    }
    deviceLost.store(false, std::memory_order_release);
}

void renewDevice() {
    if (!deviceLost.load(std::memory_order_acquire)) return; // an old request, already answered
    releaseDevice();
    if (makeDevice(deviceWindow, devicePresentParameters) == nullptr) {
        // The lines cannot show for the rest of the run: said once, and the refreshes go on.
        if (!unseenLines.noDeviceTold) {
            unseenLines.noDeviceTold = true;
            showAdvice(noDeviceText(rendererState.deviceCreation));
        }
        return;
    }
    createDrawingResources();
    deviceLost.store(false, std::memory_order_release);
}
