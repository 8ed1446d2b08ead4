// A strict PNG reader for the tests that check the images the project generates: every chunk's CRC, the
// order of the critical chunks, and the exact amount of image data.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace png {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& p);

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;
    std::uint8_t compression = 0;
    std::uint8_t filterMethod = 0;
    std::uint8_t interlace = 0;
};

struct Chunks {
    Header header;
    Bytes idat;
};

std::uint32_t readU32(const std::uint8_t* p);

// Checks the container structure and every CRC; throws std::runtime_error on the first fault.
Chunks readChunks(const Bytes& file);

// Returns width * height RGBA pixels, row-major; only 8-bit RGBA without interlacing is supported. Throws
// std::runtime_error on any other format or damaged data.
std::vector<Rgba> decodeRgba8(const Chunks& png);

} // namespace png
