// A scriptable, in-memory stand-in for the operating system behind platform/windows_api.h: processes with
// names, modules and memory; top-level windows; windows and classes the program creates; message boxes;
// a message queue; the local clock; a recording Direct3D device and font. Every call is logged with its
// arguments (unless the log is switched off), and the handles the program holds open are tracked.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// Thrown by TerminateProcess on the own process: the call "does not return".
struct ProcessTerminated {
    win::UINT exitCode;
};

struct Module {
    std::string name;
    uint32_t base;
};

struct Process {
    win::DWORD id;
    std::string imageName;
    std::vector<Module> modules;
    std::map<uint32_t, std::vector<uint8_t>> memory; // region start -> bytes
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
    win::DWORD style;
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

struct ThreadStart {
    win::THREAD_START_ROUTINE start;
    void* parameter;
    uintptr_t stackSize;
    win::DWORD creationFlags;
    bool withSecurity;
};

struct Os {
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
    std::deque<win::MSG> messageQueue; // GetMessageA takes from here; an empty queue reads as WM_QUIT

    // What the program did.
    std::vector<std::string> calls; // empty while the call log is off
    size_t memoryReads = 0;         // ReadProcessMemory calls, counted whether or not the log is on
    std::set<win::HANDLE> openHandles;
    std::vector<MessageBoxShown> messageBoxes;
    std::vector<TextDraw> textDraws;
    std::vector<FontCreation> fonts;
    std::vector<ThreadStart> threads;
    std::vector<win::WNDCLASSEXA> registeredClasses;
    std::vector<std::string> registeredClassNames;
    std::vector<CreatedWindow> windows;
    std::vector<win::D3DPRESENT_PARAMETERS> presentParameters;
    std::vector<std::vector<uint8_t>> textures;
    int quitPosts = 0;

    // Scripting helpers.
    Process& addProcess(win::DWORD id, std::string imageName);
    Process& process(win::DWORD id);
    void mapMemory(win::DWORD id, uint32_t address, uint32_t size);
    void writeInt32(win::DWORD id, uint32_t address, int32_t value);
    void writeFloat(win::DWORD id, uint32_t address, float value);
    win::HWND addTopLevelWindow(std::string className, std::string title, win::RECT rect);
    CreatedWindow* window(win::HWND handle);
    CreatedWindow* windowWithTitle(const std::string& title);

    // Calls whose text starts with `prefix`, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    size_t countCalls(const std::string& prefix) const;

    // Internal bookkeeping.
    uintptr_t nextHandle = 0x1000;
    std::map<win::HANDLE, win::DWORD> processHandles;
    struct Snapshot {
        std::vector<win::PROCESSENTRY32> processes;
        std::vector<win::MODULEENTRY32> modules;
        size_t position = 0;
    };
    std::map<win::HANDLE, Snapshot> snapshots;
    win::HANDLE newHandle();
};

// The one fake operating system; reset() gives a fresh, empty one.
Os& os();
void reset();

// On by default and kept across reset(). Formatting every call dominates a fuzzer's run, which needs only
// memoryReads.
void setCallLog(bool on);

} // namespace fake
