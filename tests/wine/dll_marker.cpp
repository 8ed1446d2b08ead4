// A library that only says it was loaded: the Wine checks copy it under the names of the system libraries
// the program binds (d3d9.dll, dwmapi.dll, ...) beside the program and into the current directory. Loaded,
// it appends its own path as a line to the file that DLL_MARKER_TRACE names (a Windows path). It exports
// nothing, so a program that loads it in place of the real library fails to find its function.
#include <windows.h>

#include <cstring>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char trace[MAX_PATH], line[MAX_PATH + 2];
    const DWORD traceLength = GetEnvironmentVariableA("DLL_MARKER_TRACE", trace, MAX_PATH);
    if (traceLength == 0 || traceLength >= MAX_PATH) return TRUE;
    const DWORD length = GetModuleFileNameA(self, line, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TRUE;
    std::strcpy(line + length, "\r\n");
    HANDLE file = CreateFileA(trace, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return TRUE;
    DWORD written = 0;
    WriteFile(file, line, length + 2, &written, nullptr);
    CloseHandle(file);
    return TRUE;
}
