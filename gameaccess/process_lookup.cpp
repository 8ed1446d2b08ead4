// Toolhelp snapshots, FindWindowExA, the own token, TerminateProcess and the timed message box.
#include "gameaccess/process_lookup.h"

#include <cstring>

#include "platform/wide_text.h"

namespace {

// A fixed-size name field, read up to its first zero byte and never past 256 bytes.
template <size_t N> std::string_view nameField(const char (&field)[N]) {
    constexpr size_t limit = N < 256 ? N : 256;
    return std::string_view(field, strnlen(field, limit));
}

// The first process in snapshot order whose image name matches, ignoring ASCII case, and whose id is
// `wantedId` unless that is 0. Unknown when the snapshot fails or has no first entry.
ProcessPresence findProcessEntry(win::DWORD snapshotFlags, std::string_view imageName, ProcessId* found,
                                 ProcessId wantedId = 0) {
    win::HANDLE snapshot = win::CreateToolhelp32Snapshot(snapshotFlags, 0);
    if (snapshot == win::INVALID_HANDLE_VALUE) return ProcessPresence::Unknown;
    const std::string wanted = toLowerAscii(imageName);
    win::PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    win::BOOL more = win::Process32First(snapshot, &entry);
    ProcessPresence presence = more ? ProcessPresence::Absent : ProcessPresence::Unknown;
    for (; more; more = win::Process32Next(snapshot, &entry)) {
        if ((wantedId == 0 || entry.th32ProcessID == wantedId) &&
            toLowerAscii(nameField(entry.szExeFile)) == wanted) {
            presence = ProcessPresence::Running;
            *found = entry.th32ProcessID;
            break;
        }
    }
    win::CloseHandle(snapshot);
    return presence;
}

} // namespace

std::string toLowerAscii(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            folded += static_cast<char>(byte);
            if (i + 1 < text.size() && text[i + 1] == '\0') break;
            if (i + 1 < text.size()) folded += text[++i];
        } else if (byte >= 'A' && byte <= 'Z') {
            folded += static_cast<char>(byte + 0x20);
        } else {
            folded += static_cast<char>(byte);
        }
    }
    return folded;
}

ProcessPresence processPresence(std::string_view imageName) {
    ProcessId ignored = 0;
    return findProcessEntry(win::TH32CS_SNAPALL, imageName, &ignored);
}

bool isProcessRunning(std::string_view imageName) {
    return processPresence(imageName) == ProcessPresence::Running;
}

ProcessId findProcessId(std::string_view imageName) {
    ProcessId found = 0;
    findProcessEntry(win::TH32CS_SNAPPROCESS, imageName, &found); // set only when listed
    return found;
}

win::HWND findTopLevelWindow(const char* className, const char* windowTitle) {
    return win::FindWindowExA(nullptr, nullptr, className, windowTitle);
}

ProcessId findWindowOwner(win::HWND window, std::string_view imageName) {
    if (window == nullptr) return 0;
    win::DWORD owner = 0;
    if (win::GetWindowThreadProcessId(window, &owner) == 0 || owner == 0) return 0;
    ProcessId found = 0;
    findProcessEntry(win::TH32CS_SNAPPROCESS, imageName, &found, owner); // set only when listed so
    return found;
}

ModuleLookup lookUpModule(ProcessId process, std::string_view moduleName, BitnessQuery bitness) {
    ModuleLookup found;
    if (process == 0) return found;
    // Windows fails a module snapshot with ERROR_BAD_LENGTH while the process loads or unloads modules (a
    // game still starting, an overlay being injected) and asks the caller to take it again until it works.
    // ERROR_PARTIAL_COPY is a 64-bit process, which no retry helps, or a 32-bit one still starting, which
    // one may. Any other failure is an answer: no module.
    win::HANDLE snapshot = win::INVALID_HANDLE_VALUE;
    bool bitnessAsked = bitness == BitnessQuery::Skip;
    for (int tries = 0; tries < MODULE_SNAPSHOT_TRIES; ++tries) {
        snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPMODULE, process);
        if (snapshot != win::INVALID_HANDLE_VALUE) break;
        const win::DWORD error = win::GetLastError();
        if (error == win::ERROR_ACCESS_DENIED) found.listingRefused = true;
        if (error == win::ERROR_PARTIAL_COPY && !bitnessAsked) {
            bitnessAsked = true;
            found.sixtyFourBit = isSixtyFourBitProcess(process);
            if (found.sixtyFourBit) break;
        }
        if (error != win::ERROR_BAD_LENGTH && error != win::ERROR_PARTIAL_COPY) break;
    }
    if (snapshot == win::INVALID_HANDLE_VALUE) return found;
    win::MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (win::BOOL more = win::Module32First(snapshot, &entry); more;
         more = win::Module32Next(snapshot, &entry)) {
        // A zero base marks the end of usable entries.
        if (entry.modBaseAddr == nullptr) break;
        if (nameField(entry.szModule) == moduleName) {
            found.base = static_cast<RemoteAddress>(reinterpret_cast<uintptr_t>(entry.modBaseAddr));
            break;
        }
    }
    win::CloseHandle(snapshot);
    return found;
}

RemoteAddress findModuleBase(ProcessId process, std::string_view moduleName) {
    return lookUpModule(process, moduleName).base;
}

bool isSixtyFourBitProcess(ProcessId process) {
    // IsWow64Process2 where Windows has it: on Windows on ARM, IsWow64Process may say that this program runs
    // natively. One that fails for the own process is taken as missing.
    win::WORD ownMachine = win::IMAGE_FILE_MACHINE_UNKNOWN;
    const bool newer = win::IsWow64Process2(win::GetCurrentProcess(), &ownMachine, nullptr) != win::FALSE;
    // Outside emulation this program runs on a 32-bit Windows, which has no 64-bit process.
    if (newer && ownMachine == win::IMAGE_FILE_MACHINE_UNKNOWN) return false;
    win::BOOL ownUnderWow64 = win::FALSE;
    if (!newer && (!win::IsWow64Process(win::GetCurrentProcess(), &ownUnderWow64) || !ownUnderWow64))
        return false;
    // Asking is all the handle is for; Windows grants this right where it refuses reading.
    win::HANDLE handle = win::OpenProcess(win::PROCESS_QUERY_LIMITED_INFORMATION, win::FALSE, process);
    if (handle == nullptr) return false;
    bool sixtyFourBit = false;
    if (newer) {
        win::WORD machine = win::IMAGE_FILE_MACHINE_I386, nativeMachine = win::IMAGE_FILE_MACHINE_I386;
        sixtyFourBit = win::IsWow64Process2(handle, &machine, &nativeMachine) &&
                       machine == win::IMAGE_FILE_MACHINE_UNKNOWN &&
                       (nativeMachine == win::IMAGE_FILE_MACHINE_AMD64 ||
                        nativeMachine == win::IMAGE_FILE_MACHINE_ARM64);
    } else {
        win::BOOL underWow64 = win::TRUE;
        sixtyFourBit = win::IsWow64Process(handle, &underWow64) && !underWow64;
    }
    win::CloseHandle(handle);
    return sixtyFourBit;
}

bool ownProcessElevated() {
    win::HANDLE token = nullptr;
    // Asking is all the token is for.
    if (!win::OpenProcessToken(win::GetCurrentProcess(), win::TOKEN_QUERY, &token)) return false;
    win::TOKEN_ELEVATION elevation{};
    win::DWORD length = 0;
    const win::BOOL answered =
        win::GetTokenInformation(token, win::TokenElevation, &elevation, sizeof elevation, &length);
    win::CloseHandle(token);
    return answered && elevation.TokenIsElevated != 0;
}

void endOwnProcess() {
    win::HANDLE self = win::OpenProcess(win::PROCESS_TERMINATE, win::FALSE, win::GetCurrentProcessId());
    win::TerminateProcess(self, 0);
    // Still here: the termination was refused. A program that could not end would stay without its game,
    // or without any window, for good; ExitProcess cannot be refused and likewise ends every thread first.
    if (self != nullptr) win::CloseHandle(self);
    win::ExitProcess(0);
}

void showTimedMessage(const char* text, const char* caption, win::HWND owner, win::UINT type,
                      win::DWORD timeoutMs) {
    win::MessageBoxTimeoutW(owner, WideText(text != nullptr ? text : ""),
                            WideText(caption != nullptr ? caption : "信息"), type, 0, timeoutMs);
}
