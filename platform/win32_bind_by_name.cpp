// Resolution of bound functions, and the fatal error when one cannot be found.
#include "platform/windows_api.h"

#include <windows.h>

#include "platform/bind_by_name.h"
#include "platform/fatal_message.h"

namespace binding {

namespace {

// The box is itself bound by name, outside bindAddressByName: a missing user32 must not recurse here.
[[noreturn]] void failBinding(const char* library, const char* function) {
    const std::string text = fatalBindingMessage(library, function);
    if (HMODULE user32 = LoadLibraryA("user32.dll")) {
        if (FARPROC address = GetProcAddress(user32, "MessageBoxA")) {
            const auto messageBox =
                reinterpret_cast<decltype(&::MessageBoxA)>(reinterpret_cast<BoundAddress>(address));
            messageBox(nullptr, text.c_str(), FATAL_BINDING_CAPTION, MB_OK | MB_ICONERROR);
        }
    }
    ExitProcess(static_cast<UINT>(-1));
}

} // namespace

BoundAddress bindAddressByName(const char* library, const char* function) {
    HMODULE module = LoadLibraryA(library);
    FARPROC address = module != nullptr ? GetProcAddress(module, function) : nullptr;
    if (address == nullptr) failBinding(library, function);
    return reinterpret_cast<BoundAddress>(address);
}

} // namespace binding
