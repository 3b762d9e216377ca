// Pictures made in tests: uncompressed PNG files of any size and content, written here byte by byte, so each
// case states exactly the pixels it feeds in.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace quorvel_test {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// An 8-bit RGBA PNG whose pixel (x, y) is colour(x, y).
std::vector<unsigned char> png_rgba(int width, int height, const std::function<Pixel(int, int)>& colour);
// An 8-bit greyscale PNG of one grey value.
std::vector<unsigned char> png_grey(int width, int height, std::uint8_t grey);

} // namespace quorvel_test
