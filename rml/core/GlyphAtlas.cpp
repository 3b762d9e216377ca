// Shelf packing of glyph bitmaps into atlas pages and their upload as textures. Pairs with GlyphAtlas.h.
#include "rml/core/GlyphAtlas.h"

#include "rml/core/RenderInterface.h"

#include <algorithm>

namespace Rml {
namespace {

// Empty texels around every glyph keep linear filtering from bleeding a neighbour in.
constexpr int padding = 1;

} // namespace

GlyphAtlas::GlyphAtlas(RenderInterface& render) : render(render) {}

GlyphAtlas::~GlyphAtlas() {
    clear();
}

// Pages hold only texture handles, so the textures are released before the pages go; a handle of 0
// marks a page never uploaded. References returned by glyph() dangle after this.
void GlyphAtlas::clear() {
    for (const Page& page : pages)
        if (page.texture)
            render.ReleaseTexture(page.texture);
    pages.clear();
    glyphs.clear();
}

// Fills the last page in shelves, left to right and then downwards; earlier pages are never
// searched again for room.
bool GlyphAtlas::place(Vector2i dimensions, int& page_index, Vector2i& origin) {
    const int width = dimensions.x + padding;
    const int height = dimensions.y + padding;
    // The size already holds the padding to the right and below; the second padding is the left
    // and top margin. The largest bitmap side that fits is therefore 510: 510 + 1 + 1 = 512.
    if (width + padding > page_size || height + padding > page_size)
        return false;
    if (pages.empty())
        pages.push_back({std::vector<byte>(page_size * page_size * 4), 0, true, padding, padding, 0});
    Page* page = &pages.back();
    // The next shelf starts below the tallest glyph of this one. With shelf_x at 501, a glyph 11
    // wide needs 12 texels, and 513 > 512 wraps it.
    if (page->shelf_x + width > page_size) {
        page->shelf_y += page->shelf_height;
        page->shelf_x = padding;
        page->shelf_height = 0;
    }
    if (page->shelf_y + height > page_size) {
        // Adding a page may move the others in memory, so the pointer is taken again.
        pages.push_back({std::vector<byte>(page_size * page_size * 4), 0, true, padding, padding, 0});
        page = &pages.back();
    }
    origin = {page->shelf_x, page->shelf_y};
    page->shelf_x += width;
    page->shelf_height = std::max(page->shelf_height, height);
    page_index = static_cast<int>(pages.size()) - 1;
    return true;
}

const AtlasGlyph& GlyphAtlas::glyph(GlyphId id, int phase) {
    const GlyphKey key{id, phase};
    if (const auto found = glyphs.find(key); found != glyphs.end())
        return found->second;
    // The entry is stored before rasterising, so a glyph without pixels or without room stays
    // cached as not drawable and is not tried again until clear().
    AtlasGlyph& entry = glyphs[key];
    GlyphBitmap bitmap;
    if (!GetFontEngine().RasteriseGlyph(id, phase, bitmap) || bitmap.dimensions.x <= 0 ||
        bitmap.dimensions.y <= 0)
        return entry;
    Vector2i origin;
    if (!place(bitmap.dimensions, entry.page, origin))
        return entry;
    Page& page = pages[static_cast<std::size_t>(entry.page)];
    for (int y = 0; y < bitmap.dimensions.y; ++y)
        for (int x = 0; x < bitmap.dimensions.x; ++x) {
            const byte coverage =
                bitmap.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.dimensions.x) +
                                static_cast<std::size_t>(x)];
            byte* texel = &page.pixels[(static_cast<std::size_t>(origin.y + y) * page_size +
                                        static_cast<std::size_t>(origin.x + x)) *
                                       4];
            // Premultiplied white has colour equal to alpha, so the coverage goes into all four
            // channels.
            texel[0] = texel[1] = texel[2] = texel[3] = coverage;
        }
    page.dirty = true;
    entry.drawable = true;
    entry.dimensions = bitmap.dimensions;
    entry.bearing = bitmap.bearing;
    constexpr float scale = 1.0f / page_size;
    entry.tex_min = {static_cast<float>(origin.x) * scale, static_cast<float>(origin.y) * scale};
    entry.tex_max = {static_cast<float>(origin.x + bitmap.dimensions.x) * scale,
                     static_cast<float>(origin.y + bitmap.dimensions.y) * scale};
    return entry;
}

void GlyphAtlas::upload() {
    for (Page& page : pages) {
        if (!page.dirty)
            continue;
        // The old texture is released only once the new one exists; on failure the page keeps it
        // and stays dirty, so the next call tries again.
        const TextureHandle fresh = render.GenerateTexture(page.pixels, {page_size, page_size});
        if (!fresh)
            continue;
        if (page.texture)
            render.ReleaseTexture(page.texture);
        page.texture = fresh;
        page.dirty = false;
    }
}

TextureHandle GlyphAtlas::texture(int page) const {
    return page >= 0 && page < page_count() ? pages[static_cast<std::size_t>(page)].texture : 0;
}

} // namespace Rml
