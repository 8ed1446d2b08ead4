// Draws the program's icon, a sword laid across a dark round shield with a gold rim on a red tile, from one
// vector description at every size Windows asks for, and writes it as an .ico: 32-bit bitmaps with a mask
// from 16 to 64 pixels, a PNG at 256. Each size is drawn afresh, not scaled from another, with the thinnest
// parts held to a pixel and the tile's edges on whole pixels, so the small sizes stay sharp.
//
// Usage: make_icon <ico-output>
//        make_icon --check <ico>   (fails when the file differs from what this draws)

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/png_writer.h"

namespace {

using png::appendChunk;
using png::Bytes;
using png::putU32BigEndian;

// Only +, -, *, /, sqrt and rounding to whole numbers below: they give the same bits under every C library,
// so the bytes never depend on the machine that draws them.

struct Point {
    double x, y;
};

struct Rgb {
    int r, g, b;
};

struct Rgba {
    std::uint8_t r, g, b, a;
};

int mix(int from, int to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return static_cast<int>(std::lround(from + (to - from) * t));
}

Rgb mix(Rgb from, Rgb to, double t) {
    return {mix(from.r, to.r, t), mix(from.g, to.g, t), mix(from.b, to.b, t)};
}

// The picture in design units: a 256-unit square, x to the right, y downwards.
constexpr double kDesign = 256;
constexpr Point kCentre{128, 128};
// The sword lies along the rising diagonal: t runs from the pommel to the tip, s across the blade, positive
// towards the lower right.
const double kHalfRoot2 = std::sqrt(0.5);

double along(Point p) {
    return ((p.x - kCentre.x) - (p.y - kCentre.y)) * kHalfRoot2;
}
double across(Point p) {
    return ((p.x - kCentre.x) + (p.y - kCentre.y)) * kHalfRoot2;
}

constexpr double kTileCorner = 52;
constexpr double kShieldRadius = 94;
constexpr double kRimWidth = 14;
constexpr double kTaperStart = 96;
constexpr double kTip = 134;
constexpr double kBladeHalfWidth = 13;
constexpr double kGuardAt = -36;
constexpr double kGuardHalfLength = 36;
constexpr double kGuardRadius = 8;
constexpr double kGripRadius = 7;
constexpr double kPommelAt = -68;
constexpr double kPommelRadius = 11;
constexpr double kOutline = 5;            // the dark edge that parts the sword from what lies under it
constexpr Point kShieldHighlight{96, 92}; // the light comes from the upper left

constexpr Rgb kTileTop{222, 62, 66};
constexpr Rgb kTileBottom{140, 18, 34};
constexpr Rgb kShieldLight{58, 80, 118};
constexpr Rgb kShieldDark{18, 26, 44};
constexpr Rgb kGoldLight{255, 214, 102};
constexpr Rgb kGoldDark{196, 134, 22};
constexpr Rgb kSteelLit{247, 249, 252};
constexpr Rgb kSteelShade{178, 190, 204};
constexpr Rgb kGrip{110, 66, 34};
constexpr Rgb kOutlineColour{16, 20, 30};

// One size's places and widths in design units, fitted to its pixels: some on whole pixels, the thin ones
// at least the part of a pixel that keeps them visible.
struct Geometry {
    double tileInset;
    double shieldRadius;
    double rimWidth;
    double guardAt;
    double pommelAt;
    double bladeHalfWidth;
    double guardRadius;
    double gripRadius;
    double pommelRadius;
    double outline;
};

Geometry geometryFor(int size) {
    const double unitsPerPixel = kDesign / size;
    const auto atLeast = [&](double units, double pixels) { return std::max(units, pixels * unitsPerPixel); };
    // Moving t by one step moves a point half a pixel right and half a pixel up: every whole step puts a
    // line across the sword through pixel centres, every odd step puts the axis's own point on one.
    const double step = kHalfRoot2 * unitsPerPixel;
    return {
        // One pixel of margin per 32, so the tile's straight edges fall on pixel edges.
        .tileInset = (size / 32) * unitsPerPixel,
        // The rim in whole pixels, so its top, bottom and sides are solid rows and columns.
        .shieldRadius = std::round(kShieldRadius / unitsPerPixel) * unitsPerPixel,
        .rimWidth = std::max(std::round(kRimWidth / unitsPerPixel), 1.0) * unitsPerPixel,
        // The guard's middle line through pixel centres, and the pommel on one (moved inwards, off the rim):
        // a thin bar or a small disc astride two pixels would be a smudge across both.
        .guardAt = std::round(kGuardAt / step) * step,
        .pommelAt = (2 * std::ceil((kPommelAt / step - 1) / 2) + 1) * step,
        .bladeHalfWidth = atLeast(kBladeHalfWidth, 1.0),
        .guardRadius = atLeast(kGuardRadius, 0.6),
        .gripRadius = atLeast(kGripRadius, 0.5),
        .pommelRadius = atLeast(kPommelRadius, 0.9),
        // Under half a pixel, an edge only muddies the colours on either side of it.
        .outline = kOutline / unitsPerPixel < 0.5 ? 0 : kOutline,
    };
}

double distance(Point a, Point b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
}

// Distance from p to the part of the sword's axis between t0 and t1, in (t, s) coordinates.
double distanceToAxis(double t, double s, double t0, double t1) {
    const double dt = t < t0 ? t0 - t : (t > t1 ? t - t1 : 0);
    return std::sqrt(dt * dt + s * s);
}

// Signed distance to the blade: a straight part, then a point; negative inside. Taking the largest of the
// distances to its edges' lines gives mitred corners when grown, so the outlined point stays sharp.
double bladeDistance(double t, double s, double base, double halfWidth) {
    const double fromBase = base - t;
    const double side = std::abs(s) - halfWidth;
    // The point's edges run from (kTaperStart, +-halfWidth) to (kTip, 0).
    const double run = kTip - kTaperStart;
    const double length = std::sqrt(run * run + halfWidth * halfWidth);
    const double point = ((t - kTip) * halfWidth + std::abs(s) * run) / length;
    return std::max({fromBase, side, point});
}

bool insideTile(Point p, const Geometry& g) {
    const double low = g.tileInset;
    const double high = kDesign - g.tileInset;
    if (p.x < low || p.x >= high || p.y < low || p.y >= high) {
        return false;
    }
    const double cx = std::clamp(p.x, low + kTileCorner, high - kTileCorner);
    const double cy = std::clamp(p.y, low + kTileCorner, high - kTileCorner);
    return distance(p, {cx, cy}) <= kTileCorner;
}

// The colour at one point, painted from the top layer down; false where the icon is transparent.
bool colourAt(Point p, const Geometry& g, Rgb& colour) {
    const double t = along(p);
    const double s = across(p);
    const double pommel = distanceToAxis(t, s, g.pommelAt, g.pommelAt) - g.pommelRadius;
    const double grip = distanceToAxis(t, s, g.pommelAt, g.guardAt) - g.gripRadius;
    const double guard =
        distanceToAxis(s, t - g.guardAt, -kGuardHalfLength, kGuardHalfLength) - g.guardRadius;
    const double blade = bladeDistance(t, s, g.guardAt, g.bladeHalfWidth);
    // Gold shades from the lit upper left to the lower right.
    const double light = (p.x + p.y) / (2 * kDesign);
    if (pommel <= 0 || guard <= 0) {
        colour = mix(kGoldLight, kGoldDark, light * 1.4 - 0.1);
        return true;
    }
    if (grip <= 0) {
        colour = kGrip;
        return true;
    }
    if (blade <= 0) {
        // Two facets: the one facing the light, and the one turned away.
        colour = s < 0 ? kSteelLit : kSteelShade;
        return true;
    }
    if (g.outline > 0 && std::min({pommel, grip, guard, blade}) <= g.outline) {
        colour = kOutlineColour;
        return true;
    }
    const double fromCentre = distance(p, kCentre);
    if (fromCentre <= g.shieldRadius - g.rimWidth) {
        colour = mix(kShieldLight, kShieldDark, distance(p, kShieldHighlight) / 120);
        return true;
    }
    if (fromCentre <= g.shieldRadius) {
        colour = mix(kGoldLight, kGoldDark, (p.y - (kCentre.y - g.shieldRadius)) / (2 * g.shieldRadius));
        return true;
    }
    if (insideTile(p, g)) {
        colour = mix(kTileTop, kTileBottom, p.y / kDesign);
        return true;
    }
    return false;
}

// Straight (not premultiplied) RGBA, row by row from the top; each pixel averages 16 x 16 samples.
std::vector<Rgba> draw(int size) {
    constexpr int kSamples = 16;
    const Geometry g = geometryFor(size);
    const double unitsPerPixel = kDesign / size;
    std::vector<Rgba> pixels;
    pixels.reserve(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            int r = 0, gr = 0, b = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Point p{(x + (sx + 0.5) / kSamples) * unitsPerPixel,
                                  (y + (sy + 0.5) / kSamples) * unitsPerPixel};
                    Rgb c{};
                    if (colourAt(p, g, c)) {
                        ++covered;
                        r += c.r;
                        gr += c.g;
                        b += c.b;
                    }
                }
            }
            if (covered == 0) {
                pixels.push_back({0, 0, 0, 0});
                continue;
            }
            constexpr int kAll = kSamples * kSamples;
            const auto average = [covered](int sum) {
                return static_cast<std::uint8_t>((sum + covered / 2) / covered);
            };
            pixels.push_back({average(r), average(gr), average(b),
                              static_cast<std::uint8_t>((covered * 255 + kAll / 2) / kAll)});
        }
    }
    return pixels;
}

void putU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// A BITMAPINFOHEADER twice the image's height, the colours bottom-up as BGRA, then the AND mask, whose set
// bits mark the fully transparent pixels for the places that draw without alpha.
Bytes bitmapEntry(int size, const std::vector<Rgba>& pixels) {
    const auto n = static_cast<std::uint32_t>(size);
    const std::uint32_t maskStride = (n + 31) / 32 * 4;
    Bytes out;
    putU32(out, 40);
    putU32(out, n);
    putU32(out, 2 * n);
    putU16(out, 1);  // planes
    putU16(out, 32); // bits per pixel
    putU32(out, 0);  // BI_RGB
    putU32(out, n * n * 4 + maskStride * n);
    for (int i = 0; i < 4; ++i) {
        putU32(out, 0); // resolution and palette: none
    }
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const Rgba p = pixels[static_cast<std::size_t>(y) * size + x];
            out.insert(out.end(), {p.b, p.g, p.r, p.a});
        }
    }
    for (int y = size - 1; y >= 0; --y) {
        Bytes row(maskStride, 0);
        for (int x = 0; x < size; ++x) {
            if (pixels[static_cast<std::size_t>(y) * size + x].a == 0) {
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// PNG's scanlines, each with filter type 0: on these flat areas of colour, deflate does better without
// prediction than with any of the other four types.
Bytes scanlines(int size, const std::vector<Rgba>& pixels) {
    Bytes raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < size; ++x) {
            const Rgba p = pixels[static_cast<std::size_t>(y) * size + x];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    return raw;
}

Bytes pngEntry(int size, const std::vector<Rgba>& pixels) {
    Bytes header;
    putU32BigEndian(header, static_cast<std::uint32_t>(size));
    putU32BigEndian(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, adaptive filtering, no interlace
    Bytes out(std::begin(png::SIGNATURE), std::end(png::SIGNATURE));
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", png::deflateBytes(scanlines(size, pixels), 9));
    appendChunk(out, "IEND", {});
    return out;
}

// The sizes Windows picks from at 100 % to 200 % scaling and in Explorer's views; 256 as a PNG, since a
// bitmap that large would be a quarter of a megabyte.
constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

Bytes icoFile() {
    constexpr std::size_t kCount = std::size(kSizes);
    std::vector<Bytes> images;
    for (const int size : kSizes) {
        const std::vector<Rgba> pixels = draw(size);
        images.push_back(size == 256 ? pngEntry(size, pixels) : bitmapEntry(size, pixels));
    }
    Bytes out;
    putU16(out, 0); // reserved
    putU16(out, 1); // an icon, not a cursor
    putU16(out, kCount);
    auto offset = static_cast<std::uint32_t>(6 + 16 * kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        const auto side = static_cast<std::uint8_t>(kSizes[i] == 256 ? 0 : kSizes[i]); // 0 means 256
        out.insert(out.end(), {side, side, 0, 0});                                     // no palette, reserved
        putU16(out, 1);                                                                // planes
        putU16(out, 32);                                                               // bits per pixel
        putU32(out, static_cast<std::uint32_t>(images[i].size()));
        putU32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const Bytes& image : images) {
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

Bytes readFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

void writeFile(const char* path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw std::runtime_error(std::string("cannot write ") + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s <ico-output> | --check <ico>\n", argv[0]);
        return 2;
    }
    try {
        const Bytes drawn = icoFile();
        if (!check) {
            writeFile(argv[1], drawn);
            return 0;
        }
        const Bytes committed = readFile(argv[2]);
        const auto [mismatch, _] =
            std::mismatch(drawn.begin(), drawn.end(), committed.begin(), committed.end());
        if (drawn.size() == committed.size() && mismatch == drawn.end()) {
            return 0;
        }
        std::fprintf(stderr,
                     "make_icon: %s is not what this draws (%zu bytes, drawn %zu, first difference at %td); "
                     "regenerate it with the regenerate_icon target\n",
                     argv[2], committed.size(), drawn.size(), mismatch - drawn.begin());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_icon: %s\n", error.what());
        return 1;
    }
}
