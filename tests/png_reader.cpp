/*
 * Turns the bytes of a PNG file into RGBA pixels in two stages. readChunks walks the chunk list,
 * keeps the header fields and joins the compressed data; decodeRgba8 then checks that the format
 * is supported, inflates that data and undoes the filter of each row. The Chunks value is all that
 * passes between them, and either stage reports a fault by throwing std::runtime_error.
 */
#include "tests/png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <string>

namespace png {

std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    // Widened to int because a stream prints std::uint8_t as a character.
    return os << '(' << int{p.r} << ',' << int{p.g} << ',' << int{p.b} << ',' << int{p.a} << ')';
}

std::uint32_t readU32(const std::uint8_t* p) {
    // Each byte is widened before its shift, since a promoted int could overflow at << 24. Bytes
    // 00 00 01 2C give 300. The caller must ensure that four bytes are readable.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

Chunks readChunks(const Bytes& file) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < sizeof kSignature ||
        !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        throw std::runtime_error("bad PNG signature");
    }
    Chunks result;
    bool sawHeader = false;
    bool sawEnd = false;
    std::size_t pos = sizeof kSignature;
    while (pos < file.size()) {
        if (sawEnd) {
            throw std::runtime_error("bytes after IEND");
        }
        // 12 bytes is the smallest chunk: length, type and CRC with no data. The loop condition
        // keeps the subtraction from wrapping.
        if (file.size() - pos < 12) {
            throw std::runtime_error("truncated chunk at offset " + std::to_string(pos));
        }
        const std::uint32_t length = readU32(&file[pos]);
        // Compared with what is left rather than added to pos, so a huge length cannot wrap
        // around. With 50 bytes left, the limit is 38.
        if (length > file.size() - pos - 12) {
            throw std::runtime_error("chunk at offset " + std::to_string(pos) + " overruns the file");
        }
        const std::string type(reinterpret_cast<const char*>(&file[pos + 4]), 4);
        const std::uint8_t* data = &file[pos + 8];
        if (readU32(data + length) != crc32(0L, &file[pos + 4], length + 4)) {
            throw std::runtime_error("CRC mismatch in " + type + " chunk");
        }
        if (!sawHeader && type != "IHDR") {
            throw std::runtime_error("first chunk is " + type + ", not IHDR");
        }
        if (type == "IHDR") {
            // The length test also keeps the reads up to data[12] inside the chunk.
            if (sawHeader || length != 13) {
                throw std::runtime_error("malformed or repeated IHDR");
            }
            result.header = {readU32(data), readU32(data + 4), data[8], data[9],
                             data[10],      data[11],          data[12]};
            sawHeader = true;
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks at any byte, so the pieces are
            // joined in file order before inflating.
            result.idat.insert(result.idat.end(), data, data + length);
        } else if (type == "IEND") {
            if (length != 0) {
                throw std::runtime_error("IEND carries data");
            }
            sawEnd = true;
        } else if ((type[0] & 0x20) == 0) {
            // Bit 0x20 is what makes an ASCII letter lower case, and a capital first letter marks
            // a chunk as critical. PLTE therefore throws, while tEXt is skipped once its CRC has
            // matched.
            throw std::runtime_error("unknown critical chunk " + type);
        }
        pos += 12 + std::size_t{length};
    }
    // A file with IEND has an IHDR as well, because any other first chunk has already thrown.
    if (!sawEnd) {
        throw std::runtime_error("missing IEND");
    }
    return result;
}

namespace {

// Picks the neighbour closest to left + up - upLeft; ties go to left, then up, as the PNG filter
// requires. For 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and up wins. The
// estimate can range from -255 to 510, hence int.
std::uint8_t paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int dLeft = std::abs(estimate - left);
    const int dUp = std::abs(estimate - up);
    const int dUpLeft = std::abs(estimate - upLeft);
    if (dLeft <= dUp && dLeft <= dUpLeft) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(dUp <= dUpLeft ? up : upLeft);
}

} // namespace

std::vector<Rgba> decodeRgba8(const Chunks& png) {
    const Header& h = png.header;
    if (h.bitDepth != 8 || h.colourType != 6 || h.compression != 0 || h.filterMethod != 0 ||
        h.interlace != 0) {
        throw std::runtime_error("not a plain 8-bit RGBA image");
    }
    constexpr std::size_t bpp = 4;
    const std::size_t stride = std::size_t{h.width} * bpp;
    // Each row is preceded by one filter byte: 300 by 1000 pixels need 1000 * (1200 + 1) =
    // 1,201,000 bytes.
    const std::size_t expectedSize = std::size_t{h.height} * (stride + 1);

    // One spare byte so that a stream holding too much data is noticed rather than truncated.
    Bytes raw(expectedSize + 1);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    uLong consumed = static_cast<uLong>(png.idat.size());
    // On return rawSize holds the bytes produced and consumed the bytes read. One surplus output
    // byte fits the buffer and fails the size check below; more than one makes zlib return an
    // error.
    const int status = uncompress2(raw.data(), &rawSize, png.idat.data(), &consumed);
    if (status != Z_OK) {
        throw std::runtime_error("inflate failed with zlib status " + std::to_string(status));
    }
    if (rawSize != expectedSize || consumed != png.idat.size()) {
        throw std::runtime_error("image data is " + std::to_string(rawSize) + " bytes, expected " +
                                 std::to_string(expectedSize) + ", or trailing bytes follow the zlib stream");
    }

    Bytes current(stride);
    // The first row has no row above it, and the filters take that as zeros.
    Bytes previous(stride, 0);
    std::vector<Rgba> pixels;
    pixels.reserve(std::size_t{h.width} * h.height);
    for (std::uint32_t y = 0; y < h.height; ++y) {
        const std::uint8_t* line = &raw[y * (stride + 1)];
        const std::uint8_t filter = line[0];
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= bpp ? current[i - bpp] : 0;
            const int up = previous[i];
            const int upLeft = i >= bpp ? previous[i - bpp] : 0;
            int predictor = 0;
            switch (filter) {
            case 0:
                predictor = 0;
                break;
            case 1:
                predictor = left;
                break;
            case 2:
                predictor = up;
                break;
            case 3:
                // The sum is an int, so it can reach 510 without losing its top bit before the
                // halving.
                predictor = (left + up) / 2;
                break;
            case 4:
                predictor = paeth(left, up, upLeft);
                break;
            default:
                throw std::runtime_error("row " + std::to_string(y) + " has filter type " +
                                         std::to_string(filter));
            }
            // Filters work modulo 256, and the cast keeps the low eight bits: 200 + 100 gives 44.
            current[i] = static_cast<std::uint8_t>(line[1 + i] + predictor);
        }
        for (std::size_t i = 0; i < stride; i += bpp) {
            pixels.push_back({current[i], current[i + 1], current[i + 2], current[i + 3]});
        }
        // The finished row becomes the one above for the next pass. The old contents left in
        // current do no harm, as each byte is written before it is read as left.
        previous.swap(current);
    }
    return pixels;
}

} // namespace png
