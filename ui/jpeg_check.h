// Checks a JPEG's structure before stb_image reads the picture. The decoder Debian ships writes past its
// tables when one declares more than 256 codes, and reads uninitialised tables when a scan selects one that
// was never defined, so a hostile picture could corrupt memory; and it passes over every block of the picture
// once per scan, even a scan of ten bytes without data, so thousands of scans would take minutes; and it
// holds every coefficient of a progressive picture at once. Pairs with news_picture.cpp, which refuses such
// pictures.
#pragma once

#include <span>

namespace quorvel_ui {

// A scan costs a pass over the blocks of each component it covers, so scans are counted per component. As
// encoders write them, a progressive picture takes 6 such passes in grey, 14 in colour and 24 in CMYK; a
// sequential one covers each of its at most four components in exactly one scan.
inline constexpr int jpeg_max_progressive_component_scans = 48;
inline constexpr int jpeg_max_sequential_component_scans = 4;
// Samples (components times pixels) of a progressive picture: a colour picture of the largest size passes,
// one of four components only with three quarters of its pixels.
inline constexpr unsigned long long jpeg_max_progressive_samples = 3 * 4'194'304ull;

// True unless the bytes are a JPEG with a Huffman table of more than 256 codes, a malformed table or scan
// header, a scan that selects a table not defined before it, or more component scans or progressive samples
// than the limits above.
// Bytes that are not a JPEG pass: they are not this check's concern.
bool jpeg_within_limits(std::span<const unsigned char> bytes);

} // namespace quorvel_ui
