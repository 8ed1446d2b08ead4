// Where a library the program binds by name is loaded from: the system folder only, never the program's own
// folder, the current directory or PATH, where a file of the same name left by anyone would run with the
// player's rights. Portable, so the decision can be tested natively; the win32 binding carries it out.
#pragma once

#include <string>
#include <string_view>

#include "platform/windows_api.h"

// LoadLibraryExW's file name and flags. An empty name: the library cannot be loaded safely, so not at all.
struct LibraryLoad {
    std::u16string fileName;
    win::DWORD flags;
    bool operator==(const LibraryLoad&) const = default;
};

// searchFlagsSupported: the system knows LOAD_LIBRARY_SEARCH_SYSTEM32, as it does exactly when kernel32 has
// SetDefaultDllDirectories (Windows 8, or Windows 7 with KB2533623); elsewhere the flag is an invalid
// parameter. systemFolder: GetSystemDirectoryW's answer, empty when that failed. The library's name is a
// bare ASCII file name.
LibraryLoad systemLibraryLoad(std::string_view library, bool searchFlagsSupported,
                              std::u16string_view systemFolder);
