// Texture loading of the launcher's renderer; pairs with renderer.h.
#include "ui/renderer.h"

#include "ui/embedded_assets.h"
#include "ui/news_picture.h"

#include <stb_image.h>

#include <cassert>
#include <climits>
#include <memory>

namespace quorvel_ui {

Renderer::~Renderer() = default;

Rml::TextureHandle Renderer::LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) {
    // Stored textures are already premultiplied RGBA, so they skip decoding. The entry stays in
    // the map, and the same source can be loaded again.
    if (const auto stored = news_textures.find(source); stored != news_textures.end()) {
        texture_dimensions = {news_texture_size, news_texture_size};
        return GenerateTexture(stored->second, texture_dimensions);
    }
    const EmbeddedAsset* row = asset(source);
    if (!row || row->size > INT_MAX)
        return 0;
    int width = 0;
    int height = 0;
    int channels = 0;
    // Requests four channels, which the size computed below relies on, and frees the pixels on
    // every return path.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(row->data, static_cast<int>(row->size), &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels)
        return 0;
    // The embedded pictures are opaque, so their straight colour is already premultiplied.
    texture_dimensions = {width, height};
    // Widened before multiplying, so that the byte count is not computed in int.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    return GenerateTexture({pixels.get(), size}, texture_dimensions);
}

void Renderer::store_news_texture(const std::string& key, std::vector<unsigned char> texture) {
    // LoadTexture reports 64 by 64 for every stored entry without looking at its size, so callers
    // must pass exactly 16,384 bytes, also in builds where assert is disabled.
    assert(texture.size() == news_texture_bytes);
    // Changes only the map; a texture already generated from the earlier bytes is not remade here.
    news_textures[key] = std::move(texture);
}

} // namespace quorvel_ui
