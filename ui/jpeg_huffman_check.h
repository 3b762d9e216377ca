// Checks the Huffman tables of a JPEG before stb_image reads the picture: the decoder Debian ships writes
// past its tables when one declares more than 256 codes, and reads uninitialised tables when a scan selects
// one that was never defined, so a hostile picture could corrupt memory. Pairs with news_picture.cpp, which
// refuses them.
#pragma once

#include <span>

namespace quorvel_ui {

// True unless the bytes are a JPEG with a Huffman table of more than 256 codes, a malformed table or scan
// header, or a scan that selects a table not defined before it.
// Bytes that are not a JPEG pass: they are not this check's concern.
bool jpeg_huffman_tables_fit(std::span<const unsigned char> bytes);

} // namespace quorvel_ui
