// A d3d9.dll for the Wine checks that loses its device on command, as Windows does behind a locked screen,
// and saves the back buffer on command, for what Windows' compositor would show of it.
// It stands in the system folder, where the program loads d3d9 from, loads Wine's own d3d9.dll from where
// the check kept it and hands out the real objects. A few methods answer
// differently through a copied method table set on the object, so every interface pointer the program holds
// stays the real one and everything else goes straight to Wine.
//
// The environment names three files (Windows paths):
//   D3D9_FAULTS_REAL      Wine's own d3d9.dll
//   D3D9_FAULTS_COMMANDS  a command the test writes whole; taken, and deleted, at the next Present or
//                         TestCooperativeLevel (the second is where the UI thread looks while the render
//                         thread keeps off a lost device):
//                           lock     the device is lost: Present, TestCooperativeLevel and Reset answer
//                                    D3DERR_DEVICELOST; Present shows nothing
//                           unlock   TestCooperativeLevel answers D3DERR_DEVICELOST a few times more, then
//                                    D3DERR_DEVICENOTRESET until a Reset of Wine's own succeeds
//                           restore  the device comes back without a reset
//                           broken   the driver fails: Present answers D3DERR_DRIVERINTERNALERROR from
//                                    then on, on this device; a device created after it works
//                           capture PATH
//                                    the next Present that shows its frame first saves the back buffer,
//                                    as the frame left it, to PATH (a Windows path, the rest of the line):
//                                    a PNG of its pixels with their alpha, which is what Windows'
//                                    compositor blends over the game. A format without alpha
//                                    (X8R8G8B8) is saved opaque, as the compositor takes it
//   D3D9_FAULTS_LOG       one line per call of CreateDevice, Present, TestCooperativeLevel, Reset,
//                         SetRenderState, BeginScene and Clear: "CALL RESULT THREAD", RESULT in hex, THREAD
//                         "creator" when the call ran on the thread that created the device, else "other";
//                         and one line "command WORD" when a command is taken; for a capture, one line
//                         "capture RESULT FORMAT WIDTHxHEIGHT" once its file is written (or could not be),
//                         FORMAT the back buffer's D3DFORMAT in decimal (21 is A8R8G8B8, 22 X8R8G8B8).
// And a number: D3D9_FAULTS_CREATE_FAILURES, how many CreateDevice calls fail first, with
// D3DERR_NOTAVAILABLE, as where no device can be made (0 when not given).
// One device at a time per process is assumed: the fault state is the process's.
#define CINTERFACE
#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/wine/rgba_png.h"

namespace {

enum class DeviceState { Working, Locked, Unlocked, NotReset, Broken };

// How many times TestCooperativeLevel still says "lost" after the unlock, as Windows does for a moment.
constexpr int LOST_ANSWERS_AFTER_UNLOCK = 3;

SRWLOCK guard = SRWLOCK_INIT;
DeviceState state = DeviceState::Working;
int lostAnswersLeft = 0;
DWORD creatorThread = 0;
int createFailuresLeft = 0;
HANDLE logFile = INVALID_HANDLE_VALUE;
char commandPath[MAX_PATH] = {};
// Where the next shown frame's back buffer goes; empty while no capture is asked for.
char capturePath[MAX_PATH] = {};

IDirect3D9Vtbl realDirect3d{};
IDirect3D9Vtbl ourDirect3d{};
IDirect3DDevice9Vtbl realDevice{};
IDirect3DDevice9Vtbl ourDevice{};

// Called with the guard held, so lines from both threads never interleave.
void logLine(const char* text) {
    if (logFile == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(logFile, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void logCall(const char* call, HRESULT result) {
    char line[128];
    std::snprintf(line, sizeof line, "%s 0x%08lX %s\n", call, static_cast<unsigned long>(result),
                  GetCurrentThreadId() == creatorThread ? "creator" : "other");
    logLine(line);
}

// Takes a waiting command, if any, and deletes its file so the test knows it was taken. Guard held.
void takeCommand() {
    if (commandPath[0] == '\0' || GetFileAttributesA(commandPath) == INVALID_FILE_ATTRIBUTES) return;
    HANDLE file =
        CreateFileA(commandPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char text[MAX_PATH + 16] = {};
    DWORD read = 0;
    ReadFile(file, text, sizeof text - 1, &read, nullptr);
    CloseHandle(file);
    DeleteFileA(commandPath);
    text[std::strcspn(text, "\r\n")] = '\0';
    // The command word, then what follows its space.
    const char* argument = "";
    if (char* space = std::strchr(text, ' '); space != nullptr) {
        *space = '\0';
        argument = space + 1;
    }
    if (std::strcmp(text, "lock") == 0) {
        state = DeviceState::Locked;
    } else if (std::strcmp(text, "unlock") == 0) {
        if (state == DeviceState::Locked) {
            state = DeviceState::Unlocked;
            lostAnswersLeft = LOST_ANSWERS_AFTER_UNLOCK;
        }
    } else if (std::strcmp(text, "restore") == 0) {
        state = DeviceState::Working;
    } else if (std::strcmp(text, "broken") == 0) {
        state = DeviceState::Broken;
    } else if (std::strcmp(text, "capture") == 0 && argument[0] != '\0' &&
               std::strlen(argument) < sizeof capturePath) {
        std::strcpy(capturePath, argument);
    } else {
        std::strcpy(text, "unknown");
    }
    char line[64];
    std::snprintf(line, sizeof line, "command %s\n", text);
    logLine(line);
}

bool lostOrLocked() {
    return state == DeviceState::Locked || (state == DeviceState::Unlocked && lostAnswersLeft > 0);
}

// The back buffer's pixels as RGBA rows, copied first into system memory, since a render target cannot be
// locked. A format without alpha gives alpha 255: the compositor takes such a buffer as opaque.
HRESULT readBackBuffer(IDirect3DDevice9* device, D3DSURFACE_DESC& desc, std::vector<std::uint8_t>& rgba) {
    IDirect3DSurface9* back = nullptr;
    HRESULT result = realDevice.GetBackBuffer(device, 0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (FAILED(result)) return result;
    back->lpVtbl->GetDesc(back, &desc);
    IDirect3DSurface9* copy = nullptr;
    result = realDevice.CreateOffscreenPlainSurface(device, desc.Width, desc.Height, desc.Format,
                                                    D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (SUCCEEDED(result)) result = realDevice.GetRenderTargetData(device, back, copy);
    const bool withAlpha = desc.Format == D3DFMT_A8R8G8B8;
    if (SUCCEEDED(result) && !withAlpha && desc.Format != D3DFMT_X8R8G8B8) result = E_NOTIMPL;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(result)) result = copy->lpVtbl->LockRect(copy, &locked, nullptr, D3DLOCK_READONLY);
    if (SUCCEEDED(result)) {
        rgba.resize(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
        std::uint8_t* out = rgba.data();
        for (UINT y = 0; y < desc.Height; ++y) {
            // Each pixel a little-endian 0xAARRGGBB: blue, green, red, alpha in memory.
            const auto* row =
                static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(locked.Pitch) * y;
            for (UINT x = 0; x < desc.Width; ++x, row += 4, out += 4) {
                out[0] = row[2];
                out[1] = row[1];
                out[2] = row[0];
                out[3] = withAlpha ? row[3] : 0xFF;
            }
        }
        copy->lpVtbl->UnlockRect(copy);
    }
    if (copy != nullptr) copy->lpVtbl->Release(copy);
    back->lpVtbl->Release(back);
    return result;
}

// Saves the back buffer to `path` as a PNG and logs the outcome with the buffer's format and size.
void captureBackBuffer(IDirect3DDevice9* device, const char* path) {
    D3DSURFACE_DESC desc{};
    std::vector<std::uint8_t> rgba;
    HRESULT result = readBackBuffer(device, desc, rgba);
    if (SUCCEEDED(result)) {
        const std::vector<std::uint8_t> png = rgbaPng(desc.Width, desc.Height, rgba.data());
        HANDLE file =
            CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file == INVALID_HANDLE_VALUE ||
            !WriteFile(file, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) ||
            written != png.size())
            result = HRESULT_FROM_WIN32(GetLastError());
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    char line[96];
    std::snprintf(line, sizeof line, "capture 0x%08lX %u %ux%u\n", static_cast<unsigned long>(result),
                  static_cast<unsigned>(desc.Format), desc.Width, desc.Height);
    AcquireSRWLockExclusive(&guard);
    logLine(line);
    ReleaseSRWLockExclusive(&guard);
}

HRESULT STDMETHODCALLTYPE present(IDirect3DDevice9* device, const RECT* source, const RECT* dest, HWND window,
                                  const RGNDATA* dirty) {
    AcquireSRWLockExclusive(&guard);
    takeCommand();
    const DeviceState now = state;
    // Only a frame that is shown is saved: while the device is lost or broken, the capture waits.
    char path[MAX_PATH] = {};
    if (now == DeviceState::Working && capturePath[0] != '\0') {
        std::strcpy(path, capturePath);
        capturePath[0] = '\0';
    }
    ReleaseSRWLockExclusive(&guard);
    // Before Present: a discarded back buffer holds nothing defined after it.
    if (path[0] != '\0') captureBackBuffer(device, path);
    // A lost or broken device presents nothing: the screen keeps the last frame that was shown.
    HRESULT result = D3DERR_DEVICELOST;
    if (now == DeviceState::Working) result = realDevice.Present(device, source, dest, window, dirty);
    if (now == DeviceState::Broken) result = D3DERR_DRIVERINTERNALERROR;
    AcquireSRWLockExclusive(&guard);
    logCall("Present", result);
    ReleaseSRWLockExclusive(&guard);
    return result;
}

HRESULT STDMETHODCALLTYPE testCooperativeLevel(IDirect3DDevice9* device) {
    AcquireSRWLockExclusive(&guard);
    takeCommand();
    HRESULT result = D3DERR_DEVICENOTRESET;
    if (state == DeviceState::Working || state == DeviceState::Broken) {
        result = realDevice.TestCooperativeLevel(device);
    } else if (lostOrLocked()) {
        if (state == DeviceState::Unlocked) --lostAnswersLeft;
        result = D3DERR_DEVICELOST;
    } else {
        state = DeviceState::NotReset;
    }
    logCall("TestCooperativeLevel", result);
    ReleaseSRWLockExclusive(&guard);
    return result;
}

HRESULT STDMETHODCALLTYPE reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* parameters) {
    AcquireSRWLockExclusive(&guard);
    // While the screen is locked a reset cannot succeed; after that Wine's own decides, and it fails while a
    // default-pool resource is alive, leaving the device to be reset again.
    HRESULT result = D3DERR_DEVICELOST;
    if (!lostOrLocked()) {
        result = realDevice.Reset(device, parameters);
        state = result == D3D_OK ? DeviceState::Working : DeviceState::NotReset;
    }
    logCall("Reset", result);
    ReleaseSRWLockExclusive(&guard);
    return result;
}

HRESULT STDMETHODCALLTYPE setRenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE which, DWORD value) {
    const HRESULT result = realDevice.SetRenderState(device, which, value);
    char call[48];
    std::snprintf(call, sizeof call, "SetRenderState(%u)", static_cast<unsigned>(which));
    AcquireSRWLockExclusive(&guard);
    logCall(call, result);
    ReleaseSRWLockExclusive(&guard);
    return result;
}

HRESULT STDMETHODCALLTYPE beginScene(IDirect3DDevice9* device) {
    const HRESULT result = realDevice.BeginScene(device);
    AcquireSRWLockExclusive(&guard);
    logCall("BeginScene", result);
    ReleaseSRWLockExclusive(&guard);
    return result;
}

HRESULT STDMETHODCALLTYPE clear(IDirect3DDevice9* device, DWORD count, const D3DRECT* rects, DWORD flags,
                                D3DCOLOR colour, float z, DWORD stencil) {
    const HRESULT result = realDevice.Clear(device, count, rects, flags, colour, z, stencil);
    AcquireSRWLockExclusive(&guard);
    logCall("Clear", result);
    ReleaseSRWLockExclusive(&guard);
    return result;
}

HRESULT STDMETHODCALLTYPE createDevice(IDirect3D9* direct3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                                       DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                                       IDirect3DDevice9** device) {
    AcquireSRWLockExclusive(&guard);
    const bool fails = createFailuresLeft > 0;
    if (fails) --createFailuresLeft;
    ReleaseSRWLockExclusive(&guard);
    const HRESULT result =
        fails ? D3DERR_NOTAVAILABLE
              : realDirect3d.CreateDevice(direct3d, adapter, type, focus, flags, parameters, device);
    AcquireSRWLockExclusive(&guard);
    if (fails && device != nullptr) *device = nullptr;
    logCall("CreateDevice", result);
    ReleaseSRWLockExclusive(&guard);
    if (result != D3D_OK || device == nullptr || *device == nullptr) return result;
    AcquireSRWLockExclusive(&guard);
    // A new device works, whatever became of the one before.
    state = DeviceState::Working;
    creatorThread = GetCurrentThreadId();
    realDevice = *(*device)->lpVtbl;
    ourDevice = realDevice;
    ourDevice.Present = present;
    ourDevice.TestCooperativeLevel = testCooperativeLevel;
    ourDevice.Reset = reset;
    ourDevice.SetRenderState = setRenderState;
    ourDevice.BeginScene = beginScene;
    ourDevice.Clear = clear;
    (*device)->lpVtbl = &ourDevice;
    ReleaseSRWLockExclusive(&guard);
    return result;
}

using CreateFunction = IDirect3D9*(WINAPI*)(UINT);

// False when the variable is missing or longer than the buffer.
bool environmentPath(const char* name, char (&path)[MAX_PATH]) {
    const DWORD length = GetEnvironmentVariableA(name, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return true;
    path[0] = '\0';
    return false;
}

// Wine's own d3d9.dll, kept aside by the check while this one stands in the system folder.
CreateFunction wineCreate() {
    char path[MAX_PATH];
    if (!environmentPath("D3D9_FAULTS_REAL", path)) return nullptr;
    HMODULE wine = LoadLibraryA(path);
    if (wine == nullptr) return nullptr;
    return reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(wine, "Direct3DCreate9")));
}

void openFiles() {
    char logPath[MAX_PATH];
    if (environmentPath("D3D9_FAULTS_LOG", logPath))
        logFile = CreateFileA(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    environmentPath("D3D9_FAULTS_COMMANDS", commandPath);
    char failures[16];
    if (GetEnvironmentVariableA("D3D9_FAULTS_CREATE_FAILURES", failures, sizeof failures) > 0)
        createFailuresLeft = std::atoi(failures);
}

} // namespace

extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT version) {
    static const CreateFunction create = wineCreate();
    if (create == nullptr) return nullptr;
    IDirect3D9* direct3d = create(version);
    if (direct3d == nullptr) return nullptr;
    AcquireSRWLockExclusive(&guard);
    if (logFile == INVALID_HANDLE_VALUE) openFiles();
    realDirect3d = *direct3d->lpVtbl;
    ourDirect3d = realDirect3d;
    ourDirect3d.CreateDevice = createDevice;
    direct3d->lpVtbl = &ourDirect3d;
    ReleaseSRWLockExclusive(&guard);
    return direct3d;
}
