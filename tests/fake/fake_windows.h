// A scriptable, in-memory stand-in for the operating system behind platform/windows_api.h: processes with
// names, modules and memory; top-level windows; windows and classes the program creates; message boxes;
// a message queue; the local clock; a recording Direct3D device and font. Every call is logged with its
// arguments (unless the log is switched off), and the handles the program holds open are tracked.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory_resource>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// Thrown by TerminateProcess on the own process: the call "does not return".
struct ProcessTerminated {
    win::UINT exitCode;
};

// Thrown by GetMessageA on an empty queue, where the real call would wait for ever: a test that reaches it
// has a loop that would hang.
struct BlocksForever {};

struct Module {
    std::string name;
    uint32_t base;
};

// Region start -> bytes. Built on the owning Os's pool (see Os::nodes) by addProcess.
using ProcessMemory = std::pmr::map<uint32_t, std::pmr::vector<uint8_t>>;

struct Process {
    win::DWORD id;
    std::string imageName;
    std::vector<Module> modules;
    ProcessMemory memory;
};

struct TopLevelWindow {
    win::HWND handle;
    std::string className;
    std::string title;
    win::RECT rect;
};

struct CreatedWindow {
    win::HWND handle;
    win::DWORD exStyle;
    std::string className;
    std::string title;
    win::DWORD style; // WS_VISIBLE follows ShowWindow
    int x, y, width, height;
    win::HWND parent;
    uintptr_t menu;
    bool enabled = true;
    bool destroyed = false;
    win::WPARAM checkState = 0;
};

struct MessageBoxShown {
    win::HWND owner;
    std::string text;
    std::string caption;
    win::UINT type;
    win::WORD languageId;
    win::DWORD timeoutMs;
};

struct TextDraw {
    std::string text;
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
    std::string faceName;
};

// The overlay's Direct3D device as Windows keeps it: whether a scene is open, whether the device is lost,
// which thread created it (Reset fails on any other), its render states, and scripted results.
struct Device {
    std::thread::id creator;
    win::HWND window = nullptr;
    bool inScene = false;
    bool lost = false; // from a Present that reported the loss until a successful Reset
    std::map<win::DWORD, win::DWORD> renderStates;
    // D3DX objects holding device resources; Reset fails while any does (OnLostDevice lets go of them).
    std::set<uintptr_t> holdingResources;
    std::vector<win::D3DPRESENT_PARAMETERS> resets; // each record Reset was given, as given
    // Scripted results, taken one per call; once empty, the device answers from its state.
    std::deque<win::HRESULT> presentResults, cooperativeLevels, resetResults;
};

// The record a window procedure receives with WM_NCCREATE and WM_CREATE, in the platform's field order.
struct CreateStruct {
    void* createParams;
    win::HINSTANCE instance;
    win::HMENU menu;
    win::HWND parent;
    int height, width, y, x;
    win::LONG style;
    const char* name;
    const char* className;
    win::DWORD exStyle;
};

struct ThreadStart {
    win::THREAD_START_ROUTINE start;
    void* parameter;
    uintptr_t stackSize;
    win::DWORD creationFlags;
    bool withSecurity;
};

// Handle bookkeeping, built on an Os's pool. Not with braces: a HANDLE is a pointer, so a set written
// {&pool} would hold the pool's address.
using HandleSet = std::pmr::set<win::HANDLE>;
template <typename T> using HandleMap = std::pmr::map<win::HANDLE, T>;

struct Os {
    // Every memory read opens and closes a handle, and a game's memory is many small regions; their nodes
    // come from this pool, which reuses them, rather than each from the allocator. Declared first, so it
    // outlives every container that uses it.
    std::pmr::unsynchronized_pool_resource nodes;

    // Scripted world.
    std::vector<Process> processes;
    std::vector<TopLevelWindow> topLevelWindows;
    win::SYSTEMTIME localTime{2026, 12, 6, 12, 14, 5, 9, 0};
    win::DWORD ownProcessId = 4242;
    bool terminationRefused = false;
    bool snapshotsFail = false;
    bool direct3dMissing = false;
    bool deviceCreationFails = false;
    int screenWidth = 1280, screenHeight = 1024;
    std::set<int> keysDown;
    std::deque<win::MSG> messageQueue; // GetMessageA takes from here; on an empty one it throws BlocksForever
    int getMessageErrors = 0;          // this many GetMessageA calls fail with -1 before the queue is read

    // What the program did.
    std::vector<std::string> calls;           // empty while the call log is off
    std::vector<std::thread::id> callThreads; // the calling thread of each entry of `calls`
    size_t memoryReads = 0;                   // ReadProcessMemory calls, counted whether or not the log is on
    // Called with the address at every ReadProcessMemory, before it reads: what the program had computed by
    // the time it read a given statistic.
    std::function<void(uint32_t address)> onMemoryRead;
    HandleSet openHandles = HandleSet(&nodes);
    std::vector<MessageBoxShown> messageBoxes;
    std::vector<TextDraw> textDraws;
    std::vector<FontCreation> fonts;
    std::vector<ThreadStart> threads;
    std::vector<win::WNDCLASSEXA> registeredClasses;
    std::vector<std::string> registeredClassNames;
    std::vector<CreatedWindow> windows;
    std::vector<win::D3DPRESENT_PARAMETERS> presentParameters; // as given to CreateDevice
    Device device;
    std::vector<std::vector<uint8_t>> textures;
    int quitPosts = 0;

    // Scripting helpers.
    Process& addProcess(win::DWORD id, std::string imageName);
    Process& process(win::DWORD id);
    void mapMemory(win::DWORD id, uint32_t address, uint32_t size);
    // A region holding exactly these bytes, readable up to its end and no further.
    void mapBytes(win::DWORD id, uint32_t address, std::initializer_list<uint8_t> bytes);
    void writeInt32(win::DWORD id, uint32_t address, int32_t value);
    void writeFloat(win::DWORD id, uint32_t address, float value);
    win::HWND addTopLevelWindow(std::string className, std::string title, win::RECT rect);
    CreatedWindow* window(win::HWND handle);
    CreatedWindow* windowWithTitle(const std::string& title);
    // As IsWindowVisible: the window and every parent it has carry WS_VISIBLE.
    bool isVisible(win::HWND handle);

    // Calls whose text starts with `prefix`, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    size_t countCalls(const std::string& prefix) const;

    // Internal bookkeeping.
    uintptr_t nextHandle = 0x1000;
    HandleMap<win::DWORD> processHandles = HandleMap<win::DWORD>(&nodes);
    struct Snapshot {
        std::vector<win::PROCESSENTRY32> processes;
        std::vector<win::MODULEENTRY32> modules;
        size_t position = 0;
    };
    HandleMap<Snapshot> snapshots = HandleMap<Snapshot>(&nodes);
    win::HANDLE newHandle();
};

// The one fake operating system; reset() gives a fresh, empty one.
Os& os();
void reset();

// On by default and kept across reset(). Formatting every call dominates a fuzzer's run, which needs only
// memoryReads.
void setCallLog(bool on);

} // namespace fake
