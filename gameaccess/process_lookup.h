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
// The process that owns `window`, when a process snapshot lists it with that image name (ASCII case aside);
// 0 for no window, an owner of another name or gone, or a snapshot that failed. Of several processes of the
// name, the one whose window it is.
ProcessId findWindowOwner(win::HWND window, std::string_view imageName);

// How many module snapshots one lookup takes at most while Windows answers ERROR_BAD_LENGTH (the process is
// loading or unloading modules, and Windows asks for another), or ERROR_PARTIAL_COPY for a 32-bit process
// (still starting). No wait between them: the attach runs on the UI thread, and the refresh once a frame.
inline constexpr int MODULE_SNAPSHOT_TRIES = 4;

// One module lookup: the base, 0 when none was found, and whether Windows refused to list the process's
// modules (ERROR_ACCESS_DENIED): a process that can be opened but not listed blocks reading, where one whose
// module is not listed yet is still loading; and whether it is a 64-bit process, which this 32-bit program
// can never list (ERROR_PARTIAL_COPY, its bitness asked then, and only when `bitness` says so).
struct ModuleLookup {
    RemoteAddress base = 0;
    bool listingRefused = false;
    bool sixtyFourBit = false;
};
// Whether a lookup that meets ERROR_PARTIAL_COPY asks the process's bitness: the attach does, once; a
// refresh, once a frame, does not, so that it opens the game for reading alone.
enum class BitnessQuery { Skip, OnPartialCopy };
ModuleLookup lookUpModule(ProcessId process, std::string_view moduleName,
                          BitnessQuery bitness = BitnessQuery::Skip);
// The base alone.
RemoteAddress findModuleBase(ProcessId process, std::string_view moduleName);

// Whether `process` is known to be a 64-bit process: this program runs under WOW64's emulation and the
// process does not, on a 64-bit Windows. Asked of IsWow64Process2 where Windows has it, else of
// IsWow64Process. Not known (false) where neither answers, or the process refuses the query open. One handle,
// with the limited query right alone, closed before it returns.
bool isSixtyFourBitProcess(ProcessId process);

// Whether the own process runs elevated (its token's TokenElevation). False when Windows cannot say, as
// Windows XP, which has no elevation, cannot.
bool ownProcessElevated();

// Ends the own process with exit code 0; does not return.
[[noreturn]] void endOwnProcess();

// A null caption shows as "信息".
void showTimedMessage(const char* text, const char* caption, win::HWND owner, win::UINT type,
                      win::DWORD timeoutMs);
