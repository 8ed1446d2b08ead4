// The kernel: processes, their memory and access rights, snapshots, handles, the own token, threads, the
// clock and the loader. Rules modelled, and where they come from:
// - A process snapshot always lists the caller; a module snapshot of another process needs query and read
//   rights, and may fail with ERROR_BAD_LENGTH while that process loads or unloads modules, until it is
//   taken again after they have loaded (CreateToolhelp32Snapshot, Microsoft Learn). One of a process that
//   does not exist fails with ERROR_INVALID_PARAMETER. A 32-bit caller's module snapshot of a 64-bit process
//   fails with ERROR_PARTIAL_COPY (CreateToolhelp32Snapshot); so does one of a process still starting,
//   before its loader's list exists.
// - IsWow64Process and IsWow64Process2 need PROCESS_QUERY_INFORMATION or PROCESS_QUERY_LIMITED_INFORMATION
//   on the handle. IsWow64Process is TRUE only for a 32-bit process on a 64-bit Windows, and FALSE for a
//   32-bit process on Windows on ARM too; IsWow64Process2 gives a process run under emulation its machine
//   (I386 here), one run natively IMAGE_FILE_MACHINE_UNKNOWN, and the system's machine; its second pointer
//   may be null (IsWow64Process, IsWow64Process2; Windows 10 1709 and later). A process started by another
//   account grants others only query-limited and synchronize rights, elevated or not, unless they enable
//   the debug privilege (Process Security and Access Rights).
// - Process32First, Module32First and their Next functions refuse an entry whose dwSize is wrong; a name that
//   fills its field has no terminating zero (PROCESSENTRY32, MODULEENTRY32).
// - OpenProcess fails with ERROR_INVALID_PARAMETER for no such process and ERROR_ACCESS_DENIED for a
//   right the process refuses (OpenProcess; Process Security and Access Rights). A protected process
//   refuses PROCESS_VM_READ whatever the caller's rights (Protected Processes). A driver's callback may take
//   rights off the handle it grants: the open succeeds with less than it asked (ObRegisterCallbacks,
//   OB_PRE_CREATE_HANDLE_INFORMATION).
// - ReadProcessMemory needs PROCESS_VM_READ on the handle (else ERROR_ACCESS_DENIED), copies up to the
//   first unreadable byte and then fails with ERROR_PARTIAL_COPY, counting what it copied; a handle that
//   outlives its process reads nothing (ReadProcessMemory).
// - A process's token opened with TOKEN_QUERY answers TokenElevation into a TOKEN_ELEVATION; a smaller
//   buffer fails with ERROR_INSUFFICIENT_BUFFER and gives the size needed; Windows before Vista knows no
//   such class and fails with ERROR_INVALID_PARAMETER (OpenProcessToken, GetTokenInformation,
//   TOKEN_INFORMATION_CLASS). GetCurrentProcess gives the pseudo handle -1 (GetCurrentProcess).
//   The low 64 KiB are never mapped (measured under Wine too).
// - CloseHandle of NULL fails with ERROR_INVALID_HANDLE, and under a debugger raises (CloseHandle).
// - TerminateProcess needs PROCESS_TERMINATE or the own pseudo handle; neither it on the own process nor
//   ExitProcess returns (TerminateProcess, ExitProcess).
// - SetDefaultDllDirectories takes only LOAD_LIBRARY_SEARCH_ folders, at least one
//   (SetDefaultDllDirectories).
// - The last error is per thread (GetLastError).
#include "tests/fake/internal.h"

#include <algorithm>
#include <cstring>

namespace fake {

namespace {

// Like the real fields, a name that fills its field has no terminating zero.
template <size_t N> void copyName(char (&field)[N], const std::string& name) {
    std::memset(field, 0, N);
    std::memcpy(field, name.data(), std::min(N, name.size()));
}

Process* findProcess(win::DWORD id) {
    for (Process& p : os().processes)
        if (p.id == id) return &p;
    return nullptr;
}

uint8_t* locate(Process& p, uint32_t address, uint32_t size) {
    auto it = p.memory.upper_bound(address);
    if (it == p.memory.begin()) return nullptr;
    --it;
    const uint64_t offset = uint64_t{address} - it->first;
    if (offset + size > it->second.size()) return nullptr;
    return it->second.data() + offset;
}

// What the bitness questions need of their handle: the own pseudo handle (this program, 32-bit), or a process
// handle with a query right. Whether that process is 64-bit; nothing, with the last error set, for a handle
// they refuse.
std::optional<bool> queriedProcessIsSixtyFourBit(win::HANDLE process) {
    if (process == win::INVALID_HANDLE_VALUE) return false;
    const auto opened = os().processHandles.find(process);
    if (opened == os().processHandles.end()) {
        setLastError(win::ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    if (!(opened->second.access & (PROCESS_QUERY_INFORMATION | win::PROCESS_QUERY_LIMITED_INFORMATION))) {
        setLastError(win::ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    // A 32-bit Windows runs no 64-bit process.
    return opened->second.sixtyFourBit && os().sixtyFourBitWindows();
}

} // namespace

Process& ProcessArea::addProcess(win::DWORD id, std::string imageName, std::optional<size_t> listedAt) {
    const size_t at = std::min(listedAt.value_or(processes.size()), processes.size());
    return *processes.insert(processes.begin() + static_cast<std::ptrdiff_t>(at),
                             Process{id, std::move(imageName), {}, ProcessMemory(pool)});
}

Process& ProcessArea::process(win::DWORD id) {
    for (Process& p : processes)
        if (p.id == id) return p;
    return addProcess(id, "");
}

void ProcessArea::mapMemory(win::DWORD id, uint32_t address, uint32_t size) {
    process(id).memory[address].assign(size, 0);
}

void ProcessArea::mapBytes(win::DWORD id, uint32_t address, std::initializer_list<uint8_t> bytes) {
    process(id).memory[address].assign(bytes.begin(), bytes.end());
}

void ProcessArea::writeInt32(win::DWORD id, uint32_t address, int32_t value) {
    Process& p = process(id);
    uint8_t* at = locate(p, address, 4);
    if (at == nullptr) {
        mapMemory(id, address, 4);
        at = locate(p, address, 4);
    }
    std::memcpy(at, &value, 4);
}

void ProcessArea::writeFloat(win::DWORD id, uint32_t address, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    writeInt32(id, address, bits);
}

void ProcessArea::endProcess(win::DWORD id) {
    std::erase_if(processes, [&](const Process& p) { return p.id == id; });
}

} // namespace fake

namespace win {

using fake::copyName;

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
    const fake::Held held = fake::record("CreateToolhelp32Snapshot", flags, processId);
    if (!os().beforeSnapshot.empty()) {
        const std::function<void(fake::Os&)> script = std::move(os().beforeSnapshot.front());
        os().beforeSnapshot.pop_front();
        script(os());
    }
    // Windows documents ERROR_BAD_LENGTH for a snapshot taken while modules load, and asks for a retry.
    if (fake::failsNow("CreateToolhelp32Snapshot") || os().snapshotsFail) {
        fake::setLastError(ERROR_BAD_LENGTH);
        return INVALID_HANDLE_VALUE;
    }
    fake::Os::Snapshot snapshot;
    if (flags & TH32CS_SNAPPROCESS) {
        snapshot.processes.reserve(os().processes.size() + 1);
        const auto add = [&](win::DWORD id, const std::string& imageName) {
            PROCESSENTRY32 entry{};
            entry.dwSize = sizeof entry;
            entry.th32ProcessID = id;
            copyName(entry.szExeFile, imageName);
            snapshot.processes.push_back(entry);
        };
        for (const fake::Process& p : os().processes)
            add(p.id, p.imageName);
        // Windows lists the caller in every snapshot of processes: one that lists nothing is not a success.
        if (fake::findProcess(os().ownProcessId) == nullptr) add(os().ownProcessId, fake::OWN_IMAGE_NAME);
    }
    if (flags & TH32CS_SNAPMODULE) {
        // Process id 0 means the own process, which has no scripted modules.
        fake::Process* p = fake::findProcess(processId);
        if (p == nullptr && processId != 0) {
            fake::setLastError(fake::ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        // Listing another process's modules opens it for query and read, and reads its loader's list.
        constexpr DWORD listingRights = fake::PROCESS_QUERY_INFORMATION | fake::PROCESS_VM_READ;
        if (p != nullptr && ((p->deniedRights | p->strippedRights) & listingRights)) {
            fake::setLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        // While it loads or unloads modules, its list cannot be read whole.
        if (p != nullptr && p->moduleSnapshotsBusy > 0) {
            --p->moduleSnapshotsBusy;
            fake::setLastError(ERROR_BAD_LENGTH);
            return INVALID_HANDLE_VALUE;
        }
        // A 32-bit caller cannot list a 64-bit process's modules; nor those of one still starting.
        const bool starting = p != nullptr && p->moduleSnapshotsStarting > 0;
        if (starting) --p->moduleSnapshotsStarting;
        if (starting || (p != nullptr && p->sixtyFourBit && os().sixtyFourBitWindows())) {
            fake::setLastError(ERROR_PARTIAL_COPY);
            return INVALID_HANDLE_VALUE;
        }
        // Both lvalues, so the process's list is walked in place rather than copied.
        static const std::vector<fake::Module> noModules;
        const std::vector<fake::Module>& modules = p != nullptr ? p->modules : noModules;
        snapshot.modules.reserve(modules.size());
        for (const fake::Module& m : modules) {
            MODULEENTRY32 entry{};
            entry.dwSize = sizeof entry;
            entry.th32ProcessID = processId;
            entry.modBaseAddr = reinterpret_cast<BYTE*>(uintptr_t{m.base});
            copyName(entry.szModule, m.name);
            snapshot.modules.push_back(entry);
        }
    }
    HANDLE handle = os().newHandle();
    os().snapshots[handle] = std::move(snapshot);
    os().openHandles.insert(handle);
    return handle;
}

namespace {

template <typename Entry>
BOOL nextEntry(HANDLE snapshot, Entry* entry, bool first, std::vector<Entry> fake::Os::Snapshot::*list) {
    auto it = os().snapshots.find(snapshot);
    if (it == os().snapshots.end() || !os().openHandles.count(snapshot)) return FALSE;
    // The real functions refuse an entry whose size field is wrong.
    if (entry->dwSize != sizeof(Entry)) return FALSE;
    fake::Os::Snapshot& s = it->second;
    if (first) s.position = 0;
    if (s.position >= (s.*list).size()) return FALSE;
    *entry = (s.*list)[s.position++];
    return TRUE;
}

} // namespace

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry) {
    const fake::Held held = fake::record("Process32First", snapshot);
    // What Windows answers for a snapshot it found no process in.
    if (fake::failsNow("Process32First")) {
        fake::setLastError(fake::ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return nextEntry(snapshot, entry, true, &fake::Os::Snapshot::processes);
}

BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) {
    const fake::Held held = fake::record("Process32Next", snapshot);
    return nextEntry(snapshot, entry, false, &fake::Os::Snapshot::processes);
}

BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry) {
    const fake::Held held = fake::record("Module32First", snapshot);
    return nextEntry(snapshot, entry, true, &fake::Os::Snapshot::modules);
}

BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry) {
    const fake::Held held = fake::record("Module32Next", snapshot);
    return nextEntry(snapshot, entry, false, &fake::Os::Snapshot::modules);
}

BOOL CloseHandle(HANDLE handle) {
    const fake::Held held = fake::record("CloseHandle", handle);
    // Windows fails it, and under a debugger raises an invalid-handle exception.
    if (handle == nullptr) os().handleFaults.push_back("CloseHandle(NULL)");
    if (!os().openHandles.erase(handle)) {
        fake::setLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    os().processHandles.erase(handle);
    os().snapshots.erase(handle);
    os().tokens.erase(handle);
    return TRUE;
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
    const fake::Held held = fake::record("OpenProcess", desiredAccess, inheritHandle, processId);
    os().processOpens.push_back(fake::ProcessOpen{processId, desiredAccess, nullptr});
    const fake::Process* process = fake::findProcess(processId);
    if (processId == 0 || (processId != os().ownProcessId && process == nullptr)) {
        fake::setLastError(fake::ERROR_INVALID_PARAMETER); // no such process
        return nullptr;
    }
    if (process != nullptr && (process->deniedRights & desiredAccess)) {
        fake::setLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // What a driver takes off is missing from the handle; the open still succeeds.
    const DWORD granted = process != nullptr ? desiredAccess & ~process->strippedRights : desiredAccess;
    HANDLE handle = os().newHandle();
    os().processHandles[handle] =
        fake::OpenedProcess{processId, granted, process != nullptr && process->sixtyFourBit};
    os().openHandles.insert(handle);
    os().processOpens.back().handle = handle;
    return handle;
}

BOOL ReadProcessMemory(HANDLE process, const void* address, void* buffer, uintptr_t size,
                       uintptr_t* bytesRead) {
    const fake::Held held = fake::record("ReadProcessMemory", process, address, size, bytesRead);
    ++os().memoryReads;
    if (os().onMemoryRead) os().onMemoryRead(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
    // Like the platform, the bytes up to the first unreadable one are copied even when the call fails, and
    // bytesRead counts them.
    uintptr_t copied = 0;
    auto it = os().processHandles.find(process);
    DWORD error = it == os().processHandles.end() ? ERROR_INVALID_HANDLE : ERROR_PARTIAL_COPY;
    // Reading needs PROCESS_VM_READ on the handle.
    if (it != os().processHandles.end() && !(it->second.access & fake::PROCESS_VM_READ)) {
        it = os().processHandles.end();
        error = ERROR_ACCESS_DENIED;
    }
    // A handle outlives its process; one that has exited has no memory left to read.
    const fake::Process* target =
        it != os().processHandles.end() ? fake::findProcess(it->second.id) : nullptr;
    if (target != nullptr) {
        const fake::ProcessMemory& memory = target->memory;
        const uint64_t start = reinterpret_cast<uintptr_t>(address);
        while (copied < size) {
            const uint64_t at = start + copied;
            // The low 64 KiB of a 32-bit address space are never mapped.
            if (at < 0x10000 || at > 0xFFFFFFFFu) break;
            auto region = memory.upper_bound(static_cast<uint32_t>(at));
            if (region == memory.begin()) break;
            --region;
            const uint64_t offset = at - region->first;
            if (offset >= region->second.size()) break;
            const uintptr_t n =
                static_cast<uintptr_t>(std::min<uint64_t>(size - copied, region->second.size() - offset));
            std::memcpy(static_cast<uint8_t*>(buffer) + copied, region->second.data() + offset, n);
            copied += n;
        }
    }
    if (bytesRead != nullptr) *bytesRead = copied;
    if (it != os().processHandles.end() && copied == size) return TRUE;
    fake::setLastError(error);
    return FALSE;
}

DWORD GetCurrentProcessId() {
    const fake::Held held = fake::record("GetCurrentProcessId");
    return os().ownProcessId;
}

HANDLE GetCurrentProcess() {
    const fake::Held held = fake::record("GetCurrentProcess");
    return INVALID_HANDLE_VALUE;
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
    const fake::Held held = fake::record("OpenProcessToken", process, desiredAccess, token);
    // Only the own process's token is scripted: through its pseudo handle, or a handle to it.
    const auto opened = os().processHandles.find(process);
    const bool own = process == INVALID_HANDLE_VALUE ||
                     (opened != os().processHandles.end() && opened->second.id == os().ownProcessId);
    if (fake::failsNow("OpenProcessToken") || !own) {
        fake::setLastError(own ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE handle = os().newHandle();
    os().tokens[handle] = desiredAccess;
    os().openHandles.insert(handle);
    *token = handle;
    return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information,
                         DWORD length, DWORD* returnLength) {
    const fake::Held held = fake::record("GetTokenInformation", token, static_cast<int>(informationClass),
                                         information, length, returnLength);
    const auto it = os().tokens.find(token);
    if (it == os().tokens.end()) {
        fake::setLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(it->second & TOKEN_QUERY)) {
        fake::setLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Windows before Vista has no elevation to tell of, and no such class.
    if (fake::failsNow("GetTokenInformation") || informationClass != TokenElevation) {
        fake::setLastError(fake::ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *returnLength = sizeof(TOKEN_ELEVATION);
    if (length < sizeof(TOKEN_ELEVATION) || information == nullptr) {
        fake::setLastError(fake::ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    TOKEN_ELEVATION answer{os().ownProcessElevated ? 1u : 0u};
    std::memcpy(information, &answer, sizeof answer);
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    const fake::Held held = fake::record("TerminateProcess", process, exitCode);
    // The pseudo handle of the own process, or a handle that carries PROCESS_TERMINATE.
    DWORD target = 0;
    if (process == INVALID_HANDLE_VALUE) {
        target = os().ownProcessId;
    } else if (auto it = os().processHandles.find(process);
               it != os().processHandles.end() && (it->second.access & PROCESS_TERMINATE)) {
        target = it->second.id;
    }
    if (target == 0 || os().terminationRefused) return FALSE;
    if (target == os().ownProcessId) {
        os().ending = fake::Ending{"TerminateProcess", process, exitCode};
        throw fake::ProcessTerminated{exitCode};
    }
    return TRUE;
}

HANDLE CreateThread(void* security, uintptr_t stackSize, THREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    const fake::Held held =
        fake::record("CreateThread", security, stackSize, parameter, creationFlags, threadId);
    os().threads.push_back(
        fake::ThreadStart{start, parameter, stackSize, creationFlags, security != nullptr});
    return os().newHandle(); // not tracked: the program neither keeps nor closes it
}

void GetLocalTime(SYSTEMTIME* time) {
    const fake::Held held = fake::record("GetLocalTime");
    *time = os().localTime;
}

void Sleep(DWORD milliseconds) {
    const fake::Held held = fake::record("Sleep", milliseconds);
    os().waits.push_back(fake::Wait{std::this_thread::get_id(), milliseconds});
    if (!fake::threadsRunAtOnce()) return;
    const fake::LetGo waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HINSTANCE GetModuleHandleW(const WCHAR* moduleName) {
    const fake::Held held = fake::record("GetModuleHandleW", moduleName);
    return moduleName == nullptr ? fake::fakeObject<void>(fake::OWN_MODULE) : nullptr;
}

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
    if (fake::absent("IsWow64Process")) return FALSE;
    const fake::Held held = fake::record("IsWow64Process", process);
    const std::optional<bool> sixtyFourBit = fake::queriedProcessIsSixtyFourBit(process);
    if (!sixtyFourBit) return FALSE;
    // Windows on ARM may answer FALSE for a 32-bit x86 process, as documented: the answer it gives here.
    *wow64 = os().nativeMachine == IMAGE_FILE_MACHINE_AMD64 && !*sixtyFourBit ? TRUE : FALSE;
    return TRUE;
}

BOOL IsWow64Process2(HANDLE process, WORD* processMachine, WORD* nativeMachine) {
    if (fake::absent("IsWow64Process2")) return FALSE;
    const fake::Held held = fake::record("IsWow64Process2", process);
    const std::optional<bool> sixtyFourBit = fake::queriedProcessIsSixtyFourBit(process);
    if (!sixtyFourBit) return FALSE;
    const bool emulated = os().sixtyFourBitWindows() && !*sixtyFourBit;
    *processMachine = emulated ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_UNKNOWN;
    if (nativeMachine != nullptr) *nativeMachine = os().nativeMachine;
    return TRUE;
}

DWORD GetLastError() {
    const fake::Held held = fake::record("GetLastError");
    auto it = os().lastErrors.find(std::this_thread::get_id());
    return it != os().lastErrors.end() ? it->second : 0;
}

void ExitProcess(UINT exitCode) {
    const fake::Held held = fake::record("ExitProcess", exitCode);
    os().ending = fake::Ending{"ExitProcess", nullptr, exitCode};
    throw fake::ProcessTerminated{exitCode};
}

BOOL SetDefaultDllDirectories(DWORD directoryFlags) {
    if (fake::absent("SetDefaultDllDirectories")) return FALSE;
    const fake::Held held = fake::record("SetDefaultDllDirectories", directoryFlags);
    // Only the LOAD_LIBRARY_SEARCH_ folders, at least one of them.
    constexpr DWORD searchFolders = 0x200 | 0x400 | 0x800 | 0x1000;
    if (directoryFlags == 0 || (directoryFlags & ~searchFolders) != 0) {
        fake::setLastError(fake::ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    os().defaultDllDirectories = directoryFlags;
    return TRUE;
}

} // namespace win
