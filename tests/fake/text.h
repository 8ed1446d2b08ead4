// Code pages: how Windows decodes the program's bytes. What it models is in text.cpp.
#pragma once

#include <string>
#include <string_view>

#include "platform/windows_api.h"

namespace fake {

// Bytes of a code page as Windows decodes them: an undecodable byte becomes '?'. Empty for a code page the
// fake does not know.
std::u16string decode(win::UINT codePage, std::string_view bytes);
// A wide text as UTF-8, for messages and the call log.
std::string utf8(std::u16string_view text);

// The code pages' part of the world.
struct TextArea {
    // The system's ANSI code page (CP_ACP), here an English Windows': a text decoded with it is garbled.
    win::UINT ansiCodePage = 1252;
};

} // namespace fake
