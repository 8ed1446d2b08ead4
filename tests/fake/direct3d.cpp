// Direct3D 9 and D3DX. Rules modelled, and where they come from:
// - CreateDevice needs a window to present into and exactly one vertex-processing flag, and fills in a back
//   buffer of the window's size (IDirect3D9::CreateDevice, D3DPRESENT_PARAMETERS).
// - A device is lost when Windows takes it away: Present answers D3DERR_DEVICELOST, drawing fails silently,
//   TestCooperativeLevel tells when a reset may work (Lost Devices (Direct3D 9)).
// - Reset works only on the thread that created the device, and only once every D3DX object has let go of
//   its default-pool resources (IDirect3DDevice9::Reset, ID3DXFont::OnLostDevice); Wine is kinder in both.
// - BeginScene and EndScene pair; Present inside a scene fails (IDirect3DDevice9::BeginScene).
// - Present into a device window that has been destroyed fails with 0x80070578, invalid window handle, every
//   time, as reported of Windows (Wine lets it succeed); into a hidden one it succeeds and shows nothing.
// - DrawText draws only inside a scene, up to the terminating zero for a count of -1 (ID3DXFont::DrawText).
// - While another program holds exclusive fullscreen every other device is lost and cannot be reset; once it
//   ends, TestCooperativeLevel answers D3DERR_DEVICENOTRESET ("Working with Multiple Monitor Systems",
//   "Lost Devices (Direct3D 9)").
// - After a Reset that failed, only Reset, TestCooperativeLevel and Release are valid; any other call may
// raise
//   an exception, thrown here. TestCooperativeLevel can answer D3DERR_DRIVERINTERNALERROR
//   (IDirect3DDevice9::Reset, IDirect3DDevice9::TestCooperativeLevel).
// - D3DERR_DRIVERINTERNALERROR leaves a device unusable: it is released and a new one created. D3DX objects
//   belong to the device they were made for and must be made again for a new one; nothing may be called on an
//   object after its last Release (IUnknown::Release, D3DERR_DRIVERINTERNALERROR).
#include "tests/fake/internal.h"

namespace fake {

namespace {

// Like the real device, fills in what the record left to it: the back buffer takes the window's size.
void fillInBackBuffer(win::D3DPRESENT_PARAMETERS& parameters, win::HWND window) {
    const CreatedWindow* w = os().window(window);
    if (parameters.BackBufferWidth == 0 && w != nullptr) parameters.BackBufferWidth = w->width;
    if (parameters.BackBufferHeight == 0 && w != nullptr) parameters.BackBufferHeight = w->height;
    if (parameters.BackBufferCount == 0) parameters.BackBufferCount = 1;
}

// The D3DX objects the fake hands out; each holds device resources from its creation until OnLostDevice.
win::HRESULT holdResources(const void* object, bool hold) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(object);
    if (hold)
        os().device.holdingResources.insert(value);
    else
        os().device.holdingResources.erase(value);
    return win::D3D_OK;
}

// Each device after the first, and its objects, get handles of their own.
constexpr uintptr_t GENERATION_STEP = 0x100000;

uintptr_t ofThisDevice(uintptr_t value) {
    const size_t generation = os().device.generation;
    return value + (generation > 0 ? generation - 1 : 0) * GENERATION_STEP;
}

template <typename T> T* d3dxObject(uintptr_t value) {
    value = ofThisDevice(value);
    os().objectDevice[value] = os().device.generation;
    holdResources(fakeObject<T>(value), true);
    return fakeObject<T>(value);
}

void watch(const char* method) {
    if (os().deviceCallWatch) os().deviceCallWatch(method);
}

// A method called through a null interface pointer, or on an object already released.
void requireObject(const void* object, const char* method) {
    watch(method);
    if (object == nullptr) throw NullObjectCall{method};
    if (os().releasedObjects.count(reinterpret_cast<uintptr_t>(object))) throw ReleasedObjectCall{method};
}

// Whether a D3DX object was made for the device there is now.
bool ofCurrentDevice(const void* object) {
    const auto found = os().objectDevice.find(reinterpret_cast<uintptr_t>(object));
    return found == os().objectDevice.end() || found->second == os().device.generation;
}

win::DWORD release(const void* object, const char* method) {
    requireObject(object, method);
    os().releasedObjects.insert(reinterpret_cast<uintptr_t>(object));
    holdResources(object, false);
    return 0;
}

// Counts a call of a device method and makes the moves scripted for it; the device then answers from its
// state.
Device& deviceCall(const char* method, const void* device) {
    requireObject(device, method);
    Device& d = os().device;
    if (reinterpret_cast<uintptr_t>(device) != ofThisDevice(0xDE7)) throw ReleasedObjectCall{method};
    if (d.resetFailed && std::string_view(method) != "Reset" &&
        std::string_view(method) != "TestCooperativeLevel" && std::string_view(method) != "Release")
        throw CallAfterFailedReset{method};
    const size_t nth = ++d.methodCalls[method];
    for (const DeviceMove& move : d.script)
        if (move.method == method && move.nth == nth) d.state = move.to;
    return d;
}

} // namespace

void Direct3DArea::holdExclusiveFullscreen(bool held) {
    exclusiveFullscreenHeld = held;
    if (held)
        device.state = DeviceState::Lost;
    else if (device.state == DeviceState::Lost)
        device.state = DeviceState::NotReset;
}

std::vector<ScreenText> Direct3DArea::screenTexts() {
    const CreatedWindow* w = os().window(device.window);
    if (w == nullptr || !os().isVisible(device.window) || w->shown == Shown::Minimised) return {};
    if (device.backBufferWidth == 0 || device.backBufferHeight == 0) return {};
    const win::RECT client = os().clientRect(device.window);
    const int64_t width = client.right - client.left, height = client.bottom - client.top;
    auto x = [&](int v) { return static_cast<int>(client.left + v * width / device.backBufferWidth); };
    auto y = [&](int v) { return static_cast<int>(client.top + v * height / device.backBufferHeight); };
    std::vector<ScreenText> shown;
    for (const TextDraw& draw : device.screen)
        shown.push_back(ScreenText{
            draw.text, win::RECT{x(draw.box.left), y(draw.box.top), x(draw.box.right), y(draw.box.bottom)},
            draw.colour});
    return shown;
}

} // namespace fake

namespace win {

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    const fake::Held held = fake::record("Direct3DCreate9", sdkVersion);
    fake::watch("Direct3DCreate9");
    if (os().direct3dMissing) return nullptr;
    os().releasedObjects.erase(0xD3D9); // a new object where the released one was
    return fake::fakeObject<IDirect3D9>(0xD3D9);
}

HRESULT IDirect3D9_CreateDevice(IDirect3D9* direct3d, UINT adapter, UINT deviceType, HWND focusWindow,
                                DWORD behaviourFlags, D3DPRESENT_PARAMETERS* parameters,
                                IDirect3DDevice9** device) {
    const fake::Held held =
        fake::record("IDirect3D9_CreateDevice", direct3d, adapter, deviceType, focusWindow, behaviourFlags);
    fake::watch("IDirect3D9_CreateDevice");
    os().presentParameters.push_back(*parameters);
    *device = nullptr;
    auto isWindow = [](HWND window) {
        const fake::CreatedWindow* w = os().window(window);
        return w != nullptr && !w->destroyed;
    };
    // A windowed device needs a window to present into: the device window, else the focus window.
    const HWND presentWindow = parameters->hDeviceWindow != nullptr ? parameters->hDeviceWindow : focusWindow;
    const DWORD vertexProcessing = behaviourFlags & 0x70; // software, hardware or mixed: exactly one
    if (fake::failsNow("IDirect3D9_CreateDevice") || direct3d == nullptr || !isWindow(presentWindow) ||
        (focusWindow != nullptr && !isWindow(focusWindow)) ||
        (vertexProcessing != 0x20 && vertexProcessing != 0x40 && vertexProcessing != 0x10))
        return D3DERR_INVALIDCALL;
    fake::requireObject(direct3d, "IDirect3D9_CreateDevice");
    if (os().createDeviceError != D3D_OK) return os().createDeviceError;
    os().device = fake::Device{};
    os().device.generation = ++os().devicesMade;
    // Made while another program holds exclusive fullscreen, it starts lost.
    if (os().exclusiveFullscreenHeld) os().device.state = fake::DeviceState::Lost;
    os().device.creator = std::this_thread::get_id();
    os().device.window = focusWindow;
    fake::fillInBackBuffer(*parameters, focusWindow);
    os().device.backBufferWidth = parameters->BackBufferWidth;
    os().device.backBufferHeight = parameters->BackBufferHeight;
    *device = fake::fakeObject<IDirect3DDevice9>(fake::ofThisDevice(0xDE7));
    return D3D_OK;
}

// While lost, drawing fails silently: the calls answer D3D_OK and nothing reaches the back buffer.
HRESULT IDirect3DDevice9_SetRenderState(IDirect3DDevice9* device, DWORD state, DWORD value) {
    const fake::Held held = fake::record("SetRenderState", device, state, value);
    fake::deviceCall("SetRenderState", device).renderStates[state] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice9_Clear(IDirect3DDevice9* device, DWORD rectCount, const void* rects, DWORD flags,
                               D3DCOLOR colour, float z, DWORD stencil) {
    const fake::Held held = fake::record("Clear", device, rectCount, rects, flags, colour, z, stencil);
    fake::Device& d = fake::deviceCall("Clear", device);
    if (d.state == fake::DeviceState::Operational && rectCount == 0 && (flags & D3DCLEAR_TARGET))
        d.backBuffer.clear();
    return D3D_OK;
}

HRESULT IDirect3DDevice9_BeginScene(IDirect3DDevice9* device) {
    const fake::Held held = fake::record("BeginScene", device);
    fake::Device& d = fake::deviceCall("BeginScene", device);
    if (d.inScene) return D3DERR_INVALIDCALL;
    d.inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9_EndScene(IDirect3DDevice9* device) {
    const fake::Held held = fake::record("EndScene", device);
    fake::Device& d = fake::deviceCall("EndScene", device);
    if (!d.inScene) return D3DERR_INVALIDCALL;
    d.inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9_Present(IDirect3DDevice9* device, const RECT* source, const RECT* dest,
                                 HWND overrideWindow, const void* dirtyRegion) {
    const fake::Held held = fake::record("Present", device, source, dest, overrideWindow, dirtyRegion);
    fake::Device& d = fake::deviceCall("Present", device);
    if (d.inScene) return D3DERR_INVALIDCALL;
    if (d.state != fake::DeviceState::Operational) return D3DERR_DEVICELOST;
    if (const fake::CreatedWindow* w = os().window(d.window); w != nullptr && w->destroyed)
        return fake::E_INVALID_WINDOW_HANDLE;
    if (d.presentError != D3D_OK) return d.presentError;
    d.screen = d.backBuffer;
    ++d.presents;
    ++os().framesShown;
    // With the presentation interval one, Present waits for the display's next retrace.
    if (fake::threadsRunAtOnce()) {
        const fake::LetGo waiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9_TestCooperativeLevel(IDirect3DDevice9* device) {
    const fake::Held held = fake::record("TestCooperativeLevel", device);
    const fake::Device& d = fake::deviceCall("TestCooperativeLevel", device);
    if (d.levelError != D3D_OK) return d.levelError;
    switch (d.state) {
    case fake::DeviceState::Operational:
        return D3D_OK;
    case fake::DeviceState::Lost:
        return D3DERR_DEVICELOST;
    case fake::DeviceState::NotReset:
        break;
    }
    return D3DERR_DEVICENOTRESET;
}

HRESULT IDirect3DDevice9_Reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* parameters) {
    const fake::Held held = fake::record("Reset", device);
    fake::Device& d = fake::deviceCall("Reset", device);
    d.resets.push_back(*parameters);
    if (d.resetError != D3D_OK) {
        d.resetFailed = true;
        return d.resetError;
    }
    // Only the creating thread may reset, only a device that may be reset, and only once every D3DX object
    // has let go of its resources. A failure leaves the device lost, unless it was waiting for a reset.
    HRESULT result = D3D_OK;
    if (std::this_thread::get_id() != d.creator || !d.holdingResources.empty())
        result = D3DERR_INVALIDCALL;
    else if (d.state == fake::DeviceState::Lost || os().exclusiveFullscreenHeld)
        result = D3DERR_DEVICELOST;
    if (result != D3D_OK) {
        if (d.state != fake::DeviceState::NotReset) d.state = fake::DeviceState::Lost;
        d.resetFailed = true;
        return result;
    }
    d.resetFailed = false;
    d.state = fake::DeviceState::Operational;
    d.inScene = false;
    d.renderStates.clear(); // back to the defaults
    fake::fillInBackBuffer(*parameters, d.window);
    d.backBufferWidth = parameters->BackBufferWidth;
    d.backBufferHeight = parameters->BackBufferHeight;
    return D3D_OK;
}

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
    const fake::Held held = fake::record("D3DXCreateLine", device);
    fake::watch("D3DXCreateLine");
    *line = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    if (fake::failsNow("D3DXCreateLine")) return fake::E_OUTOFMEMORY;
    *line = fake::d3dxObject<ID3DXLine>(0x11E);
    return 0;
}

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, const WCHAR* faceName, ID3DXFont** font) {
    const fake::Held held = fake::record("D3DXCreateFontW", device);
    fake::watch("D3DXCreateFontW");
    os().fonts.push_back(fake::FontCreation{height, width, weight, mipLevels, italic, charSet,
                                            outputPrecision, quality, pitchAndFamily,
                                            fake::textOf(faceName)});
    *font = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    if (fake::failsNow("D3DXCreateFontW")) return fake::E_OUTOFMEMORY;
    // Each font its own object; the first one keeps the value the call logs have always shown.
    *font = fake::d3dxObject<ID3DXFont>(0xF0 + 0x1000 * (os().fonts.size() - 1));
    return 0;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    const fake::Held held = fake::record("D3DXCreateSprite", device);
    fake::watch("D3DXCreateSprite");
    *sprite = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    if (fake::failsNow("D3DXCreateSprite")) return fake::E_OUTOFMEMORY;
    *sprite = fake::d3dxObject<ID3DXSprite>(0x5B);
    return 0;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
    const fake::Held held = fake::record("D3DXCreateTextureFromFileInMemory", device, size);
    fake::watch("D3DXCreateTextureFromFileInMemory");
    const auto* bytes = static_cast<const uint8_t*>(data);
    os().textures.emplace_back(bytes, bytes + size);
    *texture = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    if (fake::failsNow("D3DXCreateTextureFromFileInMemory")) return fake::E_OUTOFMEMORY;
    *texture = fake::fakeObject<IDirect3DTexture9>(0x7E0 + os().textures.size());
    return 0;
}

HRESULT ID3DXFont_OnLostDevice(ID3DXFont* font) {
    const fake::Held held = fake::record("ID3DXFont_OnLostDevice", font);
    fake::requireObject(font, "ID3DXFont_OnLostDevice");
    os().device.releasedFonts.insert(reinterpret_cast<uintptr_t>(font));
    return fake::holdResources(font, false);
}

HRESULT ID3DXFont_OnResetDevice(ID3DXFont* font) {
    const fake::Held held = fake::record("ID3DXFont_OnResetDevice", font);
    fake::requireObject(font, "ID3DXFont_OnResetDevice");
    os().device.releasedFonts.erase(reinterpret_cast<uintptr_t>(font));
    return fake::holdResources(font, true);
}

HRESULT ID3DXSprite_OnLostDevice(ID3DXSprite* sprite) {
    const fake::Held held = fake::record("ID3DXSprite_OnLostDevice", sprite);
    fake::requireObject(sprite, "ID3DXSprite_OnLostDevice");
    return fake::holdResources(sprite, false);
}

HRESULT ID3DXSprite_OnResetDevice(ID3DXSprite* sprite) {
    const fake::Held held = fake::record("ID3DXSprite_OnResetDevice", sprite);
    fake::requireObject(sprite, "ID3DXSprite_OnResetDevice");
    return fake::holdResources(sprite, true);
}

HRESULT ID3DXLine_OnLostDevice(ID3DXLine* line) {
    const fake::Held held = fake::record("ID3DXLine_OnLostDevice", line);
    fake::requireObject(line, "ID3DXLine_OnLostDevice");
    return fake::holdResources(line, false);
}

HRESULT ID3DXLine_OnResetDevice(ID3DXLine* line) {
    const fake::Held held = fake::record("ID3DXLine_OnResetDevice", line);
    fake::requireObject(line, "ID3DXLine_OnResetDevice");
    return fake::holdResources(line, true);
}

DWORD IDirect3D9_Release(IDirect3D9* direct3d) {
    const fake::Held held = fake::record("IDirect3D9_Release", direct3d);
    return fake::release(direct3d, "IDirect3D9_Release");
}

DWORD IDirect3DDevice9_Release(IDirect3DDevice9* device) {
    const fake::Held held = fake::record("IDirect3DDevice9_Release", device);
    fake::deviceCall("Release", device).released = true;
    return fake::release(device, "IDirect3DDevice9_Release");
}

DWORD ID3DXFont_Release(ID3DXFont* font) {
    const fake::Held held = fake::record("ID3DXFont_Release", font);
    return fake::release(font, "ID3DXFont_Release");
}

DWORD ID3DXLine_Release(ID3DXLine* line) {
    const fake::Held held = fake::record("ID3DXLine_Release", line);
    return fake::release(line, "ID3DXLine_Release");
}

DWORD ID3DXSprite_Release(ID3DXSprite* sprite) {
    const fake::Held held = fake::record("ID3DXSprite_Release", sprite);
    return fake::release(sprite, "ID3DXSprite_Release");
}

DWORD IDirect3DTexture9_Release(IDirect3DTexture9* texture) {
    const fake::Held held = fake::record("IDirect3DTexture9_Release", texture);
    return fake::release(texture, "IDirect3DTexture9_Release");
}

INT ID3DXFont_DrawTextW(ID3DXFont* font, ID3DXSprite* sprite, const WCHAR* text, INT count, RECT* rect,
                        DWORD format, D3DCOLOR colour) {
    const fake::Held held = fake::record("DrawTextW", font);
    fake::requireObject(font, "DrawTextW");
    const fake::Device& d = os().device;
    // Drawing needs an open scene and a font of this device that holds its resources; outside one, with a
    // font that let go of them or one made for an earlier device, nothing reaches the back buffer. On a lost
    // device the call fails silently.
    if (!d.inScene || d.releasedFonts.count(reinterpret_cast<uintptr_t>(font)) ||
        !fake::ofCurrentDevice(font))
        return 0;
    if (d.state != fake::DeviceState::Operational) return 13;
    // A count of -1 ends the text at its terminating zero; otherwise exactly that many units are drawn.
    std::u16string drawn = fake::textOf(text);
    if (count >= 0) drawn = std::u16string(text, static_cast<size_t>(count));
    const fake::TextDraw draw{drawn, *rect, colour, count, format, sprite != nullptr};
    os().textDraws.push_back(draw);
    os().device.backBuffer.push_back(draw);
    return 13;
}

} // namespace win
