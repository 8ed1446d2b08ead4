// Writes the panel background PNGs, each padded to a fixed byte size, and optionally the C++ source
// that embeds them. Fixed sizes keep the embedded resources stable across regenerations.
//
// Usage: make_panel_images <png-output-dir> [<embedded-cpp-output>]

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/png_writer.h"

namespace {

using png::appendChunk;
using png::Bytes;
using png::deflateBytes;
using png::putU32BigEndian;

struct Rgba {
    std::uint8_t r, g, b, a;
};

struct PanelSpec {
    const char* fileName;
    const char* symbol;
    std::uint32_t width;
    std::uint32_t height;
    std::size_t fileSize;
    Rgba (*pixel)(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
};

Rgba whitePanelPixel(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    const bool sideColumn = x == 0 || x == width - 1;
    const bool endRow = y == 0 || y == height - 1;
    std::uint8_t alpha = 255;
    if (sideColumn && endRow) {
        alpha = 222;
    } else if (sideColumn && (y <= 2 || y >= height - 3)) {
        // The sides fade in over the two pixels next to each corner.
        alpha = 251;
    } else if (sideColumn || endRow) {
        alpha = 238;
    }
    return {255, 255, 255, alpha};
}

Rgba darkPanelPixel(std::uint32_t, std::uint32_t y, std::uint32_t, std::uint32_t) {
    return y == 0 ? Rgba{1, 1, 1, 178} : Rgba{3, 3, 3, 179};
}

const PanelSpec kPanels[] = {
    {"white_panel.png", "whitePanel", 300, 1000, 3405, whitePanelPixel},
    {"dark_panel.png", "darkPanel", 400, 900, 2627, darkPanelPixel},
};

constexpr std::size_t kChunkOverhead = 12; // length, type, CRC
constexpr std::size_t kIhdrDataSize = 13;

// Tried in order; the first that leaves room for exact padding wins, so output stays deterministic.
struct EncodeOption {
    std::uint8_t filter; // 0 = None, 2 = Up
    int level;
};
constexpr EncodeOption kEncodeOptions[] = {{0, 9}, {2, 9}};

Bytes scanlines(const PanelSpec& panel, std::uint8_t filter) {
    const std::size_t stride = std::size_t{panel.width} * 4;
    Bytes raw;
    raw.reserve(panel.height * (stride + 1));
    Bytes previous(stride, 0);
    Bytes row(stride);
    for (std::uint32_t y = 0; y < panel.height; ++y) {
        for (std::uint32_t x = 0; x < panel.width; ++x) {
            const Rgba p = panel.pixel(x, y, panel.width, panel.height);
            row[x * 4 + 0] = p.r;
            row[x * 4 + 1] = p.g;
            row[x * 4 + 2] = p.b;
            row[x * 4 + 3] = p.a;
        }
        raw.push_back(filter);
        for (std::size_t i = 0; i < stride; ++i) {
            raw.push_back(filter == 2 ? static_cast<std::uint8_t>(row[i] - previous[i]) : row[i]);
        }
        previous.swap(row);
    }
    return raw;
}

Bytes encodePanel(const PanelSpec& panel) {
    Bytes ihdr;
    putU32BigEndian(ihdr, panel.width);
    putU32BigEndian(ihdr, panel.height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, adaptive filtering, no interlace

    std::size_t smallestFile = 0;
    for (const EncodeOption& option : kEncodeOptions) {
        const Bytes idat = deflateBytes(scanlines(panel, option.filter), option.level);
        const std::size_t unpadded = sizeof(png::SIGNATURE) + (kChunkOverhead + kIhdrDataSize) +
                                     (kChunkOverhead + idat.size()) + kChunkOverhead;
        if (smallestFile == 0 || unpadded < smallestFile) {
            smallestFile = unpadded;
        }
        if (unpadded > panel.fileSize) {
            continue;
        }
        const std::size_t slack = panel.fileSize - unpadded;
        if (slack != 0 && slack < kChunkOverhead) {
            continue; // too little room for even an empty padding chunk
        }

        Bytes file(std::begin(png::SIGNATURE), std::end(png::SIGNATURE));
        appendChunk(file, "IHDR", ihdr);
        appendChunk(file, "IDAT", idat);
        if (slack != 0) {
            // Private, ancillary, safe-to-copy: decoders skip it.
            appendChunk(file, "paDd", Bytes(slack - kChunkOverhead, 0));
        }
        appendChunk(file, "IEND", {});
        if (file.size() != panel.fileSize) {
            throw std::logic_error(std::string(panel.fileName) + ": padding arithmetic is wrong");
        }
        return file;
    }
    throw std::runtime_error(std::string(panel.fileName) + ": cannot fit in " +
                             std::to_string(panel.fileSize) + " bytes (smallest encoding is " +
                             std::to_string(smallestFile) + " bytes before padding)");
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string embeddedSource(const std::vector<Bytes>& images) {
    std::string src = "// Generated by overlay/panel_images/make_panel_images.cpp from the PNGs in "
                      "overlay/panel_images; do not edit.\n"
                      "#include \"panel_images.h\"\n\n"
                      "namespace {\n";
    // 17 per line is what the project's clang-format settles on, so formatting never churns this file.
    constexpr std::size_t kBytesPerLine = 17;
    char hex[8];
    for (std::size_t i = 0; i < images.size(); ++i) {
        src += "\nconst unsigned char " + std::string(kPanels[i].symbol) + "Bytes[] = {";
        for (std::size_t b = 0; b < images[i].size(); ++b) {
            src += b % kBytesPerLine == 0 ? "\n    " : " ";
            std::snprintf(hex, sizeof hex, "0x%02x,", images[i][b]);
            src += hex;
        }
        src += "\n};\n";
    }
    src += "\n} // namespace\n\n";
    for (const PanelSpec& panel : kPanels) {
        const std::string symbol = panel.symbol;
        src +=
            "const EmbeddedImage " + symbol + "Image = {" + symbol + "Bytes, sizeof(" + symbol + "Bytes)};\n";
    }
    return src;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <png-output-dir> [<embedded-cpp-output>]\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path outDir = argv[1];
        std::filesystem::create_directories(outDir);
        std::vector<Bytes> images;
        for (const PanelSpec& panel : kPanels) {
            images.push_back(encodePanel(panel));
            writeFile(outDir / panel.fileName, std::string(images.back().begin(), images.back().end()));
        }
        if (argc == 3) {
            writeFile(argv[2], embeddedSource(images));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_panel_images: %s\n", error.what());
        return 1;
    }
    return 0;
}
