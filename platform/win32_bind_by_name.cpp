// Resolution of bound functions, and the fatal error when one cannot be found.
#include "platform/windows_api.h"

#include <windows.h>

#include <atomic>

#include "platform/bind_by_name.h"
#include "platform/fatal_message.h"
#include "platform/library_search.h"
#include "platform/wide_text.h"

namespace binding {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the wide functions take UTF-16 units");

// Loader and kernel32 functions are the executable's imports, called directly: binding them would load
// libraries itself.
struct LibrarySearch {
    bool flagsSupported;
    std::u16string systemFolder;
};

LibrarySearch librarySearch() {
    LibrarySearch search{};
    // Windows' own test for the search flags. Kernel32 is loaded with the executable, so nothing is searched.
    search.flagsSupported =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories") != nullptr;
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        search.systemFolder.assign(reinterpret_cast<const char16_t*>(folder), length);
    return search;
}

HMODULE loadSystemLibrary(const char* library) {
    static const LibrarySearch search = librarySearch();
    const LibraryLoad load = systemLibraryLoad(library, search.flagsSupported, search.systemFolder);
    if (load.fileName.empty()) return nullptr;
    return LoadLibraryExW(reinterpret_cast<LPCWSTR>(load.fileName.c_str()), nullptr, load.flags);
}

// The box is itself bound by name, outside bindAddressByName: a missing user32 must not recurse here. The
// decoding of its texts is bound the usual way; should that fail too, the process ends without a box.
[[noreturn]] void failBinding(const char* library, const char* function) {
    static std::atomic<bool> failing{false};
    if (failing.exchange(true)) ExitProcess(static_cast<UINT>(-1));
    const std::string text = fatalBindingMessage(library, function);
    if (HMODULE user32 = loadSystemLibrary("user32.dll")) {
        if (FARPROC address = GetProcAddress(user32, "MessageBoxW")) {
            const auto messageBox =
                reinterpret_cast<decltype(&::MessageBoxW)>(reinterpret_cast<BoundAddress>(address));
            const WideText wideText(text), caption(FATAL_BINDING_CAPTION);
            messageBox(nullptr, reinterpret_cast<LPCWSTR>(wideText.c_str()),
                       reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OK | MB_ICONERROR);
        }
    }
    ExitProcess(static_cast<UINT>(-1));
}

} // namespace

BoundAddress findAddressByName(const char* library, const char* function) {
    HMODULE module = loadSystemLibrary(library);
    return module != nullptr ? reinterpret_cast<BoundAddress>(GetProcAddress(module, function)) : nullptr;
}

BoundAddress bindAddressByName(const char* library, const char* function) {
    BoundAddress address = findAddressByName(library, function);
    if (address == nullptr) failBinding(library, function);
    return address;
}

} // namespace binding
