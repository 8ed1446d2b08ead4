// Processes, their memory, snapshots and access rights, the own token, threads, the clock and the loader: the
// kernel part of the fake's world. What it models is in processes.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows_api.h"

namespace fake {

// Thrown by TerminateProcess on the own process and by ExitProcess: the call "does not return".
struct ProcessTerminated {
    win::UINT exitCode;
};

// Which call ended the own process, with the handle it was given (null for ExitProcess).
struct Ending {
    std::string call;
    win::HANDLE process;
    win::UINT exitCode;
};

inline constexpr win::DWORD PROCESS_VM_READ = 0x0010;
inline constexpr win::DWORD PROCESS_QUERY_INFORMATION = 0x0400;
// Where the own executable is loaded: its module handle.
inline constexpr uintptr_t OWN_MODULE = 0x00400000;
// The own process as snapshots list it, and the errors the snapshot functions leave.
inline constexpr const char* OWN_IMAGE_NAME = "talent-overlay.exe";
inline constexpr win::DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr win::DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr win::DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr win::DWORD SYNCHRONIZE = 0x00100000;
// What a process started by another account (another user, a service) grants a program that does not hold
// the debug privilege, elevated or not: its default DACL lets others query it and wait for it, nothing more.
inline constexpr win::DWORD OTHER_ACCOUNT_DENIES = ~(win::PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE);

struct Module {
    std::string name;
    uint32_t base;
};

// Region start -> bytes. Built on the owning Os's pool (see NodePool) by addProcess.
using ProcessMemory = std::pmr::map<uint32_t, std::pmr::vector<uint8_t>>;

struct Process {
    win::DWORD id;
    std::string imageName;
    std::vector<Module> modules;
    ProcessMemory memory;
    // Rights this process refuses the program: OpenProcess asking any of them fails with ERROR_ACCESS_DENIED,
    // and so does a module snapshot, which needs query and read rights. A process running elevated, or a
    // protected one, refuses a program that is not elevated every right (EVERY_RIGHT).
    win::DWORD deniedRights = 0;
    // Rights a driver (a security product, the game's protection) takes off every handle to this process as
    // it is made: OpenProcess succeeds, but the handle lacks them, so that with PROCESS_VM_READ taken every
    // read fails, and so does a module snapshot, which reads the process.
    win::DWORD strippedRights = 0;
    // How many of the next module snapshots of this process fail with ERROR_BAD_LENGTH, as while it loads
    // or unloads modules; the ones after them work.
    size_t moduleSnapshotsBusy = 0;
    // How many of the next module snapshots fail with ERROR_PARTIAL_COPY, as while the process is still
    // starting and its loader's list is not there to read yet.
    size_t moduleSnapshotsStarting = 0;
    // A 64-bit process, on a 64-bit Windows: a module snapshot by this 32-bit program always fails with
    // ERROR_PARTIAL_COPY, IsWow64Process says it does not run under WOW64, and IsWow64Process2 that it runs
    // natively.
    bool sixtyFourBit = false;
};
inline constexpr win::DWORD EVERY_RIGHT = 0xFFFFFFFF;

// One wait of a thread (Sleep), whether or not the call log is on.
struct Wait {
    std::thread::id thread;
    win::DWORD milliseconds;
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

// What a process handle refers to, and the rights OpenProcess gave it.
struct OpenedProcess {
    win::DWORD id;
    win::DWORD access;
    bool sixtyFourBit = false; // kept, as a handle keeps the process object after it exits
};

// One OpenProcess call: the process and the rights asked for, and the handle it gave (null when refused).
struct ProcessOpen {
    win::DWORD id;
    win::DWORD access;
    win::HANDLE handle;
};

struct Os;

// The kernel's part of the world.
struct ProcessArea {
    explicit ProcessArea(std::pmr::memory_resource* nodes)
        : openHandles(nodes), processHandles(nodes), snapshots(nodes), tokens(nodes), pool(nodes) {}

    // Scripted world.
    std::vector<Process> processes;
    win::SYSTEMTIME localTime{2026, 12, 6, 12, 14, 5, 9, 0};
    win::DWORD ownProcessId = 4242;
    // The own process's token: whether it runs elevated (TokenElevation).
    bool ownProcessElevated = false;
    // The machine Windows runs on: AMD64 or ARM64 for a 64-bit Windows, where this 32-bit x86 program runs
    // under emulation; I386 for a 32-bit Windows, where no process is 64-bit.
    win::WORD nativeMachine = win::IMAGE_FILE_MACHINE_AMD64;
    bool sixtyFourBitWindows() const { return nativeMachine != win::IMAGE_FILE_MACHINE_I386; }
    bool terminationRefused = false;
    bool snapshotsFail = false;
    // Run one at a time, each just before a snapshot is taken: the world as that snapshot sees it.
    std::deque<std::function<void(Os&)>> beforeSnapshot;

    // What the program did.
    size_t memoryReads = 0; // ReadProcessMemory calls, counted whether or not the log is on
    // Called with the address at every ReadProcessMemory, before it reads: what the program had computed by
    // the time it read a given statistic.
    std::function<void(uint32_t address)> onMemoryRead;
    HandleSet openHandles;
    std::vector<ProcessOpen> processOpens; // every OpenProcess, whether or not it gave a handle
    // Handle misuse Windows answers with ERROR_INVALID_HANDLE (and, under a debugger, an exception): closing
    // a null handle.
    std::vector<std::string> handleFaults;
    // What SetDefaultDllDirectories last accepted (0: never called, or absent).
    win::DWORD defaultDllDirectories = 0;
    // Each thread's last error, as SetLastError leaves it for GetLastError.
    std::map<std::thread::id, win::DWORD> lastErrors;
    std::vector<ThreadStart> threads;
    std::vector<Wait> waits;      // every Sleep, in order
    std::optional<Ending> ending; // set by the call that ended the own process

    // What a game that exits leaves behind: its process is gone from snapshots and from OpenProcess, and a
    // handle to it that is still open reads nothing. (Its window goes with removeTopLevelWindow.)
    void endProcess(win::DWORD id);

    // Scripting helpers.
    // Listed by snapshots in the order added, or at `listedAt` (0: first) when given.
    Process& addProcess(win::DWORD id, std::string imageName, std::optional<size_t> listedAt = std::nullopt);
    Process& process(win::DWORD id);
    void mapMemory(win::DWORD id, uint32_t address, uint32_t size);
    // A region holding exactly these bytes, readable up to its end and no further.
    void mapBytes(win::DWORD id, uint32_t address, std::initializer_list<uint8_t> bytes);
    void writeInt32(win::DWORD id, uint32_t address, int32_t value);
    void writeFloat(win::DWORD id, uint32_t address, float value);

    // Internal bookkeeping.
    HandleMap<OpenedProcess> processHandles;
    struct Snapshot {
        std::vector<win::PROCESSENTRY32> processes;
        std::vector<win::MODULEENTRY32> modules;
        size_t position = 0;
    };
    HandleMap<Snapshot> snapshots;
    HandleMap<win::DWORD> tokens; // the own process's token handles, with the rights each was opened with

  private:
    std::pmr::memory_resource* pool;
};

} // namespace fake
