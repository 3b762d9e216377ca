// Decoding with stb_image, cropping and scaling through SDL 2 surfaces; pairs with news_picture.h.
#include "ui/news_picture.h"

#include "ui/jpeg_check.h"
#include "ui/png_check.h"

#include <SDL.h>
#include <stb_image.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace quorvel_ui {
namespace {

// Pixels that stb_image allocated have to go back through its own free function.
struct PixelsDeleter {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};
struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

} // namespace

std::optional<std::vector<unsigned char>> news_picture_texture(std::span<const unsigned char> bytes) {
    // stb_image takes the length as an int, so the upper bound keeps the cast below exact.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    // The decoder's work beyond what the pixels need is bounded before it starts.
    if (!jpeg_within_limits(bytes) || !png_within_limits(bytes))
        return std::nullopt;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    // Only the header is read here (JPEG is tried before PNG), so an oversized picture costs no decoding.
    int width = 0;
    int height = 0;
    int channels = 0;
    // Multiplies in 64 bits, since the product of two ints could overflow. 2048 by 2048 is exactly
    // the limit and passes; 2049 by 2048 gives 4,196,352 and is refused.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || width < 1 || height < 1 ||
        static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) >
            news_picture_max_pixels)
        return std::nullopt;

    int decoded_width = 0;
    int decoded_height = 0;
    // The final 4 requests RGBA whatever the file holds, which the row length of 4 * width below
    // depends on; `channels` still receives the file's own count.
    const std::unique_ptr<stbi_uc, PixelsDeleter> pixels(
        stbi_load_from_memory(data, length, &decoded_width, &decoded_height, &channels, 4));
    // The surface below is described with the header's size, so a different decoded size would
    // make SDL read the wrong rows or leave the buffer.
    if (!pixels || decoded_width != width || decoded_height != height)
        return std::nullopt;

    // SDL borrows these pixels without copying them. `pixels` is declared first and therefore
    // destroyed after the surface, an order that must stay.
    const Surface source(SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), width, height, 32, 4 * width,
                                                            SDL_PIXELFORMAT_RGBA32));
    const Surface scaled(
        SDL_CreateRGBSurfaceWithFormat(0, news_texture_size, news_texture_size, 32, SDL_PIXELFORMAT_RGBA32));
    if (!source || !scaled)
        return std::nullopt;
    // The largest centred square: 300 by 200 gives a side of 200 at x = 50, y = 0.
    const int side = width < height ? width : height;
    const SDL_Rect square{(width - side) / 2, (height - side) / 2, side, side};
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
    if (SDL_SoftStretchLinear(source.get(), &square, scaled.get(), nullptr) != 0)
        return std::nullopt;

    std::vector<unsigned char> texture(news_texture_bytes);
    const auto* rows = static_cast<const unsigned char*>(scaled->pixels);
    // Copies row by row because SDL may pad its rows, while the texture holds exactly 256 bytes
    // per row.
    for (int y = 0; y < news_texture_size; ++y)
        std::memcpy(texture.data() + static_cast<std::size_t>(y) * news_texture_size * 4,
                    rows + static_cast<std::size_t>(y) * scaled->pitch, news_texture_size * 4);
    // Scales the colour by alpha and leaves alpha itself alone: 200 at alpha 128 becomes 25,600 /
    // 255, rounded down to 100.
    for (std::size_t i = 0; i < texture.size(); i += 4) {
        const unsigned alpha = texture[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            texture[i + c] = static_cast<unsigned char>(texture[i + c] * alpha / 255);
    }
    return texture;
}

} // namespace quorvel_ui
