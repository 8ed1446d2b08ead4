// A scriptable, in-memory stand-in for the operating system behind platform/windows_api.h. The world is
// laid out as Windows is, one area a file: processes (kernel), windowing and messages (the window manager),
// input (activation, keyboard, window menu), display (monitors, DPI, metrics, frames), direct3d (Direct3D 9
// and D3DX), shell (taskbar, icons, cursors, message boxes, DWM) and text (code pages). Each area's header
// holds its part of the world; this one puts them together, with what every area shares: the call log,
// scripted failures and world changes, absent functions and handles. Every call is logged with its
// arguments (unless the log is switched off).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory_resource>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_api.h"
#include "tests/fake/direct3d.h"
#include "tests/fake/display.h"
#include "tests/fake/input.h"
#include "tests/fake/messages.h"
#include "tests/fake/processes.h"
#include "tests/fake/shell.h"
#include "tests/fake/text.h"
#include "tests/fake/windowing.h"

namespace fake {

// Errors several areas answer with.
inline constexpr win::HRESULT E_HANDLE = static_cast<win::HRESULT>(0x80070006u);
inline constexpr win::HRESULT E_INVALIDARG = static_cast<win::HRESULT>(0x80070057u);
inline constexpr win::HRESULT E_OUTOFMEMORY = static_cast<win::HRESULT>(0x8007000Eu);

// The functions newer than Windows 7 that the program may find missing. Os::absentFunctions lists those
// the fake system lacks; WINDOWS_7 is all of them.
inline const std::set<std::string> WINDOWS_7 = {
    "GetDpiForWindow",          "GetDpiForSystem",          "SystemParametersInfoForDpi",
    "GetSystemMetricsForDpi",   "GetDpiForMonitor",         "InitCommonControlsEx",
    "AdjustWindowRectExForDpi", "SetDefaultDllDirectories", "IsWow64Process2"};
// Windows 8.1: the monitor's DPI through shcore, nothing of Windows 10's.
inline const std::set<std::string> WINDOWS_8_1 = {
    "GetDpiForWindow",        "GetDpiForSystem",          "SystemParametersInfoForDpi",
    "GetSystemMetricsForDpi", "AdjustWindowRectExForDpi", "IsWow64Process2"};

struct Os;

// A change of the scripted world made just before the nth call (counted from 1 since the reset) of a
// function, named as the call log names it: a game that exits between any two of the program's calls.
struct WorldChange {
    std::string function;
    size_t nth;
    std::function<void(Os&)> change;
};

// Every memory read opens and closes a handle, and a game's memory is many small regions; their nodes come
// from this pool, which reuses them, rather than each from the allocator. The first base of Os, so it
// outlives every container that uses it.
struct NodePool {
    std::pmr::unsynchronized_pool_resource nodes;
};

struct Os : NodePool,
            ProcessArea,
            WindowArea,
            MessageArea,
            InputArea,
            DisplayArea,
            Direct3DArea,
            ShellArea,
            TextArea {
    Os() : ProcessArea(&nodes), DisplayArea(&nodes) {}

    // Calls scripted to fail, by function name ("RegisterClassExW", "CreateWindowExW",
    // "IDirect3D9_CreateDevice", "D3DXCreateFontW", "D3DXCreateTextureFromFileInMemory", ...): which of its
    // calls fail, counted from 1; 0 makes every call fail. A failing creation leaves its out pointer null.
    std::map<std::string, std::set<size_t>> failures;
    std::set<std::string> absentFunctions; // missing from this system: they answer as their failure does

    // What the program did.
    std::vector<std::string> calls;           // empty while the call log is off
    std::vector<std::thread::id> callThreads; // the calling thread of each entry of `calls`
    // Calls whose text starts with `prefix`, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;
    size_t countCalls(const std::string& prefix) const;

    // Run by the call they name, before it does anything. Every call is counted for them, by its name in the
    // call log, whether or not the log is on.
    std::vector<WorldChange> worldChanges;
    std::map<std::string, size_t, std::less<>> callCounts;

    // Internal bookkeeping.
    uintptr_t nextHandle = 0x1000;
    std::map<std::string, size_t> functionCalls; // for `failures`
    win::HANDLE newHandle();
};

// One thread at a time inside the fake while tests run the program's two threads at once (os.cpp). Held
// from a call's start to its end, and let go while the call runs the program's own code (a window
// procedure) or waits (Sleep, an empty queue). Under ThreadSanitizer the lock and the fake's own memory are
// hidden from it: the fake is Windows, whose locks must not hide a race between the program's threads.
class Held {
  public:
    Held();
    ~Held();
    Held(Held&& other) noexcept : owns(other.owns) { other.owns = false; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held& operator=(Held&&) = delete;

  private:
    bool owns = false;
};

// Lets go of the fake for the program's own code, or a wait, and takes it again after.
class LetGo {
  public:
    LetGo();
    ~LetGo();
    LetGo(const LetGo&) = delete;
    LetGo& operator=(const LetGo&) = delete;

  private:
    int saved = 0;
};

// For a test that changes the world while the program's threads run: the fake held as a call holds it.
[[nodiscard]] Held hold();

// Off by default: each test's threads take turns, and nothing in the fake waits. On, the program's threads
// may call it at once, Sleep sleeps (a millisecond, whatever it is asked) and GetMessageW waits for a post on
// an empty queue. Set before the threads start; kept across reset().
void runThreadsAtOnce(bool on);
bool threadsRunAtOnce();

// The one fake operating system; reset() gives a fresh, empty one.
Os& os();
void reset();

// On by default and kept across reset(). Formatting every call dominates a fuzzer's run, which needs only
// memoryReads.
void setCallLog(bool on);

} // namespace fake
