// What the user is told when a platform library or one of its functions cannot be bound. Portable, so the
// exact bytes can be tested natively; the win32 binding shows it and ends the process.
#pragma once

#include <string>

inline constexpr const char* FATAL_BINDING_CAPTION = "错误";

std::string fatalBindingMessage(const char* library, const char* function);
