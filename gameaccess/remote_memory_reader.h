// Typed 4-byte reads from the game's memory, and hexadecimal offset texts. The reader keeps no handle and
// no cache: each read opens the process, reads, and closes it again, so a vanished game simply reads as 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "gameaccess/game_client.h"

class RemoteMemoryReader {
  public:
    // 0 when the process cannot be opened or the 4 bytes cannot be read.
    int32_t readInt32(ProcessId process, RemoteAddress address) const;
    float readFloat(ProcessId process, RemoteAddress address) const;
};

extern const RemoteMemoryReader memoryReader;

// What one open of the process for reading, and a read of its image's first bytes, tell the attach.
enum class ReadingCheck {
    Refused,   // the open is refused (ERROR_ACCESS_DENIED): elevated, protected, or a security product's rule
    NotOpened, // the open fails otherwise: no such process (any more)
    OpenedOnly, // opened, with no image base to read at
    Unreadable, // opened, but the image's first bytes cannot be read, or are not an image's ("MZ")
    Readable,   // opened, and the image's first bytes read "MZ"
};
// One handle, opened for reading alone and closed before it returns; with an image base of 0 nothing is read.
ReadingCheck checkReading(ProcessId process, RemoteAddress imageBase);

// Hex digits from the right, at most 16 of them; every other byte is skipped. Never fails.
uint64_t parseHexOffset(std::string_view text);

// The low 32 bits of address + offset, as the game's 32-bit pointers wrap.
inline RemoteAddress offsetAddress(uint32_t address, uint64_t offset) {
    return static_cast<RemoteAddress>(address + static_cast<uint32_t>(offset));
}
