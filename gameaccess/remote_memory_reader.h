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

// True when the process refuses to be opened for reading (a game running elevated, or protected, to a
// program that is not): every read would give 0. Any other failure is not a refusal.
bool readingRefused(ProcessId process);

// Hex digits from the right, at most 16 of them; every other byte is skipped. Never fails.
uint64_t parseHexOffset(std::string_view text);

// The low 32 bits of address + offset, as the game's 32-bit pointers wrap.
inline RemoteAddress offsetAddress(uint32_t address, uint64_t offset) {
    return static_cast<RemoteAddress>(address + static_cast<uint32_t>(offset));
}
