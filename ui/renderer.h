// The launcher's renderer: the OpenGL 3 renderer with textures from the news pictures the session stored and,
// failing that, from the embedded pictures. Pairs with news_picture.h and embedded_assets.h.
#pragma once

#include "rml/backends/RenderInterface_GL3.h"

#include <map>
#include <span>
#include <string>
#include <vector>

namespace quorvel_ui {

class Renderer : public RenderInterface_GL3 {
public:
    ~Renderer() override;

    // A stored news texture under exactly `source` (64 by 64), else the embedded picture of that path decoded
    // to RGBA; 0 when there is neither or the picture does not decode.
    Rml::TextureHandle LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) override;

    // Stores the texture of one downloaded picture under `key` (e.g. "ui/news-images/0.png"), replacing an
    // earlier one; false, with nothing stored, when the picture is refused (see news_picture_texture).
    bool store_news_picture(const std::string& key, std::span<const unsigned char> bytes);

private:
    std::map<std::string, std::vector<unsigned char>> news_textures;
};

} // namespace quorvel_ui
