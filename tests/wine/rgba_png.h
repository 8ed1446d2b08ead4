// A PNG file of 8-bit RGBA pixels, made without a compression library, for the checks' d3d9.dll that saves
// the back buffer: the pixels go into stored deflate blocks, so only the CRC-32 and Adler-32 sums are
// computed, and the file is a little larger than the pixels.
#pragma once

#include <cstdint>
#include <vector>

// `rgba` holds width * height pixels, row after row from the top, four bytes each: red, green, blue, alpha.
std::vector<std::uint8_t> rgbaPng(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba);
