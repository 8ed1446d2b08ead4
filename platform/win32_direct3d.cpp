// Direct3D 9 and D3DX 9: the device, its resources, and the few interface methods the overlay calls.
#include "platform/windows_api.h"

#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include "platform/bind_by_name.h"

// The headers' method macros carry the names of our functions and would rewrite their definitions.
#undef IDirect3D9_CreateDevice
#undef IDirect3DDevice9_SetRenderState
#undef IDirect3DDevice9_Clear
#undef IDirect3DDevice9_BeginScene
#undef IDirect3DDevice9_EndScene
#undef IDirect3DDevice9_Present
#undef IDirect3DDevice9_TestCooperativeLevel
#undef IDirect3DDevice9_Reset
#undef ID3DXFont_DrawTextW
#undef ID3DXFont_OnLostDevice
#undef ID3DXFont_OnResetDevice
#undef ID3DXFont_Release
#undef ID3DXSprite_OnLostDevice
#undef ID3DXSprite_OnResetDevice
#undef ID3DXLine_OnLostDevice
#undef ID3DXLine_OnResetDevice

namespace {

constexpr const char* d3d9 = "d3d9.dll";
// Two D3DX versions, each for its own functions: a machine needs both.
constexpr const char* d3dx9_43 = "d3dx9_43.dll";
constexpr const char* d3dx9_42 = "d3dx9_42.dll";

SAME_SIZE(D3DPRESENT_PARAMETERS);
SAME_FIELD(D3DPRESENT_PARAMETERS, BackBufferWidth);
SAME_FIELD(D3DPRESENT_PARAMETERS, BackBufferHeight);
SAME_FIELD(D3DPRESENT_PARAMETERS, BackBufferFormat);
SAME_FIELD(D3DPRESENT_PARAMETERS, BackBufferCount);
SAME_FIELD(D3DPRESENT_PARAMETERS, MultiSampleType);
SAME_FIELD(D3DPRESENT_PARAMETERS, MultiSampleQuality);
SAME_FIELD(D3DPRESENT_PARAMETERS, SwapEffect);
SAME_FIELD(D3DPRESENT_PARAMETERS, hDeviceWindow);
SAME_FIELD(D3DPRESENT_PARAMETERS, Windowed);
SAME_FIELD(D3DPRESENT_PARAMETERS, EnableAutoDepthStencil);
SAME_FIELD(D3DPRESENT_PARAMETERS, AutoDepthStencilFormat);
SAME_FIELD(D3DPRESENT_PARAMETERS, Flags);
SAME_FIELD(D3DPRESENT_PARAMETERS, FullScreen_RefreshRateInHz);
SAME_FIELD(D3DPRESENT_PARAMETERS, PresentationInterval);

// Our opaque object types stand for the platform's interfaces.
template <typename Interface, typename Ours> Interface* real(Ours* object) {
    return reinterpret_cast<Interface*>(object);
}

} // namespace

namespace win {

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    static const auto bound = BIND_BY_NAME(d3d9, Direct3DCreate9);
    return reinterpret_cast<IDirect3D9*>(bound(sdkVersion));
}

HRESULT IDirect3D9_CreateDevice(IDirect3D9* direct3d, UINT adapter, UINT deviceType, HWND focusWindow,
                                DWORD behaviourFlags, D3DPRESENT_PARAMETERS* parameters,
                                IDirect3DDevice9** device) {
    return real<::IDirect3D9>(direct3d)->CreateDevice(adapter, static_cast<::D3DDEVTYPE>(deviceType),
                                                      reinterpret_cast<::HWND>(focusWindow), behaviourFlags,
                                                      reinterpret_cast<::D3DPRESENT_PARAMETERS*>(parameters),
                                                      reinterpret_cast<::IDirect3DDevice9**>(device));
}

HRESULT IDirect3DDevice9_SetRenderState(IDirect3DDevice9* device, DWORD state, DWORD value) {
    return real<::IDirect3DDevice9>(device)->SetRenderState(static_cast<::D3DRENDERSTATETYPE>(state), value);
}

HRESULT IDirect3DDevice9_Clear(IDirect3DDevice9* device, DWORD rectCount, const void* rects, DWORD flags,
                               D3DCOLOR colour, float z, DWORD stencil) {
    return real<::IDirect3DDevice9>(device)->Clear(rectCount, static_cast<const ::D3DRECT*>(rects), flags,
                                                   colour, z, stencil);
}

HRESULT IDirect3DDevice9_BeginScene(IDirect3DDevice9* device) {
    return real<::IDirect3DDevice9>(device)->BeginScene();
}

HRESULT IDirect3DDevice9_EndScene(IDirect3DDevice9* device) {
    return real<::IDirect3DDevice9>(device)->EndScene();
}

HRESULT IDirect3DDevice9_Present(IDirect3DDevice9* device, const RECT* source, const RECT* dest,
                                 HWND overrideWindow, const void* dirtyRegion) {
    return real<::IDirect3DDevice9>(device)->Present(
        reinterpret_cast<const ::RECT*>(source), reinterpret_cast<const ::RECT*>(dest),
        reinterpret_cast<::HWND>(overrideWindow), static_cast<const ::RGNDATA*>(dirtyRegion));
}

HRESULT IDirect3DDevice9_TestCooperativeLevel(IDirect3DDevice9* device) {
    return real<::IDirect3DDevice9>(device)->TestCooperativeLevel();
}

HRESULT IDirect3DDevice9_Reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* parameters) {
    return real<::IDirect3DDevice9>(device)->Reset(reinterpret_cast<::D3DPRESENT_PARAMETERS*>(parameters));
}

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
    static const auto bound = BIND_BY_NAME(d3dx9_43, D3DXCreateLine);
    return bound(real<::IDirect3DDevice9>(device), reinterpret_cast<::ID3DXLine**>(line));
}

HRESULT D3DXCreateFontW(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels,
                        BOOL italic, DWORD charSet, DWORD outputPrecision, DWORD quality,
                        DWORD pitchAndFamily, const WCHAR* faceName, ID3DXFont** font) {
    static const auto bound = BIND_BY_NAME(d3dx9_43, D3DXCreateFontW);
    return bound(real<::IDirect3DDevice9>(device), height, width, weight, mipLevels, italic, charSet,
                 outputPrecision, quality, pitchAndFamily, reinterpret_cast<LPCWSTR>(faceName),
                 reinterpret_cast<::ID3DXFont**>(font));
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    static const auto bound = BIND_BY_NAME(d3dx9_42, D3DXCreateSprite);
    return bound(real<::IDirect3DDevice9>(device), reinterpret_cast<::ID3DXSprite**>(sprite));
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
    static const auto bound = BIND_BY_NAME(d3dx9_42, D3DXCreateTextureFromFileInMemory);
    return bound(real<::IDirect3DDevice9>(device), data, size,
                 reinterpret_cast<::IDirect3DTexture9**>(texture));
}

UINT ID3DXFont_Release(ID3DXFont* font) {
    return real<::ID3DXFont>(font)->Release();
}

HRESULT ID3DXFont_OnLostDevice(ID3DXFont* font) {
    return real<::ID3DXFont>(font)->OnLostDevice();
}

HRESULT ID3DXFont_OnResetDevice(ID3DXFont* font) {
    return real<::ID3DXFont>(font)->OnResetDevice();
}

HRESULT ID3DXSprite_OnLostDevice(ID3DXSprite* sprite) {
    return real<::ID3DXSprite>(sprite)->OnLostDevice();
}

HRESULT ID3DXSprite_OnResetDevice(ID3DXSprite* sprite) {
    return real<::ID3DXSprite>(sprite)->OnResetDevice();
}

HRESULT ID3DXLine_OnLostDevice(ID3DXLine* line) {
    return real<::ID3DXLine>(line)->OnLostDevice();
}

HRESULT ID3DXLine_OnResetDevice(ID3DXLine* line) {
    return real<::ID3DXLine>(line)->OnResetDevice();
}

INT ID3DXFont_DrawTextW(ID3DXFont* font, ID3DXSprite* sprite, const WCHAR* text, INT count, RECT* rect,
                        DWORD format, D3DCOLOR colour) {
    return real<::ID3DXFont>(font)->DrawTextW(real<::ID3DXSprite>(sprite), reinterpret_cast<LPCWSTR>(text),
                                              count, reinterpret_cast<::RECT*>(rect), format, colour);
}

} // namespace win
