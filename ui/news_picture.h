// Turns a downloaded news picture (JPEG or PNG) into the 64 by 64 texture an article shows: judged by its
// header and structure first, centre-cropped to a square, scaled with linear filtering, premultiplied. Runs
// on the news worker, any thread; pairs with renderer.h, which keeps the results on the main thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace quorvel_ui {

inline constexpr int news_texture_size = 64;
inline constexpr std::size_t news_texture_bytes = news_texture_size * news_texture_size * 4;
// Larger pictures are refused from their header alone; 2048 by 2048 still passes.
inline constexpr unsigned long long news_picture_max_pixels = 4'194'304;

// 16,384 bytes: 64 rows of 64 pixels, top row first, R G B A with the colour premultiplied (rounded down).
// Empty when the bytes are not a JPEG or PNG picture within the size limit and the decoder's limits (see
// jpeg_check.h and png_check.h), or cannot be decoded. Thread-safe.
std::optional<std::vector<unsigned char>> news_picture_texture(std::span<const unsigned char> bytes);

} // namespace quorvel_ui
