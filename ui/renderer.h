// The launcher's renderer: the OpenGL 3 renderer with textures from the news pictures the session stored and,
// failing that, from the embedded pictures. Pairs with news_picture.h, which makes the news textures, and
// embedded_assets.h.
#pragma once

#include "rml/backends/RenderInterface_GL3.h"

#include <map>
#include <string>
#include <vector>

namespace quorvel_ui {

class Renderer : public RenderInterface_GL3 {
public:
    ~Renderer() override;

    // A stored news texture under exactly `source` (64 by 64), else the embedded picture of that path decoded
    // to RGBA; 0 when there is neither or the picture does not decode.
    Rml::TextureHandle LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) override;

    // Stores the texture of one downloaded picture, as news_picture_texture made it (news_texture_bytes),
    // under `key` (e.g. "ui/news-images/0.png"), replacing an earlier one.
    void store_news_texture(const std::string& key, std::vector<unsigned char> texture);

private:
    std::map<std::string, std::vector<unsigned char>> news_textures;
};

} // namespace quorvel_ui
