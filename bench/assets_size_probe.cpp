// Links the embedded file table, the file interface, the launcher's renderer with stb_image, the SDL system
// interface and the box geometry into one program, so that assets_size.cmake can weigh them stripped. Nothing
// runs unless the program is given 100 arguments; the calls only keep the code in the link.
#include "rml/backends/SystemInterface_SDL.h"
#include "rml/core/BoxGeometry.h"
#include "ui/embedded_assets.h"
#include "ui/files.h"
#include "ui/news_picture.h"
#include "ui/renderer.h"

#include <utility>

int main(int argc, char** argv) {
    if (argc < 100)
        return 0;
    quorvel_ui::Files files;
    Rml::String content;
    std::size_t total = files.LoadFile(argv[1], content) ? content.size() : 0;
    for (const quorvel_ui::EmbeddedAsset& row : quorvel_ui::embedded_assets)
        total += row.data[row.size / 2];
    SystemInterface_SDL system;
    system.SetMouseCursor(argv[2]);
    quorvel_ui::Renderer renderer;
    Rml::Vector2i dimensions;
    if (auto texture = quorvel_ui::news_picture_texture(
            {reinterpret_cast<const unsigned char*>(content.data()), content.size()}))
        renderer.store_news_texture(argv[3], std::move(*texture));
    total += renderer.LoadTexture(dimensions, argv[3]);
    total += Rml::GenerateBoxGeometry({}).vertices.size();
    return static_cast<int>(total);
}
