// Finding the game by name: its process, window and main module, each from a fresh snapshot that is closed
// before the lookup returns; plus ending the own process and the self-closing message box.
#pragma once

#include <string>
#include <string_view>

#include "gameaccess/game_client.h"

// Folds only the ASCII capitals; a byte of 0x80 or above starts a double-byte character that stays whole.
std::string toLowerAscii(std::string_view text);

// What one full snapshot tells of a process: listed, not listed, or nothing, when the snapshot could not be
// taken or walked. Windows lists the caller in every snapshot of processes, so one with no entry at all is
// not an answer either.
enum class ProcessPresence { Running, Absent, Unknown };
ProcessPresence processPresence(std::string_view imageName);
// Running only when a snapshot lists it.
bool isProcessRunning(std::string_view imageName);
ProcessId findProcessId(std::string_view imageName);
win::HWND findTopLevelWindow(const char* className, const char* windowTitle);
RemoteAddress findModuleBase(ProcessId process, std::string_view moduleName);

// Ends the own process with exit code 0; does not return.
[[noreturn]] void endOwnProcess();

// A null caption shows as "信息".
void showTimedMessage(const char* text, const char* caption, win::HWND owner, win::UINT type,
                      win::DWORD timeoutMs);
