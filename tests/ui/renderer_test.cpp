// The launcher's renderer on the test's X server: embedded pictures and stored news pictures as textures,
// drawn and read back.
#include "ui/renderer.h"

#include "tests/support/gl_test_window.h"
#include "tests/ui/test_pictures.h"
#include "ui/news_picture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using quorvel_test::Pixel;

// The texture the news worker makes of a picture.
std::vector<unsigned char> texture_of(const std::vector<unsigned char>& picture) {
    // A picture that yields no texture fails the expectation but does not stop the function, so
    // the caller still gets a zero-filled buffer of the full texture size.
    auto texture = quorvel_ui::news_picture_texture(picture);
    EXPECT_TRUE(texture);
    return texture ? std::move(*texture) : std::vector<unsigned char>(quorvel_ui::news_texture_bytes);
}

class RendererTest : public testing::Test {
protected:
    // gtest runs this before it constructs the first fixture object, so the window exists before
    // any renderer member does. The window serves the whole suite, while each test gets a renderer
    // of its own.
    static void SetUpTestSuite() { window = std::make_unique<quorvel_test::GlTestWindow>(64, 64); }
    static void TearDownTestSuite() { window.reset(); }
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a renderer
    // that tests false.
    void SetUp() override { ASSERT_TRUE(renderer); }

    // Draws the texture over the whole black frame and returns the frame's centre pixel.
    quorvel_test::Rgba draw(Rml::TextureHandle texture) {
        const Rml::ColourbPremultiplied white{255, 255, 255, 255};
        // The corners span the 64 by 64 viewport and the whole texture; opaque white vertices
        // leave the texture's own colours unchanged.
        const Rml::Vertex vertices[] = {{{0, 0}, white, {0, 0}},
                                        {{64, 0}, white, {1, 0}},
                                        {{0, 64}, white, {0, 1}},
                                        {{64, 64}, white, {1, 1}}};
        // Two triangles share the diagonal between corners 1 and 2, so together they cover the
        // centre pixel that is read back.
        const int indices[] = {0, 1, 2, 2, 1, 3};
        renderer.SetViewport(64, 64);
        renderer.Clear();
        renderer.BeginFrame();
        const Rml::CompiledGeometryHandle geometry = renderer.CompileGeometry(vertices, indices);
        renderer.RenderGeometry(geometry, {}, texture);
        renderer.ReleaseGeometry(geometry);
        renderer.EndFrame();
        return window->pixel(32, 32);
    }

    static inline std::unique_ptr<quorvel_test::GlTestWindow> window;
    quorvel_ui::Renderer renderer;
};

TEST_F(RendererTest, LoadsEmbeddedPicturesByTheirFullPathOnly) {
    Rml::Vector2i dimensions;
    const Rml::TextureHandle hero = renderer.LoadTexture(dimensions, "ui/assets/hero.jpg");
    ASSERT_NE(hero, 0u);
    EXPECT_EQ(dimensions, (Rml::Vector2i{2000, 768}));
    renderer.ReleaseTexture(hero);
    // This source is written with backslashes and must still find its picture.
    const Rml::TextureHandle badge = renderer.LoadTexture(dimensions, "ui\\assets\\news-default.jpg");
    ASSERT_NE(badge, 0u);
    EXPECT_EQ(dimensions, (Rml::Vector2i{120, 120}));
    renderer.ReleaseTexture(badge);
    // Without its leading directory the path of the same picture finds nothing, and the handle is
    // 0.
    EXPECT_EQ(renderer.LoadTexture(dimensions, "assets/hero.jpg"), 0u);
    // Embedded, but not a picture.
    EXPECT_EQ(renderer.LoadTexture(dimensions, "ui/assets/Cinzel-OFL.txt"), 0u);
}

TEST_F(RendererTest, NewsTextureExistsOnlyOnceStoredAndShowsPremultipliedColour) {
    const std::string key = "ui/news-images/0.png";
    Rml::Vector2i dimensions;
    // Nothing is stored under the key yet, so the load must fail before the store and succeed
    // after it.
    EXPECT_EQ(renderer.LoadTexture(dimensions, key), 0u);

    // Multiplied by its alpha, the colour gives 200 * 128 / 255 = 100, then 50 and 25. Over black
    // those numbers come back unchanged only if blending does not multiply by alpha a second time,
    // which would halve them again.
    const auto picture = quorvel_test::png_rgba(300, 200, [](int, int) { return Pixel{200, 100, 50, 128}; });
    renderer.store_news_texture(key, texture_of(picture));
    const Rml::TextureHandle texture = renderer.LoadTexture(dimensions, key);
    ASSERT_NE(texture, 0u);
    // The source measures 300 by 200, but the stored texture has a fixed size.
    EXPECT_EQ(dimensions, (Rml::Vector2i{64, 64}));
    const quorvel_test::Rgba shown = draw(texture);
    EXPECT_EQ((std::vector<int>{shown.r, shown.g, shown.b}), (std::vector<int>{100, 50, 25}));
    renderer.ReleaseTexture(texture);
    // Other sources are not affected by the stored key.
    EXPECT_EQ(renderer.LoadTexture(dimensions, "ui/news-images/1.png"), 0u);
}

TEST_F(RendererTest, AStoredTextureReplacesTheEarlierOneUnderItsKeyOnly) {
    const std::string key = "ui/news-images/3.png";
    // One colour throughout keeps the expected pixel independent of how the 8 by 8 picture is
    // scaled.
    renderer.store_news_texture(key, texture_of(quorvel_test::png_rgba(8, 8, [](int, int) {
                                    return Pixel{0, 0, 255, 255};
                                })));
    Rml::Vector2i dimensions;
    EXPECT_EQ(renderer.LoadTexture(dimensions, "ui/news-images/4.png"), 0u);
    Rml::TextureHandle texture = renderer.LoadTexture(dimensions, key);
    EXPECT_EQ(draw(texture), (quorvel_test::Rgba{0, 0, 255, 255}));
    renderer.ReleaseTexture(texture);

    // The key is reused after the first handle was released; the new picture has to show through a
    // fresh load.
    renderer.store_news_texture(key, texture_of(quorvel_test::png_grey(8, 8, 255)));
    texture = renderer.LoadTexture(dimensions, key);
    EXPECT_EQ(draw(texture), (quorvel_test::Rgba{255, 255, 255, 255}));
    renderer.ReleaseTexture(texture);
}

} // namespace
