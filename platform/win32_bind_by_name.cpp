// Resolution of bound functions, and the fatal error when one cannot be found.
#include "platform/windows_api.h"

#include <windows.h>

#include <atomic>

#include "platform/bind_by_name.h"
#include "platform/fatal_message.h"
#include "platform/wide_text.h"

namespace binding {

namespace {

// The box is itself bound by name, outside bindAddressByName: a missing user32 must not recurse here. The
// decoding of its texts is bound the usual way; should that fail too, the process ends without a box.
[[noreturn]] void failBinding(const char* library, const char* function) {
    static std::atomic<bool> failing{false};
    if (failing.exchange(true)) ExitProcess(static_cast<UINT>(-1));
    const std::string text = fatalBindingMessage(library, function);
    if (HMODULE user32 = LoadLibraryA("user32.dll")) {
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
    HMODULE module = LoadLibraryA(library);
    return module != nullptr ? reinterpret_cast<BoundAddress>(GetProcAddress(module, function)) : nullptr;
}

BoundAddress bindAddressByName(const char* library, const char* function) {
    BoundAddress address = findAddressByName(library, function);
    if (address == nullptr) failBinding(library, function);
    return address;
}

} // namespace binding
