// Pictures made in tests: uncompressed PNG files of any size and content, written here byte by byte, so each
// case states exactly the pixels it feeds in; ordinary JPEGs; and the recipes of hostile pictures, small
// files that would cost a decoder far more than their size.
#pragma once

#include <cstddef>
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
// A PNG of any colour type, bit depth and interlacing whose samples all hold `sample` (cut to the depth),
// with `extra` zero bytes after the rows; paletted pictures get a grey palette as long as the depth allows.
std::vector<unsigned char> png_uniform(int width, int height, int colour_type, int depth, bool interlaced,
                                       unsigned sample, std::size_t extra = 0);
// A PNG of that size (8-bit grey unless told) whose image data inflates to `inflated_bytes` zero bytes, about
// a thousand times its own size, whatever the header says the rows need.
std::vector<unsigned char> png_inflating_to(int width, int height, std::uint64_t inflated_bytes,
                                            int colour_type = 0, int depth = 8);

// A baseline JPEG (quality 90, RGB) whose pixel (x, y) is colour(x, y); alpha is ignored.
std::vector<unsigned char> jpeg_rgb(int width, int height, const std::function<Pixel(int, int)>& colour);
// A progressive JPEG of `components` (1, 3 or 4) whose first scan is followed by `scans` scans that carry no
// data: refinements of the DC coefficients of every component, or first scans of one component's AC
// coefficients when `ac` is set. Ten bytes each, yet each costs a decoder a pass over every block.
std::vector<unsigned char> jpeg_empty_scans(int width, int height, int components, int scans,
                                            bool ac = false);

} // namespace quorvel_test
