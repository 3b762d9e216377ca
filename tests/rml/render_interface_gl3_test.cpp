// The OpenGL 3 renderer on the test's X server: geometry, textures, premultiplied blending, scissoring and
// rounded clip masks read back from the framebuffer.
#include "rml/backends/RenderInterface_GL3.h"

#include "rml/core/BoxGeometry.h"
#include "tests/support/gl_test_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using quorvel_test::Rgba;

constexpr int size = 64;

struct Quad {
    std::vector<Rml::Vertex> vertices;
    std::vector<int> indices{0, 1, 2, 2, 1, 3};
};

Quad quad(float left, float top, float right, float bottom, Rml::ColourbPremultiplied colour) {
    return {{{{left, top}, colour, {0, 0}},
             {{right, top}, colour, {1, 0}},
             {{left, bottom}, colour, {0, 1}},
             {{right, bottom}, colour, {1, 1}}}};
}

class RenderInterfaceGL3Test : public testing::Test {
protected:
    static void SetUpTestSuite() { window = std::make_unique<quorvel_test::GlTestWindow>(size, size); }
    static void TearDownTestSuite() { window.reset(); }

    void SetUp() override {
        renderer = std::make_unique<RenderInterface_GL3>();
        ASSERT_TRUE(*renderer);
        renderer->SetViewport(size, size);
        renderer->Clear();
        renderer->BeginFrame();
    }
    void TearDown() override { renderer.reset(); }

    void draw(const Quad& q, Rml::TextureHandle texture = 0, Rml::Vector2f translation = {}) {
        const Rml::CompiledGeometryHandle geometry = renderer->CompileGeometry(q.vertices, q.indices);
        ASSERT_NE(geometry, 0u);
        renderer->RenderGeometry(geometry, translation, texture);
        renderer->ReleaseGeometry(geometry);
    }

    static void expect_rgb(Rgba actual, Rgba expected, int tolerance = 1) {
        EXPECT_NEAR(actual.r, expected.r, tolerance) << quorvel_test::describe(actual);
        EXPECT_NEAR(actual.g, expected.g, tolerance) << quorvel_test::describe(actual);
        EXPECT_NEAR(actual.b, expected.b, tolerance) << quorvel_test::describe(actual);
    }

    static inline std::unique_ptr<quorvel_test::GlTestWindow> window;
    std::unique_ptr<RenderInterface_GL3> renderer;
};

TEST_F(RenderInterfaceGL3Test, DrawsTranslatedTrianglesAndNothingElse) {
    draw(quad(10, 10, 30, 20, {255, 0, 0, 255}), 0, {5, 30});
    renderer->EndFrame();
    expect_rgb(window->pixel(15, 41), {255, 0, 0, 255});
    expect_rgb(window->pixel(34, 49), {255, 0, 0, 255});
    for (auto [x, y] : {std::pair{15, 15}, {14, 45}, {36, 45}, {20, 39}, {20, 50}})
        expect_rgb(window->pixel(x, y), {0, 0, 0, 255});
}

TEST_F(RenderInterfaceGL3Test, TexturedQuadSamplesGeneratedTextureTopRowFirst) {
    const std::vector<Rml::byte> texels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const Rml::TextureHandle texture = renderer->GenerateTexture(texels, {2, 2});
    ASSERT_NE(texture, 0u);
    draw(quad(0, 0, 42, 42, {255, 255, 255, 255}), texture);
    renderer->EndFrame();
    expect_rgb(window->pixel(10, 10), {255, 0, 0, 255});
    expect_rgb(window->pixel(31, 10), {0, 255, 0, 255});
    expect_rgb(window->pixel(10, 31), {0, 0, 255, 255});
    expect_rgb(window->pixel(31, 31), {255, 255, 255, 255});
    renderer->ReleaseTexture(texture);
}

TEST_F(RenderInterfaceGL3Test, VertexColourModulatesTexture) {
    const std::vector<Rml::byte> white(4 * 4, 255);
    const Rml::TextureHandle texture = renderer->GenerateTexture(white, {2, 2});
    draw(quad(0, 0, 64, 64, {0, 128, 255, 255}), texture);
    renderer->EndFrame();
    expect_rgb(window->pixel(32, 32), {0, 128, 255, 255});
    renderer->ReleaseTexture(texture);
}

TEST_F(RenderInterfaceGL3Test, BlendsPremultipliedColourOver) {
    draw(quad(0, 0, 64, 64, {0, 0, 200, 255}));
    // White at half opacity, premultiplied.
    draw(quad(16, 16, 48, 48, {128, 128, 128, 128}));
    renderer->EndFrame();
    expect_rgb(window->pixel(32, 32), {128, 128, 128 + 200 * 127 / 255, 255});
    expect_rgb(window->pixel(4, 4), {0, 0, 200, 255});
}

TEST_F(RenderInterfaceGL3Test, ScissorRegionCountsFromTheTopLeft) {
    renderer->EnableScissorRegion(true);
    renderer->SetScissorRegion({10, 5, 20, 10});
    draw(quad(0, 0, 64, 64, {0, 255, 0, 255}));
    renderer->EnableScissorRegion(false);
    draw(quad(0, 50, 64, 64, {255, 0, 0, 255}));
    renderer->EndFrame();
    expect_rgb(window->pixel(15, 8), {0, 255, 0, 255});
    expect_rgb(window->pixel(29, 14), {0, 255, 0, 255});
    for (auto [x, y] : {std::pair{15, 3}, {15, 16}, {8, 8}, {31, 8}, {15, 58}})
        expect_rgb(window->pixel(x, y), y > 50 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 255});
}

TEST_F(RenderInterfaceGL3Test, ClipMaskRoundsCornersNestedMasksIntersectAndAnEmptyOneLiftsIt) {
    const Rgba blue{0, 0, 255, 255}, white{255, 255, 255, 255}, red{255, 0, 0, 255};
    draw(quad(0, 0, 64, 64, {0, 0, 255, 255}));
    const Rml::RoundedClip rounded{{8, 8}, {56, 56}, {12, 12, 12, 12}};
    renderer->SetClipMask(std::vector{rounded});
    // Large and opaque: drawn under the mask it must still blend, or the cut corners would punch holes.
    draw(quad(0, 0, 64, 32, {255, 255, 255, 255}));
    const Rml::RoundedClip right_half{{32, 0}, {64, 64}, {0, 0, 0, 0}};
    renderer->SetClipMask(std::vector{rounded, right_half});
    draw(quad(0, 32, 64, 64, {255, 255, 255, 255}));
    renderer->SetClipMask({});
    draw(quad(0, 62, 4, 64, {255, 0, 0, 255}));
    renderer->EndFrame();
    // Outside the curve and outside the straight edges the blue shows; inside, the white.
    for (auto [x, y] : {std::pair{9, 9}, {10, 10}, {54, 9}, {4, 20}, {32, 4}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        expect_rgb(window->pixel(x, y), blue);
    }
    for (auto [x, y] : {std::pair{12, 12}, {32, 9}, {9, 24}, {51, 12}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        expect_rgb(window->pixel(x, y), white);
    }
    // On the curve the two mix.
    const Rgba edge = window->pixel(11, 11);
    EXPECT_GT(edge.r, 40) << quorvel_test::describe(edge);
    EXPECT_LT(edge.r, 215) << quorvel_test::describe(edge);
    // The nested mask keeps only the right half of the rounded box; its bottom-right corner stays round.
    expect_rgb(window->pixel(20, 40), blue);
    expect_rgb(window->pixel(40, 40), white);
    expect_rgb(window->pixel(54, 54), blue);
    expect_rgb(window->pixel(1, 63), red);
}

TEST_F(RenderInterfaceGL3Test, TextureReleasedMidFrameStillShowsWhereDrawnBefore) {
    const std::vector<Rml::byte> yellow{255, 255, 0, 255};
    const Rml::TextureHandle texture = renderer->GenerateTexture(yellow, {1, 1});
    draw(quad(0, 0, 32, 64, {255, 255, 255, 255}), texture);
    renderer->ReleaseTexture(texture);
    draw(quad(32, 0, 64, 64, {0, 0, 255, 255}));
    renderer->EndFrame();
    expect_rgb(window->pixel(16, 32), {255, 255, 0, 255});
    expect_rgb(window->pixel(48, 32), {0, 0, 255, 255});
}

TEST_F(RenderInterfaceGL3Test, GenerateTextureRefusesTooFewBytesAndEmptySizes) {
    const std::vector<Rml::byte> bytes(15, 255);
    EXPECT_EQ(renderer->GenerateTexture(bytes, {2, 2}), 0u);
    EXPECT_EQ(renderer->GenerateTexture(bytes, {0, 2}), 0u);
    Rml::Vector2i dimensions;
    EXPECT_EQ(renderer->LoadTexture(dimensions, "anything.tga"), 0u);
}

TEST_F(RenderInterfaceGL3Test, GeometryWithIndicesOutsideItsVerticesIsRefused) {
    Quad q = quad(0, 0, 64, 64, {255, 255, 255, 255});
    q.indices.back() = 4;
    EXPECT_EQ(renderer->CompileGeometry(q.vertices, q.indices), 0u);
    q.indices.back() = -1;
    EXPECT_EQ(renderer->CompileGeometry(q.vertices, q.indices), 0u);
}

TEST_F(RenderInterfaceGL3Test, RoundedBoxGeometryLeavesCornersClear) {
    Rml::BoxStyle box;
    box.position = {8, 8};
    box.size = {48, 48};
    box.border_radii = {12, 12, 12, 12};
    box.background_top = box.background_bottom = {227, 173, 82, 255};
    const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(box);
    const Rml::CompiledGeometryHandle handle = renderer->CompileGeometry(geometry.vertices, geometry.indices);
    renderer->RenderGeometry(handle, {}, 0);
    renderer->ReleaseGeometry(handle);
    renderer->EndFrame();
    expect_rgb(window->pixel(32, 32), {227, 173, 82, 255});
    expect_rgb(window->pixel(32, 8), {227, 173, 82, 255});
    expect_rgb(window->pixel(9, 9), {0, 0, 0, 255});
    expect_rgb(window->pixel(54, 54), {0, 0, 0, 255});
}

TEST(RenderInterfaceGL3Loader, FailsWithoutCurrentContextAndRendererIsThenUnusable) {
    quorvel_test::GlTestWindow window(16, 16);
    void* context = SDL_GL_GetCurrentContext();
    ASSERT_EQ(SDL_GL_MakeCurrent(window.window(), nullptr), 0);
    Rml::String message;
    EXPECT_FALSE(RmlGL3::Initialize(&message));
    EXPECT_EQ(message, "Failed to initialize OpenGL context.");
    RmlGL3::Shutdown();
    EXPECT_FALSE(RenderInterface_GL3());
    ASSERT_EQ(SDL_GL_MakeCurrent(window.window(), context), 0);
    EXPECT_TRUE(RmlGL3::Initialize(&message));
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(RenderInterface_GL3());
}

} // namespace
