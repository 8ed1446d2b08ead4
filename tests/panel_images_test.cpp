#include "overlay/panel_images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << '(' << int{p.r} << ',' << int{p.g} << ',' << int{p.b} << ',' << int{p.a} << ')';
}

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;
    std::uint8_t compression = 0;
    std::uint8_t filterMethod = 0;
    std::uint8_t interlace = 0;
};

struct PngChunks {
    PngHeader header;
    Bytes idat;
};

std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

Bytes bytesOf(const EmbeddedImage& image) {
    return Bytes(image.bytes, image.bytes + image.size);
}

// Checks the container structure and every CRC; pixel decoding is left to decodeRgba8.
PngChunks readChunks(const Bytes& file) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < sizeof kSignature ||
        !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        throw std::runtime_error("bad PNG signature");
    }
    PngChunks result;
    bool sawHeader = false;
    bool sawEnd = false;
    std::size_t pos = sizeof kSignature;
    while (pos < file.size()) {
        if (sawEnd) {
            throw std::runtime_error("bytes after IEND");
        }
        if (file.size() - pos < 12) {
            throw std::runtime_error("truncated chunk at offset " + std::to_string(pos));
        }
        const std::uint32_t length = readU32(&file[pos]);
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
            if (sawHeader || length != 13) {
                throw std::runtime_error("malformed or repeated IHDR");
            }
            result.header = {readU32(data), readU32(data + 4), data[8], data[9],
                             data[10],      data[11],          data[12]};
            sawHeader = true;
        } else if (type == "IDAT") {
            result.idat.insert(result.idat.end(), data, data + length);
        } else if (type == "IEND") {
            if (length != 0) {
                throw std::runtime_error("IEND carries data");
            }
            sawEnd = true;
        } else if ((type[0] & 0x20) == 0) {
            throw std::runtime_error("unknown critical chunk " + type);
        }
        pos += 12 + std::size_t{length};
    }
    if (!sawEnd) {
        throw std::runtime_error("missing IEND");
    }
    return result;
}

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

// Returns width * height RGBA pixels, row-major; only 8-bit RGBA without interlacing is supported.
std::vector<Rgba> decodeRgba8(const PngChunks& png) {
    const PngHeader& h = png.header;
    if (h.bitDepth != 8 || h.colourType != 6 || h.compression != 0 || h.filterMethod != 0 ||
        h.interlace != 0) {
        throw std::runtime_error("not a plain 8-bit RGBA image");
    }
    constexpr std::size_t bpp = 4;
    const std::size_t stride = std::size_t{h.width} * bpp;
    const std::size_t expectedSize = std::size_t{h.height} * (stride + 1);

    // One spare byte so that a stream holding too much data is noticed rather than truncated.
    Bytes raw(expectedSize + 1);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    uLong consumed = static_cast<uLong>(png.idat.size());
    const int status = uncompress2(raw.data(), &rawSize, png.idat.data(), &consumed);
    if (status != Z_OK) {
        throw std::runtime_error("inflate failed with zlib status " + std::to_string(status));
    }
    if (rawSize != expectedSize || consumed != png.idat.size()) {
        throw std::runtime_error("image data is " + std::to_string(rawSize) + " bytes, expected " +
                                 std::to_string(expectedSize) + ", or trailing bytes follow the zlib stream");
    }

    Bytes current(stride);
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
                predictor = (left + up) / 2;
                break;
            case 4:
                predictor = paeth(left, up, upLeft);
                break;
            default:
                throw std::runtime_error("row " + std::to_string(y) + " has filter type " +
                                         std::to_string(filter));
            }
            current[i] = static_cast<std::uint8_t>(line[1 + i] + predictor);
        }
        for (std::size_t i = 0; i < stride; i += bpp) {
            pixels.push_back({current[i], current[i + 1], current[i + 2], current[i + 3]});
        }
        previous.swap(current);
    }
    return pixels;
}

// The panel designs, stated independently of how the generator computes them.
Rgba expectedWhitePanelPixel(std::uint32_t x, std::uint32_t y) {
    const bool sideColumn = x == 0 || x == 299;
    const bool endRow = y == 0 || y == 999;
    if (sideColumn && endRow) {
        return {255, 255, 255, 222};
    }
    if (sideColumn && (y == 1 || y == 2 || y == 997 || y == 998)) {
        return {255, 255, 255, 251};
    }
    if (sideColumn || endRow) {
        return {255, 255, 255, 238};
    }
    return {255, 255, 255, 255};
}

Rgba expectedDarkPanelPixel(std::uint32_t /*x*/, std::uint32_t y) {
    return y == 0 ? Rgba{1, 1, 1, 178} : Rgba{3, 3, 3, 179};
}

struct PanelCase {
    const char* name;
    const EmbeddedImage* image;
    std::size_t fileSize;
    std::uint32_t width;
    std::uint32_t height;
    Rgba (*expectedPixel)(std::uint32_t x, std::uint32_t y);
};

void PrintTo(const PanelCase& panel, std::ostream* os) {
    *os << panel.name;
}

const PanelCase kPanels[] = {
    {"WhitePanel", &whitePanelImage, 3405, 300, 1000, expectedWhitePanelPixel},
    {"DarkPanel", &darkPanelImage, 2627, 400, 900, expectedDarkPanelPixel},
};

class PanelImageTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelImageTest, HasExactFileSize) {
    const PanelCase& panel = GetParam();
    ASSERT_NE(panel.image->bytes, nullptr);
    EXPECT_EQ(panel.image->size, panel.fileSize);
}

TEST_P(PanelImageTest, ChunksAreIntactAndHeaderDescribesNonInterlacedRgba8) {
    const PanelCase& panel = GetParam();
    PngChunks png;
    ASSERT_NO_THROW(png = readChunks(bytesOf(*panel.image)));
    EXPECT_EQ(png.header.width, panel.width);
    EXPECT_EQ(png.header.height, panel.height);
    EXPECT_EQ(png.header.bitDepth, 8);
    EXPECT_EQ(png.header.colourType, 6);
    EXPECT_EQ(png.header.compression, 0);
    EXPECT_EQ(png.header.filterMethod, 0);
    EXPECT_EQ(png.header.interlace, 0);
}

TEST_P(PanelImageTest, EveryPixelMatchesDesign) {
    const PanelCase& panel = GetParam();
    std::vector<Rgba> pixels;
    ASSERT_NO_THROW(pixels = decodeRgba8(readChunks(bytesOf(*panel.image))));
    ASSERT_EQ(pixels.size(), std::size_t{panel.width} * panel.height);
    for (std::uint32_t y = 0; y < panel.height; ++y) {
        for (std::uint32_t x = 0; x < panel.width; ++x) {
            const Rgba actual = pixels[std::size_t{y} * panel.width + x];
            const Rgba expected = panel.expectedPixel(x, y);
            if (actual != expected) {
                FAIL() << "first mismatch at (" << x << ", " << y << "): got " << actual << ", expected "
                       << expected;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EmbeddedPanels, PanelImageTest, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return info.param.name; });

void refreshCrc(Bytes& file, std::size_t chunkOffset) {
    const std::uint32_t length = readU32(&file[chunkOffset]);
    const auto crc = static_cast<std::uint32_t>(crc32(0L, &file[chunkOffset + 4], length + 4));
    for (int i = 0; i < 4; ++i) {
        file[chunkOffset + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
}

// Guards the checks above against passing vacuously: each damage must make decoding fail.
TEST(PanelImageDecoder, RejectsDamagedFiles) {
    constexpr std::size_t kIhdrOffset = 8;
    constexpr std::size_t kFirstChunkAfterIhdr = kIhdrOffset + 12 + 13;
    const struct {
        const char* damage;
        void (*apply)(Bytes&);
    } cases[] = {
        {"signature byte", [](Bytes& f) { f[1] ^= 0x01; }},
        {"IHDR data byte", [](Bytes& f) { f[kIhdrOffset + 8] ^= 0x01; }},
        {"IHDR CRC byte", [](Bytes& f) { f[kIhdrOffset + 8 + 13] ^= 0x80; }},
        {"IDAT data byte", [](Bytes& f) { f[kFirstChunkAfterIhdr + 20] ^= 0x01; }},
        {"IEND CRC byte", [](Bytes& f) { f.back() ^= 0x01; }},
        {"last byte missing", [](Bytes& f) { f.pop_back(); }},
        {"byte after IEND", [](Bytes& f) { f.push_back(0); }},
        {"zlib header with valid CRC",
         [](Bytes& f) {
             f[kFirstChunkAfterIhdr + 8] ^= 0x01;
             refreshCrc(f, kFirstChunkAfterIhdr);
         }},
    };

    const Bytes original = bytesOf(whitePanelImage);
    ASSERT_NO_THROW(decodeRgba8(readChunks(original)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        Bytes damaged = original;
        c.apply(damaged);
        EXPECT_THROW(decodeRgba8(readChunks(damaged)), std::runtime_error);
    }
}

} // namespace
