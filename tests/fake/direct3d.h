// Direct3D 9 and D3DX: the overlay's device and its states, scenes, presents, lost devices and resets, and
// the D3DX font, sprite, line and textures. What it models is in direct3d.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// What Present answers once the device's window is gone: HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE).
inline constexpr win::HRESULT E_INVALID_WINDOW_HANDLE = static_cast<win::HRESULT>(0x80070578u);
using win::D3DERR_DRIVERINTERNALERROR;

// Thrown by a method called on a null object, where Windows would crash.
struct NullObjectCall {
    std::string method;
};

// Thrown by a method called on an object after its last Release, or on a device that a newer one replaced
// (the fake keeps one device), where Windows would use freed memory.
struct ReleasedObjectCall {
    std::string method;
};

// Thrown by a call on a device whose last Reset failed, other than Reset, TestCooperativeLevel or Release,
// where Windows may raise an exception (IDirect3DDevice9::Reset).
struct CallAfterFailedReset {
    std::string method;
};

struct TextDraw {
    std::u16string text; // up to the terminating zero when the count is -1
    win::RECT box;
    win::D3DCOLOR colour;
    win::INT count;
    win::DWORD format;
    bool withSprite;
};

struct FontCreation {
    win::INT height;
    win::UINT width, weight, mipLevels;
    win::BOOL italic;
    win::DWORD charSet, outputPrecision, quality, pitchAndFamily;
    std::u16string faceName;
};

// The states of a Direct3D 9 device. Operational -> Lost when Windows takes the device away; Lost ->
// NotReset when it may be reset; NotReset (or Operational) -> Operational only by a successful Reset. A
// failed Reset leaves a device Lost unless it was NotReset.
enum class DeviceState { Operational, Lost, NotReset };

// A scripted move of the device's state, made just before the nth call (counted from 1) of a device method
// ("Present", "TestCooperativeLevel", "Reset", "Clear", ...). Scripts move the state; the device answers
// from it.
struct DeviceMove {
    std::string method;
    size_t nth;
    DeviceState to;
};

// The overlay's Direct3D device as Windows keeps it: its state, whether a scene is open, which thread
// created it (Reset fails on any other), its render states, what is drawn and what is shown.
struct Device {
    std::thread::id creator;
    win::HWND window = nullptr;
    DeviceState state = DeviceState::Operational;
    bool inScene = false;
    std::map<win::DWORD, win::DWORD> renderStates;
    // D3DX objects holding device resources; Reset fails while any does (OnLostDevice lets go of them).
    std::set<uintptr_t> holdingResources;
    // Fonts that let go of their resources: they draw nothing until OnResetDevice.
    std::set<uintptr_t> releasedFonts;
    std::vector<win::D3DPRESENT_PARAMETERS> resets; // each record Reset was given, as given
    std::vector<DeviceMove> script;
    std::map<std::string, size_t> methodCalls; // calls of each device method so far, for the script
    // The texts drawn into the back buffer since the last Clear (a discarded back buffer keeps what it had),
    // and what the last successful Present showed.
    std::vector<TextDraw> backBuffer, screen;
    size_t presents = 0; // successful ones
    // While set, every Present fails with it (a driver's internal error, say), as long as the device is
    // not lost.
    win::HRESULT presentError = win::D3D_OK;
    // The back buffer's size, as the device filled it in at its creation or last reset.
    win::UINT backBufferWidth = 0, backBufferHeight = 0;
    // While set, every Reset fails with it and changes nothing (a driver's internal error, say).
    win::HRESULT resetError = win::D3D_OK;
    // Set by a Reset that failed, cleared by one that works: until then only Reset, TestCooperativeLevel and
    // Release may be called.
    bool resetFailed = false;
    // While set, TestCooperativeLevel answers it (a driver's internal error), whatever the state.
    win::HRESULT levelError = win::D3D_OK;
    // Which device this is, counted from 1 since the reset: its handle and its D3DX objects' differ by it.
    size_t generation = 0;
    bool released = false;
};

struct ScreenText {
    std::u16string text;
    win::RECT place;
    win::D3DCOLOR colour;
};

// Direct3D's part of the world.
struct Direct3DArea {
    bool direct3dMissing = false;
    std::vector<TextDraw> textDraws;
    std::vector<FontCreation> fonts;
    std::vector<win::D3DPRESENT_PARAMETERS> presentParameters; // as given to CreateDevice
    Device device;
    std::vector<std::vector<uint8_t>> textures;
    // While set, CreateDevice fails with it, leaving its out pointer null (a remote session, a basic display
    // driver, a broken one).
    win::HRESULT createDeviceError = win::D3D_OK;
    size_t devicesMade = 0;
    size_t framesShown = 0; // successful presents of every device since the reset
    // Objects given up by their last Release, and the device each D3DX object was made for (its generation).
    std::set<uintptr_t> releasedObjects;
    std::map<uintptr_t, size_t> objectDevice;
    // Another program holds exclusive fullscreen: every other device is lost until it ends, and may then be
    // reset. While held the shell reports a full-screen Direct3D application unless told otherwise.
    bool exclusiveFullscreenHeld = false;
    // Called with the method's name before every call on Direct3D, the device or a D3DX object, on the
    // calling thread: a test's look at who touches the device.
    std::function<void(const std::string& method)> deviceCallWatch;
    void holdExclusiveFullscreen(bool held);
    // The texts of the last frame presented, where the screen shows them: Present with no rectangles
    // stretches the back buffer over the device window's client area, and a hidden or minimised window shows
    // nothing.
    std::vector<ScreenText> screenTexts();
};

} // namespace fake
