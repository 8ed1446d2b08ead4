// Binding of platform functions by name at their first call, for the win32 implementation of
// platform/windows_api.h. Needs no platform header itself; BIND_BY_NAME needs the toolchain's declaration of
// the function, so a binding source includes windows_api.h, then the platform headers, then this.
#pragma once

#include <cstddef>

namespace binding {

using BoundAddress = void (*)();

// Loads the library and finds the function. Does not return when either is missing: the user is told which,
// and the process exits with code -1.
BoundAddress bindAddressByName(const char* library, const char* function);

template <typename Function> Function bindByName(const char* library, const char* function) {
    return reinterpret_cast<Function>(bindAddressByName(library, function));
}

// For the functions the program can do without: null when the library or the function is missing, and no
// box.
BoundAddress findAddressByName(const char* library, const char* function);

template <typename Function> Function bindIfPresent(const char* library, const char* function) {
    return reinterpret_cast<Function>(findAddressByName(library, function));
}

} // namespace binding

// Typed by the toolchain's own declaration, so a wrapper that forwards the wrong arguments does not compile.
#define BIND_BY_NAME(library, function) ::binding::bindByName<decltype(&::function)>(library, #function)

#define BIND_IF_PRESENT(library, function) ::binding::bindIfPresent<decltype(&::function)>(library, #function)

// Our record passed through to the platform in place of its own: each field must sit at the same place.
#define SAME_FIELD(record, field)                                                                            \
    static_assert(offsetof(win::record, field) == offsetof(::record, field) &&                               \
                      sizeof(win::record::field) == sizeof(::record::field),                                 \
                  #record "::" #field " differs from the platform's")
#define SAME_SIZE(record)                                                                                    \
    static_assert(sizeof(win::record) == sizeof(::record) && alignof(win::record) == alignof(::record),      \
                  #record " differs from the platform's")
