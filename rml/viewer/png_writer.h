// Writes 8-bit RGBA frames as PNG files, for the document viewer and for the drawing tests that leave a
// picture of their frame for a reviewer. Pairs with png_writer.cpp (zlib's deflate).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rml_viewer {

// `rgba` holds width * height pixels, rows top first, 4 bytes each, straight alpha. Throws
// std::runtime_error("Unable to write <path>.") when the file cannot be written.
void write_png(const std::string& path, int width, int height, std::span<const std::uint8_t> rgba);

} // namespace rml_viewer
