// kernel32: process and module snapshots, process memory, threads and the local clock.
#include "platform/windows_api.h"

#include <windows.h>

#include <tlhelp32.h>

#include "platform/bind_by_name.h"

namespace {

constexpr const char* kernel32 = "kernel32.dll";

static_assert(sizeof(wchar_t) == sizeof(win::WCHAR), "the wide functions take UTF-16 units");

SAME_SIZE(PROCESSENTRY32);
SAME_FIELD(PROCESSENTRY32, dwSize);
SAME_FIELD(PROCESSENTRY32, cntUsage);
SAME_FIELD(PROCESSENTRY32, th32ProcessID);
SAME_FIELD(PROCESSENTRY32, th32DefaultHeapID);
SAME_FIELD(PROCESSENTRY32, th32ModuleID);
SAME_FIELD(PROCESSENTRY32, cntThreads);
SAME_FIELD(PROCESSENTRY32, th32ParentProcessID);
SAME_FIELD(PROCESSENTRY32, pcPriClassBase);
SAME_FIELD(PROCESSENTRY32, dwFlags);
SAME_FIELD(PROCESSENTRY32, szExeFile);

SAME_SIZE(MODULEENTRY32);
SAME_FIELD(MODULEENTRY32, dwSize);
SAME_FIELD(MODULEENTRY32, th32ModuleID);
SAME_FIELD(MODULEENTRY32, th32ProcessID);
SAME_FIELD(MODULEENTRY32, GlblcntUsage);
SAME_FIELD(MODULEENTRY32, ProccntUsage);
SAME_FIELD(MODULEENTRY32, modBaseAddr);
SAME_FIELD(MODULEENTRY32, modBaseSize);
SAME_FIELD(MODULEENTRY32, hModule);
SAME_FIELD(MODULEENTRY32, szModule);
SAME_FIELD(MODULEENTRY32, szExePath);

SAME_SIZE(SYSTEMTIME);
SAME_FIELD(SYSTEMTIME, wYear);
SAME_FIELD(SYSTEMTIME, wMonth);
SAME_FIELD(SYSTEMTIME, wDayOfWeek);
SAME_FIELD(SYSTEMTIME, wDay);
SAME_FIELD(SYSTEMTIME, wHour);
SAME_FIELD(SYSTEMTIME, wMinute);
SAME_FIELD(SYSTEMTIME, wSecond);
SAME_FIELD(SYSTEMTIME, wMilliseconds);

// Out-parameters are passed through, so our integer types must have the platform's widths.
static_assert(sizeof(uintptr_t) == sizeof(SIZE_T));
static_assert(sizeof(win::DWORD) == sizeof(::DWORD));

} // namespace

namespace win {

HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId) {
    static const auto bound = BIND_BY_NAME(kernel32, CreateToolhelp32Snapshot);
    return bound(flags, processId);
}

BOOL Process32First(HANDLE snapshot, PROCESSENTRY32* entry) {
    static const auto bound = BIND_BY_NAME(kernel32, Process32First);
    return bound(snapshot, reinterpret_cast<::PROCESSENTRY32*>(entry));
}

BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32* entry) {
    static const auto bound = BIND_BY_NAME(kernel32, Process32Next);
    return bound(snapshot, reinterpret_cast<::PROCESSENTRY32*>(entry));
}

BOOL Module32First(HANDLE snapshot, MODULEENTRY32* entry) {
    static const auto bound = BIND_BY_NAME(kernel32, Module32First);
    return bound(snapshot, reinterpret_cast<::MODULEENTRY32*>(entry));
}

BOOL Module32Next(HANDLE snapshot, MODULEENTRY32* entry) {
    static const auto bound = BIND_BY_NAME(kernel32, Module32Next);
    return bound(snapshot, reinterpret_cast<::MODULEENTRY32*>(entry));
}

BOOL CloseHandle(HANDLE handle) {
    static const auto bound = BIND_BY_NAME(kernel32, CloseHandle);
    return bound(handle);
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
    static const auto bound = BIND_BY_NAME(kernel32, OpenProcess);
    return bound(desiredAccess, inheritHandle, processId);
}

BOOL ReadProcessMemory(HANDLE process, const void* address, void* buffer, uintptr_t size,
                       uintptr_t* bytesRead) {
    static const auto bound = BIND_BY_NAME(kernel32, ReadProcessMemory);
    return bound(process, address, buffer, size, reinterpret_cast<SIZE_T*>(bytesRead));
}

DWORD GetCurrentProcessId() {
    static const auto bound = BIND_BY_NAME(kernel32, GetCurrentProcessId);
    return bound();
}

HANDLE GetCurrentProcess() {
    static const auto bound = BIND_BY_NAME(kernel32, GetCurrentProcess);
    return bound();
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    static const auto bound = BIND_BY_NAME(kernel32, TerminateProcess);
    return bound(process, exitCode);
}

HANDLE CreateThread(void* security, uintptr_t stackSize, THREAD_START_ROUTINE start, void* parameter,
                    DWORD creationFlags, DWORD* threadId) {
    static const auto bound = BIND_BY_NAME(kernel32, CreateThread);
    // Same stdcall signature, spelled with our integer types.
    return bound(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize,
                 reinterpret_cast<LPTHREAD_START_ROUTINE>(start), parameter, creationFlags,
                 reinterpret_cast<LPDWORD>(threadId));
}

void GetLocalTime(SYSTEMTIME* time) {
    static const auto bound = BIND_BY_NAME(kernel32, GetLocalTime);
    bound(reinterpret_cast<::SYSTEMTIME*>(time));
}

void Sleep(DWORD milliseconds) {
    static const auto bound = BIND_BY_NAME(kernel32, Sleep);
    bound(milliseconds);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, WCHAR* out, int capacity) {
    static const auto bound = BIND_BY_NAME(kernel32, MultiByteToWideChar);
    return bound(codePage, flags, text, length, reinterpret_cast<LPWSTR>(out), capacity);
}

HINSTANCE GetModuleHandleW(const WCHAR* moduleName) {
    static const auto bound = BIND_BY_NAME(kernel32, GetModuleHandleW);
    return bound(reinterpret_cast<LPCWSTR>(moduleName));
}

BOOL IsWow64Process(HANDLE process, BOOL* wow64) {
    static const auto bound = BIND_IF_PRESENT(kernel32, IsWow64Process);
    static_assert(sizeof(BOOL) == sizeof(::BOOL));
    return bound != nullptr ? bound(process, reinterpret_cast<::PBOOL>(wow64)) : FALSE;
}

// Called directly, an import of the executable: binding it at its first call would load a library, which
// may set the very error it is asked for.
DWORD GetLastError() {
    return ::GetLastError();
}

void ExitProcess(UINT exitCode) {
    static const auto bound = BIND_BY_NAME(kernel32, ExitProcess);
    bound(exitCode);
    __builtin_unreachable();
}

} // namespace win
