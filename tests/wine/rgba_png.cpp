// A PNG file of 8-bit RGBA pixels in stored deflate blocks.
#include "tests/wine/rgba_png.h"

#include <array>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A stored block holds at most this many bytes: its length field has 16 bits.
constexpr std::size_t STORED_BLOCK_MAX = 65535;
// Adler-32's modulus: the largest prime below 2^16.
constexpr std::uint32_t ADLER_MODULUS = 65521;

// CRC-32 of PNG (and zlib's gzip), the reflected polynomial 0xEDB88320, one table entry per byte value.
const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count) {
    const auto& table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i)
        c = table[(c ^ bytes[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t adler32(const Bytes& bytes) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % ADLER_MODULUS;
        b = (b + a) % ADLER_MODULUS;
    }
    return (b << 16) | a;
}

void putBigEndian(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putChunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out.data() + typeAt, out.size() - typeAt));
}

// A zlib stream of stored blocks: every block but the last full, the last marked final (an empty one when
// there is nothing to store).
Bytes storedZlib(const Bytes& raw) {
    Bytes out;
    out.reserve(raw.size() + raw.size() / STORED_BLOCK_MAX * 5 + 16);
    // Deflate with a 32 KiB window, no dictionary; the header as a big-endian number is a multiple of 31.
    out.push_back(0x78);
    out.push_back(0x01);
    std::size_t at = 0;
    do {
        const std::size_t length = raw.size() - at < STORED_BLOCK_MAX ? raw.size() - at : STORED_BLOCK_MAX;
        const bool last = at + length == raw.size();
        // BFINAL in bit 0, BTYPE 00 (stored) in bits 1-2; the rest of the byte pads to the byte boundary.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    putBigEndian(out, adler32(raw));
    return out;
}

} // namespace

std::vector<std::uint8_t> rgbaPng(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Each row behind its filter byte, 0: the bytes as they are.
    Bytes raw;
    raw.reserve((rowBytes + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        const std::uint8_t* row = rgba + rowBytes * y;
        raw.insert(raw.end(), row, row + rowBytes);
    }
    Bytes header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    // 8 bits a sample, colour type 6 (RGBA), deflate, the adaptive filters, no interlace.
    for (std::uint8_t field : {8, 6, 0, 0, 0})
        header.push_back(field);

    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", storedZlib(raw));
    putChunk(file, "IEND", {});
    return file;
}
