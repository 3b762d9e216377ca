// Disk first, embedded second: the viewer's file interface and picture loading. Pairs with viewer_files.h.
#include "rml/viewer/viewer_files.h"

#include <stb_image.h>

#include <cstdio>
#include <memory>

namespace rml_viewer {
namespace {

// Gives the viewer one way to read a file from either of two sources. Open puts a Cursor on the
// heap and hands out its address as the file handle, with one source set, and Read, Seek, Tell and
// Close turn the handle back and go to that source. Picture loading reads whole files through the
// same interface, decodes them in memory and passes the pixels to GenerateTexture.
struct Cursor {
    std::FILE* disk = nullptr;
    Rml::FileHandle embedded = 0;
};

Cursor& cursor(Rml::FileHandle file) {
    return *reinterpret_cast<Cursor*>(file);
}

} // namespace

Rml::FileHandle ViewerFiles::Open(const Rml::String& path) {
    auto opened = std::make_unique<Cursor>();
    opened->disk = std::fopen((root / path).c_str(), "rb");
    if (!opened->disk)
        opened->embedded = embedded.Open(path);
    if (!opened->disk && !opened->embedded)
        return 0;
    // Ownership passes to the handle only here, so a failed open frees its Cursor and returns 0.
    return reinterpret_cast<Rml::FileHandle>(opened.release());
}

void ViewerFiles::Close(Rml::FileHandle file) {
    if (!file)
        return;
    // Takes ownership back, so the Cursor is deleted once its source is closed.
    const std::unique_ptr<Cursor> closing(&cursor(file));
    if (closing->disk)
        std::fclose(closing->disk);
    else
        embedded.Close(closing->embedded);
}

std::size_t ViewerFiles::Read(void* buffer, std::size_t size, Rml::FileHandle file) {
    const Cursor& open = cursor(file);
    return open.disk ? std::fread(buffer, 1, size, open.disk) : embedded.Read(buffer, size, open.embedded);
}

bool ViewerFiles::Seek(Rml::FileHandle file, long offset, int origin) {
    const Cursor& open = cursor(file);
    if (!open.disk)
        return embedded.Seek(open.embedded, offset, origin);
    static constexpr int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // The range check comes before the table lookup, and fseek reports success as 0.
    return origin >= 0 && origin <= 2 && std::fseek(open.disk, offset, origins[origin]) == 0;
}

std::size_t ViewerFiles::Tell(Rml::FileHandle file) {
    const Cursor& open = cursor(file);
    if (!open.disk)
        return embedded.Tell(open.embedded);
    const long position = std::ftell(open.disk);
    // ftell fails with -1, which would turn into a huge unsigned position.
    return position < 0 ? 0 : static_cast<std::size_t>(position);
}

Rml::TextureHandle ViewerRenderer::LoadTexture(Rml::Vector2i& texture_dimensions, const Rml::String& source) {
    Rml::String bytes;
    if (!files.LoadFile(source, bytes) || bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return quorvel_ui::Renderer::LoadTexture(texture_dimensions, source);
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                              &width, &height, &channels, 4),
        &stbi_image_free);
    // A file that was read but can't be decoded ends here, without trying the base renderer.
    if (!pixels)
        return 0;
    // Straight colour to premultiplied, as the renderer blends.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::span<stbi_uc> rgba(pixels.get(), count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        // Alpha 128 turns a colour value of 200 into 200 * 128 / 255 = 100; alpha itself stays
        // unchanged.
        const unsigned alpha = rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            rgba[i * 4 + c] = static_cast<stbi_uc>(rgba[i * 4 + c] * alpha / 255);
    }
    texture_dimensions = {width, height};
    return GenerateTexture(rgba, texture_dimensions);
}

} // namespace rml_viewer
