// Tests of the glyph atlas (rml/core/GlyphAtlas.h) over the engine's font engine and the embedded fonts:
// glyphs land in their pages without overlapping, a full page opens another, and a page reaches its texture
// with the glyph's coverage as premultiplied white.
#include "rml/core/GlyphAtlas.h"

#include "rml/core/RenderInterface.h"
#include "tests/rml/disk_files.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Keeps the pixels of every texture generated through it.
class TextureStore : public Rml::RenderInterface {
public:
    // An entry lives from GenerateTexture until ReleaseTexture, so whether a handle is present
    // tells whether its texture is still alive.
    std::map<Rml::TextureHandle, std::vector<Rml::byte>> textures;
    // Handles start at 1, because 0 stands for no texture in LoadTexture below, and are not
    // reused, so a regenerated page can be told from its old texture by handle alone.
    Rml::TextureHandle next = 1;

    Rml::CompiledGeometryHandle CompileGeometry(Rml::Span<const Rml::Vertex>, Rml::Span<const int>) override {
        return 0;
    }
    void RenderGeometry(Rml::CompiledGeometryHandle, Rml::Vector2f, Rml::TextureHandle) override {}
    void ReleaseGeometry(Rml::CompiledGeometryHandle) override {}
    Rml::TextureHandle LoadTexture(Rml::Vector2i&, const Rml::String&) override { return 0; }
    Rml::TextureHandle GenerateTexture(Rml::Span<const Rml::byte> source, Rml::Vector2i) override {
        // The span only views the caller's pixels, so they are copied to be compared after the
        // upload.
        textures[next] = {source.begin(), source.end()};
        return next++;
    }
    void ReleaseTexture(Rml::TextureHandle texture) override { textures.erase(texture); }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(Rml::Rectanglei) override {}
};

class GlyphAtlasTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Rml::GetFontEngine().LoadFontFace(files, "ui/assets/Arimo.ttf", false, 0));
    }
    // The engine is shared and outlives the fixture, so the face loaded in SetUp is dropped here
    // rather than left to later tests.
    void TearDown() override { Rml::GetFontEngine().ReleaseFontResources(); }

    rml_test::DiskFiles files;
    TextureStore store;
};

TEST_F(GlyphAtlasTest, LargeGlyphsFillPagesWithoutOverlapAndReachTheirTextures) {
    Rml::GlyphAtlas atlas(store);
    // At 160 px the 58 characters from 'A' to 'z' need more room than one page has, which the page
    // count below confirms.
    const Rml::FontFaceHandle face = Rml::GetFontEngine().GetFontFaceHandle("Arimo", 400, 160);
    ASSERT_NE(face, 0u);
    struct Placed {
        Rml::AtlasGlyph glyph;
        Rml::GlyphBitmap bitmap;
    };
    std::vector<Placed> placed;
    const auto glyph_of = [face](char c) {
        std::vector<Rml::ShapedGlyph> glyphs;
        Rml::GetFontEngine().ShapeText(face, std::string_view(&c, 1), 0, glyphs);
        // at() throws if nothing was shaped, where an index would read past the end.
        return glyphs.at(0).glyph;
    };
    for (char c = 'A'; c <= 'z'; ++c) {
        Placed entry{atlas.glyph(glyph_of(c), 0), {}};
        ASSERT_TRUE(entry.glyph.drawable) << c;
        ASSERT_TRUE(Rml::GetFontEngine().RasteriseGlyph(glyph_of(c), 0, entry.bitmap));
        EXPECT_EQ(entry.glyph.dimensions, entry.bitmap.dimensions);
        placed.push_back(entry);
    }
    // A space has no ink, so it gets no place in a page.
    EXPECT_FALSE(atlas.glyph(glyph_of(' '), 0).drawable);
    ASSERT_GT(atlas.page_count(), 1);

    constexpr float size = Rml::GlyphAtlas::page_size;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Rml::AtlasGlyph& a = placed[i].glyph;
        EXPECT_GE(a.tex_min.x, 0.0f);
        EXPECT_GE(a.tex_min.y, 0.0f);
        EXPECT_LE(a.tex_max.x, 1.0f);
        EXPECT_LE(a.tex_max.y, 1.0f);
        for (std::size_t j = 0; j < i; ++j) {
            const Rml::AtlasGlyph& b = placed[j].glyph;
            // Two rectangles are clear of each other if one ends before the other starts on either
            // axis. Shared edges are allowed: one ending at 0.25 and one starting there are apart.
            const bool apart = a.page != b.page || a.tex_max.x <= b.tex_min.x || b.tex_max.x <= a.tex_min.x ||
                               a.tex_max.y <= b.tex_min.y || b.tex_max.y <= a.tex_min.y;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }

    atlas.upload();
    for (const Placed& entry : placed) {
        const Rml::TextureHandle texture = atlas.texture(entry.glyph.page);
        ASSERT_TRUE(store.textures.contains(texture));
        const std::vector<Rml::byte>& pixels = store.textures[texture];
        // Adding a half rounds to the nearest texel: a product of 36.9999 would otherwise be cut
        // to 36 instead of 37.
        const int left = static_cast<int>(entry.glyph.tex_min.x * size + 0.5f);
        const int top = static_cast<int>(entry.glyph.tex_min.y * size + 0.5f);
        const Rml::Vector2i middle{entry.bitmap.dimensions.x / 2, entry.bitmap.dimensions.y / 2};
        const Rml::byte coverage =
            entry.bitmap.coverage[static_cast<std::size_t>(middle.y * entry.bitmap.dimensions.x + middle.x)];
        // Rows are page_size texels of four bytes. With left 10, top 20 and middle (3, 4), the
        // texel starts at byte (24 * page_size + 13) * 4.
        const std::size_t texel =
            (static_cast<std::size_t>(top + middle.y) * Rml::GlyphAtlas::page_size + left + middle.x) * 4;
        // White multiplied by its alpha leaves the coverage in all four channels: 128 gives 128,
        // 128, 128, 128.
        EXPECT_EQ((std::vector<int>{pixels[texel], pixels[texel + 1], pixels[texel + 2], pixels[texel + 3]}),
                  (std::vector<int>{coverage, coverage, coverage, coverage}));
    }

    // A later glyph re-sends only its page, as a new texture replacing the old one.
    const std::size_t before = store.textures.size();
    const Rml::AtlasGlyph& late = atlas.glyph(glyph_of('0'), 0);
    // Read before the upload, while the page still has its previous texture.
    const Rml::TextureHandle old_texture = atlas.texture(late.page);
    atlas.upload();
    // The count stays the same only if '0', not placed before, fits in a page that already has a
    // texture; a new page would add one.
    EXPECT_EQ(store.textures.size(), before);
    EXPECT_NE(atlas.texture(late.page), old_texture);
    EXPECT_FALSE(store.textures.contains(old_texture));
}

} // namespace
