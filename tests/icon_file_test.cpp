// The committed icon as Windows reads it: one directory entry per size, each image at the size its entry
// claims (bitmaps with a mask that agrees with their alpha, a PNG at 256), and the same picture at every
// size.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/png_reader.h"

namespace {

using png::Bytes;
using png::Rgba;

std::uint32_t readU16(const Bytes& b, std::size_t at) {
    return b.at(at) | std::uint32_t{b.at(at + 1)} << 8;
}

std::uint32_t readU32(const Bytes& b, std::size_t at) {
    return readU16(b, at) | readU16(b, at + 2) << 16;
}

struct Image {
    int size = 0;
    std::vector<Rgba> pixels; // row-major from the top

    Rgba at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * size + x); }
};

// A 32-bit BITMAPINFOHEADER image of the claimed size, twice as high for its mask, with both bitmaps whole;
// every mask bit must be set exactly where the pixel is fully transparent.
Image decodeBitmap(const Bytes& data, int size) {
    const auto n = static_cast<std::uint32_t>(size);
    const std::size_t maskStride = (n + 31) / 32 * 4;
    const std::size_t colourBytes = std::size_t{n} * n * 4;
    if (data.size() < 40 || readU32(data, 0) != 40 || readU32(data, 4) != n || readU32(data, 8) != 2 * n ||
        readU16(data, 12) != 1 || readU16(data, 14) != 32 || readU32(data, 16) != 0) {
        throw std::runtime_error("not a 32-bit BI_RGB bitmap header for " + std::to_string(size) + " pixels");
    }
    if (data.size() != 40 + colourBytes + maskStride * n) {
        throw std::runtime_error("bitmap and mask take " + std::to_string(data.size() - 40) + " bytes");
    }
    Image image{size, std::vector<Rgba>(std::size_t{n} * n)};
    for (int row = 0; row < size; ++row) {
        const int y = size - 1 - row; // bottom-up
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &data[40 + (static_cast<std::size_t>(row) * size + x) * 4];
            const Rgba pixel{p[2], p[1], p[0], p[3]};
            image.pixels[static_cast<std::size_t>(y) * size + x] = pixel;
            const std::uint8_t maskByte = data[40 + colourBytes + row * maskStride + x / 8];
            const bool masked = (maskByte & (0x80 >> (x % 8))) != 0;
            if (masked != (pixel.a == 0)) {
                throw std::runtime_error("mask bit at (" + std::to_string(x) + ", " + std::to_string(y) +
                                         ") disagrees with alpha " + std::to_string(pixel.a));
            }
        }
    }
    return image;
}

Image decodePng(const Bytes& data, int size) {
    const png::Chunks chunks = png::readChunks(data);
    if (chunks.header.width != static_cast<std::uint32_t>(size) ||
        chunks.header.height != static_cast<std::uint32_t>(size)) {
        throw std::runtime_error("PNG is " + std::to_string(chunks.header.width) + " x " +
                                 std::to_string(chunks.header.height));
    }
    return {size, png::decodeRgba8(chunks)};
}

// The directory's sizes in order, and each image decoded; throws on any fault of the file's structure.
std::vector<Image> readIcon(const Bytes& file) {
    if (readU16(file, 0) != 0 || readU16(file, 2) != 1) {
        throw std::runtime_error("not an icon file");
    }
    const std::uint32_t count = readU16(file, 4);
    std::vector<Image> images;
    std::size_t expectedOffset = 6 + 16 * std::size_t{count};
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int width = file.at(entry) == 0 ? 256 : file.at(entry);
        const int height = file.at(entry + 1) == 0 ? 256 : file.at(entry + 1);
        const std::uint32_t bytes = readU32(file, entry + 8);
        const std::uint32_t offset = readU32(file, entry + 12);
        if (width != height || readU16(file, entry + 4) != 1 || readU16(file, entry + 6) != 32) {
            throw std::runtime_error("entry " + std::to_string(i) + " is not a square 32-bit image");
        }
        // The images follow the directory in its order, with nothing between or after them.
        if (offset != expectedOffset || bytes > file.size() - offset) {
            throw std::runtime_error("entry " + std::to_string(i) + " lies outside its place");
        }
        expectedOffset += bytes;
        const Bytes data(file.begin() + offset, file.begin() + offset + bytes);
        const bool isPng = data.size() >= 4 && data[0] == 0x89 && data[1] == 'P';
        images.push_back(isPng ? decodePng(data, width) : decodeBitmap(data, width));
    }
    if (expectedOffset != file.size()) {
        throw std::runtime_error("bytes after the last image");
    }
    return images;
}

Bytes committedIcon() {
    std::ifstream file(ICON_FILE, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

TEST(IconFile, HoldsEverySizeWindowsPicksFromEachAtItsClaimedSize) {
    std::vector<Image> images;
    ASSERT_NO_THROW(images = readIcon(committedIcon()));
    std::vector<int> sizes;
    for (const Image& image : images) {
        sizes.push_back(image.size);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

std::size_t imageOffset(const Bytes& file, std::size_t entry) {
    return readU32(file, 6 + 16 * entry + 12);
}

// Guards the reading above against passing vacuously: each damage must make it fail.
TEST(IconFile, ReaderRejectsDamagedFiles) {
    const struct {
        const char* damage;
        void (*apply)(Bytes&);
    } cases[] = {
        {"the first entry claims 17 pixels", [](Bytes& f) { f[6] = f[7] = 17; }},
        {"the PNG's entry claims 128 pixels", [](Bytes& f) { f[6 + 16 * 7] = f[7 + 16 * 7] = 128; }},
        {"a bitmap's header says 24 bits", [](Bytes& f) { f[imageOffset(f, 0) + 14] = 24; }},
        // The mask's first row is the picture's bottom row, whose middle is opaque tile.
        {"a mask bit set under an opaque pixel",
         [](Bytes& f) { f[imageOffset(f, 0) + 40 + 16 * 16 * 4 + 1] |= 0x80; }},
        {"one byte of the PNG's image data", [](Bytes& f) { f[imageOffset(f, 7) + 8 + 25 + 20] ^= 0x01; }},
        {"the last byte missing", [](Bytes& f) { f.pop_back(); }},
    };
    const Bytes original = committedIcon();
    ASSERT_NO_THROW(readIcon(original));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        Bytes damaged = original;
        c.apply(damaged);
        EXPECT_THROW(readIcon(damaged), std::runtime_error);
    }
}

// What a player should see at every size, at places given as fractions of the picture: the tile's corner
// clear, the tile red, the rim gold, the shield dark blue, the blade light.
enum class Looks { Clear, Red, Gold, DarkBlue, Light };

const char* nameOf(Looks looks) {
    switch (looks) {
    case Looks::Clear:
        return "clear";
    case Looks::Red:
        return "red";
    case Looks::Gold:
        return "gold";
    case Looks::DarkBlue:
        return "dark blue";
    case Looks::Light:
        return "light";
    }
    return "?";
}

bool looksLike(Rgba p, Looks looks) {
    if (looks == Looks::Clear) {
        return p.a < 64;
    }
    if (p.a != 255) {
        return false;
    }
    switch (looks) {
    case Looks::Red:
        return p.r > 130 && p.g < 80 && p.b < 80;
    case Looks::Gold:
        return p.r > 180 && p.g > 110 && p.b < 110;
    case Looks::DarkBlue:
        return p.b > p.r && p.b < 140 && p.r < 80;
    case Looks::Light:
        return p.r > 150 && p.g > 150 && p.b > 150;
    case Looks::Clear:
        break;
    }
    return false;
}

TEST(IconFile, EverySizeShowsTheSamePicture) {
    const struct {
        const char* where;
        double x, y; // in 256ths of the picture
        Looks looks;
    } places[] = {
        {"the top left corner", 0.5, 0.5, Looks::Clear},
        {"the tile left of the shield", 14, 128, Looks::Red},
        {"the tile below the shield", 128, 244, Looks::Red},
        {"the rim's top", 128, 41, Looks::Gold},
        {"the shield below the blade", 168, 168, Looks::DarkBlue},
        {"the shield above the blade", 88, 88, Looks::DarkBlue},
        {"the blade's middle", 156.3, 99.7, Looks::Light},
    };
    std::vector<Image> images;
    ASSERT_NO_THROW(images = readIcon(committedIcon()));
    for (const Image& image : images) {
        for (const auto& place : places) {
            const int x = static_cast<int>(place.x * image.size / 256);
            const int y = static_cast<int>(place.y * image.size / 256);
            EXPECT_TRUE(looksLike(image.at(x, y), place.looks))
                << "at " << image.size << " pixels, " << place.where << " (" << x << ", " << y << ") is "
                << image.at(x, y) << ", not " << nameOf(place.looks);
        }
    }
}

} // namespace
