/*
 * Proves that the two embedded panel images are well-formed PNG files holding exactly the intended
 * pixels. Each row of kPanels runs through three parameterised tests: file size, chunk structure
 * with header fields, and a pixel-by-pixel comparison with a design function. Decoding takes two
 * steps, png::readChunks and then png::decodeRgba8. A separate test damages copies of the white
 * panel and expects that same path to throw.
 */
#include "overlay/panel_images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "tests/png_reader.h"

namespace {

using png::Bytes;
using png::Rgba;

Bytes bytesOf(const EmbeddedImage& image) {
    return Bytes(image.bytes, image.bytes + image.size);
}

// The panel designs, stated independently of how the generator computes them.
Rgba expectedWhitePanelPixel(std::uint32_t x, std::uint32_t y) {
    const bool sideColumn = x == 0 || x == 299;
    const bool endRow = y == 0 || y == 999;
    // Corners come first because they also satisfy the broader edge test below: (0, 0) gives alpha
    // 222, while (5, 0) falls through to 238.
    if (sideColumn && endRow) {
        return {255, 255, 255, 222};
    }
    // Only the two rows next to each corner get 251: (0, 2) does, but (0, 3) drops to the plain
    // edge value 238.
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

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PanelCase. Failure messages then show the panel's name instead of the struct's raw bytes.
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
    png::Chunks chunks;
    // Assigned to a variable declared outside, because the macro runs its statement in an inner
    // scope and the checks below need the result.
    ASSERT_NO_THROW(chunks = png::readChunks(bytesOf(*panel.image)));
    EXPECT_EQ(chunks.header.width, panel.width);
    EXPECT_EQ(chunks.header.height, panel.height);
    EXPECT_EQ(chunks.header.bitDepth, 8);
    EXPECT_EQ(chunks.header.colourType, 6);
    EXPECT_EQ(chunks.header.compression, 0);
    EXPECT_EQ(chunks.header.filterMethod, 0);
    EXPECT_EQ(chunks.header.interlace, 0);
}

TEST_P(PanelImageTest, EveryPixelMatchesDesign) {
    const PanelCase& panel = GetParam();
    std::vector<Rgba> pixels;
    ASSERT_NO_THROW(pixels = png::decodeRgba8(png::readChunks(bytesOf(*panel.image))));
    // Must be an ASSERT: the loop indexes pixels by the panel's width and height, and a shorter
    // vector would be read past its end.
    ASSERT_EQ(pixels.size(), std::size_t{panel.width} * panel.height);
    for (std::uint32_t y = 0; y < panel.height; ++y) {
        for (std::uint32_t x = 0; x < panel.width; ++x) {
            const Rgba actual = pixels[std::size_t{y} * panel.width + x];
            const Rgba expected = panel.expectedPixel(x, y);
            if (actual != expected) {
                // FAIL returns from the test, so a wrong panel gives one message rather than up to
                // 360,000 for the 400 by 900 one.
                FAIL() << "first mismatch at (" << x << ", " << y << "): got " << actual << ", expected "
                       << expected;
            }
        }
    }
}

// The name becomes part of the test's name, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EmbeddedPanels, PanelImageTest, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return info.param.name; });

// Recomputes a chunk's CRC in place after its data was changed. chunkOffset must point at the
// length field, which must still be intact: the CRC covers the 4 type bytes plus the data and is
// stored big-endian right behind them.
void refreshCrc(Bytes& file, std::size_t chunkOffset) {
    const std::uint32_t length = png::readU32(&file[chunkOffset]);
    const auto crc = static_cast<std::uint32_t>(crc32(0L, &file[chunkOffset + 4], length + 4));
    for (int i = 0; i < 4; ++i) {
        file[chunkOffset + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
}

// Guards the checks above against passing vacuously: each damage must make decoding fail.
TEST(PanelImageDecoder, RejectsDamagedFiles) {
    constexpr std::size_t kIhdrOffset = 8;
    // 8 signature bytes, then 12 bytes of length, type and CRC around 13 data bytes: 8 + 12 + 13 =
    // 33.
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
             // Byte 33 + 8 = 41 is the chunk's first data byte. With the CRC made valid again,
             // readChunks accepts the file, so the error has to come from inflating in
             // decodeRgba8.
             f[kFirstChunkAfterIhdr + 8] ^= 0x01;
             refreshCrc(f, kFirstChunkAfterIhdr);
         }},
    };

    const Bytes original = bytesOf(whitePanelImage);
    // If the undamaged file failed too, every case below would pass for the wrong reason.
    ASSERT_NO_THROW(png::decodeRgba8(png::readChunks(original)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // A fresh copy for each case keeps one damage from hiding behind another.
        Bytes damaged = original;
        c.apply(damaged);
        EXPECT_THROW(png::decodeRgba8(png::readChunks(damaged)), std::runtime_error);
    }
}

} // namespace
