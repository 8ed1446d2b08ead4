// Toolhelp snapshots, FindWindowExA, TerminateProcess and the timed message box.
#include "gameaccess/process_lookup.h"

#include <cstring>

#include "platform/wide_text.h"

namespace {

// A fixed-size name field, read up to its first zero byte and never past 256 bytes.
template <size_t N> std::string_view nameField(const char (&field)[N]) {
    constexpr size_t limit = N < 256 ? N : 256;
    return std::string_view(field, strnlen(field, limit));
}

// The first process in snapshot order whose image name matches, ignoring ASCII case. Unknown when the
// snapshot fails (Windows asks callers to retry one that fails with ERROR_BAD_LENGTH) or has no first entry.
ProcessPresence findProcessEntry(win::DWORD snapshotFlags, std::string_view imageName, ProcessId* found) {
    win::HANDLE snapshot = win::CreateToolhelp32Snapshot(snapshotFlags, 0);
    if (snapshot == win::INVALID_HANDLE_VALUE) return ProcessPresence::Unknown;
    const std::string wanted = toLowerAscii(imageName);
    win::PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    win::BOOL more = win::Process32First(snapshot, &entry);
    ProcessPresence presence = more ? ProcessPresence::Absent : ProcessPresence::Unknown;
    for (; more; more = win::Process32Next(snapshot, &entry)) {
        if (toLowerAscii(nameField(entry.szExeFile)) == wanted) {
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

RemoteAddress findModuleBase(ProcessId process, std::string_view moduleName) {
    if (process == 0) return 0;
    win::HANDLE snapshot = win::CreateToolhelp32Snapshot(win::TH32CS_SNAPMODULE, process);
    if (snapshot == win::INVALID_HANDLE_VALUE) return 0;
    win::MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    RemoteAddress base = 0;
    for (win::BOOL more = win::Module32First(snapshot, &entry); more;
         more = win::Module32Next(snapshot, &entry)) {
        // A zero base marks the end of usable entries.
        if (entry.modBaseAddr == nullptr) break;
        if (nameField(entry.szModule) == moduleName) {
            base = static_cast<RemoteAddress>(reinterpret_cast<uintptr_t>(entry.modBaseAddr));
            break;
        }
    }
    win::CloseHandle(snapshot);
    return base;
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
