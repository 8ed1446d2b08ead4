// The PNG pieces the image generators share: big-endian numbers, chunks with their CRC, and deflate. Each
// generator lays out its own chunks; these keep the bytes of every file they write the same from run to run.
#pragma once

#include <cstdint>
#include <vector>

namespace png {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void putU32BigEndian(Bytes& out, std::uint32_t value);

// Length, type, data, and the CRC of type and data.
void appendChunk(Bytes& out, const char (&type)[5], const Bytes& data);

// A zlib stream at `level`; throws std::runtime_error when zlib fails.
Bytes deflateBytes(const Bytes& input, int level);

} // namespace png
