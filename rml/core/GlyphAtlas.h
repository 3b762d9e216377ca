// Glyphs rasterised by the font engine, each at the horizontal phases it is drawn at, packed into a few
// fixed-size atlas pages held as premultiplied RGBA textures of the render interface. Text geometry keeps
// page numbers and normalised texture coordinates, so a page that gains glyphs is re-sent as a new texture
// without rebuilding the geometry that samples it. Private to rml/core; drawing (ElementGeometry.cpp) is its
// only user.
#pragma once

#include "rml/core/FontEngine.h"
#include "rml/core/Types.h"

#include <unordered_map>
#include <vector>

namespace Rml {

class RenderInterface;

struct AtlasGlyph {
    bool drawable = false; // false for a glyph without pixels (a space) or one the face cannot render
    int page = 0;
    Vector2i dimensions;
    Vector2i bearing; // as in GlyphBitmap: from the pen on the baseline to the top-left corner, y upwards
    Vector2f tex_min, tex_max;
};

class GlyphAtlas {
public:
    static constexpr int page_size = 512;

    explicit GlyphAtlas(RenderInterface& render);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Rasterises the glyph at the phase (see RasteriseGlyph) on first use.
    const AtlasGlyph& glyph(GlyphId id, int phase);
    // Sends every page that changed since the last call to the render interface; call before drawing.
    void upload();
    // The texture of a page as of the last upload; 0 before it.
    TextureHandle texture(int page) const;
    int page_count() const { return static_cast<int>(pages.size()); }
    // Drops every glyph and page, e.g. after the font engine released its faces.
    void clear();

private:
    struct Page {
        std::vector<byte> pixels; // page_size * page_size RGBA, premultiplied white
        TextureHandle texture = 0;
        bool dirty = true;
        int shelf_x = 0, shelf_y = 0, shelf_height = 0;
    };
    struct GlyphKey {
        GlyphId id;
        int phase = 0;
        friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
    };
    struct GlyphHash {
        std::size_t operator()(const GlyphKey& key) const {
            return (std::hash<FontFaceHandle>()(key.id.face) * 31 + key.id.index) * glyph_phases +
                   static_cast<std::size_t>(key.phase);
        }
    };

    // Finds room for a bitmap, opening a new page when the last one is full; false when it can never fit.
    bool place(Vector2i dimensions, int& page, Vector2i& origin);

    RenderInterface& render;
    std::vector<Page> pages;
    std::unordered_map<GlyphKey, AtlasGlyph, GlyphHash> glyphs;
};

} // namespace Rml
