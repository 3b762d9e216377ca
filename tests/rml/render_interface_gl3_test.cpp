// The OpenGL 3 renderer on the test's X server: geometry, textures, premultiplied blending, scissoring,
// rounded clip masks and the copies of pictures drawn again, read back from the framebuffer.
#include "rml/backends/RenderInterface_GL3.h"

#include "rml/backends/RenderInterface_GL3_Loader.h"

#include "rml/core/BoxGeometry.h"
#include "tests/support/gl_test_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

using quorvel_test::Rgba;

// Side of the window and of the viewport, and so also the row length when a test indexes a whole
// frame as y * size + x.
constexpr int size = 64;

// Four corners in the order top left, top right, bottom left, bottom right. The default indices
// make two triangles of them that share the diagonal from top right to bottom left, so whoever
// fills in the vertices has to keep that order.
struct Quad {
    std::vector<Rml::Vertex> vertices;
    std::vector<int> indices{0, 1, 2, 2, 1, 3};
};

// The texture is stretched over the whole quad, with v = 0 at its top edge. The colour is passed
// on as it is, so a translucent one must already be multiplied by its alpha.
Quad quad(float left, float top, float right, float bottom, Rml::ColourbPremultiplied colour) {
    return {{{{left, top}, colour, {0, 0}},
             {{right, top}, colour, {1, 0}},
             {{left, bottom}, colour, {0, 1}},
             {{right, bottom}, colour, {1, 1}}}};
}

// The tests share one window but get a renderer each. SetUp leaves a frame open on a cleared
// framebuffer, so a test draws straight away and has to call EndFrame before it reads pixels. The
// renderer goes in TearDown, before the suite drops the window.
class RenderInterfaceGL3Test : public testing::Test {
protected:
    static void SetUpTestSuite() { window = std::make_unique<quorvel_test::GlTestWindow>(size, size); }
    static void TearDownTestSuite() { window.reset(); }

    void SetUp() override {
        renderer = std::make_unique<RenderInterface_GL3>();
        // A renderer that failed to start converts to false; the fatal check keeps the calls below
        // from using it.
        ASSERT_TRUE(*renderer);
        renderer->SetViewport(size, size);
        renderer->Clear();
        renderer->BeginFrame();
    }
    void TearDown() override { renderer.reset(); }

    // The geometry is released right after the draw, while the frame is still open, so each test
    // that draws through here also relies on the renderer showing geometry whose handle is already
    // gone. Texture 0 draws the plain vertex colour.
    void draw(const Quad& q, Rml::TextureHandle texture = 0, Rml::Vector2f translation = {}) {
        const Rml::CompiledGeometryHandle geometry = renderer->CompileGeometry(q.vertices, q.indices);
        ASSERT_NE(geometry, 0u);
        renderer->RenderGeometry(geometry, translation, texture);
        renderer->ReleaseGeometry(geometry);
    }

    // Compares red, green and blue but not alpha, and allows one level of rounding unless told
    // otherwise.
    static void expect_rgb(Rgba actual, Rgba expected, int tolerance = 1) {
        EXPECT_NEAR(actual.r, expected.r, tolerance) << quorvel_test::describe(actual);
        EXPECT_NEAR(actual.g, expected.g, tolerance) << quorvel_test::describe(actual);
        EXPECT_NEAR(actual.b, expected.b, tolerance) << quorvel_test::describe(actual);
    }

    static inline std::unique_ptr<quorvel_test::GlTestWindow> window;
    std::unique_ptr<RenderInterface_GL3> renderer;
};

TEST_F(RenderInterfaceGL3Test, DrawsTranslatedTrianglesAndNothingElse) {
    // Moved by (5, 30), the quad covers x from 15 up to 35 and y from 40 up to 50, the upper ends
    // excluded.
    draw(quad(10, 10, 30, 20, {255, 0, 0, 255}), 0, {5, 30});
    renderer->EndFrame();
    expect_rgb(window->pixel(15, 41), {255, 0, 0, 255});
    expect_rgb(window->pixel(34, 49), {255, 0, 0, 255});
    // The first point lies in the quad as it was before the translation; the others lie just
    // outside its left, right, top and bottom edges. Row 50 is already outside.
    for (auto [x, y] : {std::pair{15, 15}, {14, 45}, {36, 45}, {20, 39}, {20, 50}})
        expect_rgb(window->pixel(x, y), {0, 0, 0, 255});
}

TEST_F(RenderInterfaceGL3Test, TexturedQuadSamplesGeneratedTextureTopRowFirst) {
    // Rows run from the top: red and green, then blue and white.
    const std::vector<Rml::byte> texels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const Rml::TextureHandle texture = renderer->GenerateTexture(texels, {2, 2});
    ASSERT_NE(texture, 0u);
    // At 42 pixels for 2 texels, the centres of pixels 10 and 31 fall on texel centres: 10.5 / 42
    // is 0.25 and 31.5 / 42 is 0.75. Filtering therefore mixes no neighbour into the colours read
    // below.
    draw(quad(0, 0, 42, 42, {255, 255, 255, 255}), texture);
    renderer->EndFrame();
    expect_rgb(window->pixel(10, 10), {255, 0, 0, 255});
    expect_rgb(window->pixel(31, 10), {0, 255, 0, 255});
    expect_rgb(window->pixel(10, 31), {0, 0, 255, 255});
    expect_rgb(window->pixel(31, 31), {255, 255, 255, 255});
    renderer->ReleaseTexture(texture);
}

TEST_F(RenderInterfaceGL3Test, VertexColourModulatesTexture) {
    // White texels leave the vertex colour unchanged when the two are multiplied, so the pixel
    // must show exactly that colour.
    const std::vector<Rml::byte> white(4 * 4, 255);
    const Rml::TextureHandle texture = renderer->GenerateTexture(white, {2, 2});
    draw(quad(0, 0, 64, 64, {0, 128, 255, 255}), texture);
    renderer->EndFrame();
    expect_rgb(window->pixel(32, 32), {0, 128, 255, 255});
    renderer->ReleaseTexture(texture);
}

// Texel for pixel (as glyphs are drawn) a texture shows its exact texels; drawn at a fraction of a pixel,
// scaled, or next to such a quad in one geometry it is still filtered: its white and black columns blend.
TEST_F(RenderInterfaceGL3Test, TexturesDrawnTexelForPixelShowTheirTexelsAndOthersStayFiltered) {
    constexpr int side = 8;
    std::vector<Rml::byte> columns;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Even columns are white and odd ones black, so a sample taken between two columns
            // shows as grey.
            const auto level = static_cast<Rml::byte>(x % 2 ? 0 : 255);
            columns.insert(columns.end(), {level, level, level, 255});
        }
    const Rml::TextureHandle texture = renderer->GenerateTexture(columns, {side, side});
    ASSERT_NE(texture, 0u);
    const Rml::ColourbPremultiplied white{255, 255, 255, 255};
    Quad pair = quad(0, 0, side, side, white);
    // The second quad starts half a pixel after the first one ends. Drawn at x = 2, the first lies
    // on whole pixels from 2 to 10 and the second runs from 10.5 to 18.5, so one geometry holds
    // both kinds.
    for (const Rml::Vertex& vertex : quad(side + 0.5f, 0, 2 * side + 0.5f, side, white).vertices)
        pair.vertices.push_back(vertex);
    // The indices of the first quad moved up by four, to reach the vertices just appended.
    pair.indices.insert(pair.indices.end(), {4, 5, 6, 6, 5, 7});

    struct Filtered {
        const char* name;
        Quad geometry;
        Rml::Vector2f translation;
        // The pixels that must blend both columns.
        int left, top, right, bottom;
    };
    // The ranges exclude their right and bottom ends and, where the edge of a quad could spoil the
    // result, leave its outer pixels out. At half size a pixel centre falls on the border of a
    // white and a black texel and gives an even mix. At twice the size it lies a quarter texel
    // from the nearest texel centre, so the mix is about three to one, or 191 and 64.
    const std::vector<Filtered> filtered{
        {"half a pixel right", quad(0, 0, side, side, white), {20.5f, 2}, 21, 3, 28, 9},
        {"half its size", quad(0, 0, side / 2, side / 2, white), {34, 2}, 34, 2, 38, 6},
        {"twice its size", quad(0, 0, 2 * side, 2 * side, white), {44, 2}, 45, 3, 59, 17},
        {"beside a quad texel for pixel", pair, {2, 30}, 11, 31, 18, 37},
    };
    // This one stands on whole pixels at its own size, which is what entitles it to exact texels.
    draw(quad(0, 0, side, side, white), texture, {2, 2});
    for (const Filtered& draw_case : filtered)
        draw(draw_case.geometry, texture, draw_case.translation);
    renderer->EndFrame();
    const std::vector<Rgba> frame = window->pixels();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Rgba pixel = frame[static_cast<std::size_t>((2 + y) * size + 2 + x)];
            const auto level = static_cast<std::uint8_t>(x % 2 ? 0 : 255);
            // Compared without tolerance, since the slightest filtering would pull white and black
            // towards each other.
            ASSERT_EQ(pixel, (Rgba{level, level, level, 255})) << "texel (" << x << ", " << y << ")";
        }
    for (const Filtered& draw_case : filtered)
        for (int y = draw_case.top; y < draw_case.bottom; ++y)
            for (int x = draw_case.left; x < draw_case.right; ++x) {
                const Rgba pixel = frame[static_cast<std::size_t>(y * size + x)];
                // An unfiltered column would give 0 or 255; the bounds keep well clear of both and
                // still admit the three to one mix.
                ASSERT_TRUE(pixel.r > 16 && pixel.r < 239)
                    << draw_case.name << " at (" << x << ", " << y << "): " << quorvel_test::describe(pixel);
            }
    renderer->ReleaseTexture(texture);
}

TEST_F(RenderInterfaceGL3Test, BlendsPremultipliedColourOver) {
    draw(quad(0, 0, 64, 64, {0, 0, 200, 255}));
    // White at half opacity, premultiplied.
    draw(quad(16, 16, 48, 48, {128, 128, 128, 128}));
    renderer->EndFrame();
    // Source plus what its alpha lets through of the destination: 128 + 200 * 127 / 255 is 227 in
    // whole numbers. Had the source been multiplied by its alpha again, red and green would come
    // out near 64.
    expect_rgb(window->pixel(32, 32), {128, 128, 128 + 200 * 127 / 255, 255});
    expect_rgb(window->pixel(4, 4), {0, 0, 200, 255});
}

TEST_F(RenderInterfaceGL3Test, ScissorRegionCountsFromTheTopLeft) {
    renderer->EnableScissorRegion(true);
    // Position, then size: the region covers x from 10 up to 30 and y from 5 up to 15. Counted
    // from the bottom, as OpenGL does, it would land near the lower edge of the window.
    renderer->SetScissorRegion({10, 5, 20, 10});
    draw(quad(0, 0, 64, 64, {0, 255, 0, 255}));
    renderer->EnableScissorRegion(false);
    // Drawn with the region switched off again, this band has to reach rows the region would have
    // cut away.
    draw(quad(0, 50, 64, 64, {255, 0, 0, 255}));
    renderer->EndFrame();
    expect_rgb(window->pixel(15, 8), {0, 255, 0, 255});
    expect_rgb(window->pixel(29, 14), {0, 255, 0, 255});
    // Four points lie just outside the region and stay black; the fifth, at row 58, lies in the
    // red band.
    for (auto [x, y] : {std::pair{15, 3}, {15, 16}, {8, 8}, {31, 8}, {15, 58}})
        expect_rgb(window->pixel(x, y), y > 50 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 255});
}

TEST_F(RenderInterfaceGL3Test, ClipMaskRoundsCornersNestedMasksIntersectAndAnEmptyOneLiftsIt) {
    const Rgba blue{0, 0, 255, 255}, white{255, 255, 255, 255}, red{255, 0, 0, 255};
    draw(quad(0, 0, 64, 64, {0, 0, 255, 255}));
    // Two opposite corners, then the radii: the box runs from 8 to 56 both ways, and the arc of
    // its top left corner is centred on (20, 20).
    const Rml::RoundedClip rounded{{8, 8}, {56, 56}, {12, 12, 12, 12}};
    renderer->SetClipMask(std::vector{rounded});
    // Large and opaque: drawn under the mask it must still blend, or the cut corners would punch holes.
    draw(quad(0, 0, 64, 32, {255, 255, 255, 255}));
    const Rml::RoundedClip right_half{{32, 0}, {64, 64}, {0, 0, 0, 0}};
    // The masks are passed together and a pixel has to lie inside both, which leaves x from 32 to
    // 56 and y from 8 to 56.
    renderer->SetClipMask(std::vector{rounded, right_half});
    draw(quad(0, 32, 64, 64, {255, 255, 255, 255}));
    // An empty list means no mask at all, not a mask that hides everything: the red quad lies
    // outside the rounded box and must still appear.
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
    // The centre of pixel (11, 11) is 8.5 away from the arc's centre both ways, about 12.02 in all
    // against a radius of 12. Red is 0 in the blue and 255 in the white, so a value between the
    // two proves a partly covered pixel.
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
    // The frame is still open here, so the texture has to outlive its handle until the draw that
    // uses it has reached the framebuffer.
    renderer->ReleaseTexture(texture);
    draw(quad(32, 0, 64, 64, {0, 0, 255, 255}));
    renderer->EndFrame();
    expect_rgb(window->pixel(16, 32), {255, 255, 0, 255});
    expect_rgb(window->pixel(48, 32), {0, 0, 255, 255});
}

TEST_F(RenderInterfaceGL3Test, GenerateTextureRefusesTooFewBytesAndEmptySizes) {
    // A 2 by 2 texture takes 16 bytes, so this is one short. With a width of 0 the bytes would be
    // enough, and the size alone is the reason to refuse.
    const std::vector<Rml::byte> bytes(15, 255);
    EXPECT_EQ(renderer->GenerateTexture(bytes, {2, 2}), 0u);
    EXPECT_EQ(renderer->GenerateTexture(bytes, {0, 2}), 0u);
    Rml::Vector2i dimensions;
    EXPECT_EQ(renderer->LoadTexture(dimensions, "anything.tga"), 0u);
}

TEST_F(RenderInterfaceGL3Test, GeometryWithIndicesOutsideItsVerticesIsRefused) {
    Quad q = quad(0, 0, 64, 64, {255, 255, 255, 255});
    // Four vertices allow the indices 0 to 3. The first value past the end and a negative one are
    // both turned down with handle 0, so nothing is read outside the vertices.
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
    // The topmost row of the box, halfway along its straight edge: it must be fully covered, not
    // softened like the corners.
    expect_rgb(window->pixel(32, 8), {227, 173, 82, 255});
    expect_rgb(window->pixel(9, 9), {0, 0, 0, 255});
    expect_rgb(window->pixel(54, 54), {0, 0, 0, 255});
}

// Opaque rectangles drawn later let the renderer leave out what they cover of earlier draws and of the clear;
// a frame drawn in one go must show exactly what the same draws show when each is flushed on its own, also
// over an earlier frame. The covers lie on fractional edges, inside scissor regions and over translucent and
// textured draws, and one covers a draw whole.
TEST(RenderInterfaceGL3Covers, FrameShowsWhatDrawingEachGeometryAloneShows) {
    constexpr int side = 256;
    // Declared before the renderer, so that the renderer is destroyed first, while the window
    // still exists.
    quorvel_test::GlTestWindow window(side, side);
    RenderInterface_GL3 renderer;
    ASSERT_TRUE(renderer);
    renderer.SetViewport(side, side);
    const std::vector<Rml::byte> texels{200, 40, 40,  255, 40, 200, 40, 255,
                                        40,  40, 200, 255, 90, 90,  90, 255};
    const Rml::TextureHandle picture = renderer.GenerateTexture(texels, {2, 2});
    ASSERT_NE(picture, 0u);
    Rml::BoxStyle rounded;
    // Fills the window except for its rounded corners, where the cleared background has to stay
    // visible.
    rounded.size = {256, 256};
    rounded.border_radii = {12, 12, 12, 12};
    rounded.background_top = rounded.background_bottom = {11, 7, 6, 255};
    Rml::BoxStyle panel = rounded;
    // The fractions put the panel's edges inside pixels, which are then covered in part and must
    // keep showing what lies beneath.
    panel.position = {20.25f, 120.5f};
    panel.size = {200.5f, 110.75f};
    panel.border_radii = {10, 10, 10, 10};
    panel.border_widths = {1, 1, 1, 1};
    panel.border_colours = {
        Rml::Colourb{59, 43, 29, 255}, {59, 43, 29, 255}, {59, 43, 29, 255}, {59, 43, 29, 255}};
    panel.background_top = panel.background_bottom = {21, 13, 10, 255};
    // On whole pixels, with the sides of its border as covers of their own.
    Rml::BoxStyle framed = panel;
    framed.position = {60, 150};
    framed.size = {120, 60};
    framed.border_radii = {6, 6, 6, 6};
    const Rml::BoxGeometry body = Rml::GenerateBoxGeometry(rounded);
    const Rml::BoxGeometry box = Rml::GenerateBoxGeometry(panel);
    const Rml::BoxGeometry framed_box = Rml::GenerateBoxGeometry(framed);
    struct Draw {
        std::vector<Rml::Vertex> vertices;
        std::vector<int> indices;
        Rml::TextureHandle texture = 0;
        std::optional<Rml::Rectanglei> scissor = std::nullopt;
    };
    const auto of = [](const Quad& q, Rml::TextureHandle texture = 0,
                       std::optional<Rml::Rectanglei> scissor = std::nullopt) {
        return Draw{q.vertices, q.indices, texture, scissor};
    };
    // The order matters, as each entry hides or tints parts of those before it. The near-white
    // quad from (30, 130) to (210, 220) covers the framed box, at 60 to 180 by 150 to 210, whole.
    // The last quad has fractional edges, and its scissor region cuts it to rows 128 up to 223.
    const std::vector<Draw> draws{
        {body.vertices, body.indices},
        of(quad(10, 10, 246, 110, {0, 0, 0, 255})),
        of(quad(0, 20, 256, 90, {120, 60, 30, 255}), picture, Rml::Rectanglei{5, 30, 240, 50}),
        of(quad(0, 60, 256, 140, {60, 40, 20, 128})),
        of(quad(7.5f, 100.5f, 249.25f, 130.75f, {0, 90, 180, 255})),
        of(quad(40, 140, 200, 210, {200, 0, 0, 255})),
        of(quad(50, 145, 190, 215, {0, 120, 0, 160})),
        {framed_box.vertices, framed_box.indices},
        {box.vertices, box.indices},
        of(quad(30, 130, 210, 220, {250, 250, 250, 255})),
        of(quad(25.4f, 125.6f, 215.5f, 225.5f, {30, 160, 60, 255}), 0, Rml::Rectanglei{0, 128, 256, 95}),
    };
    const auto render = [&](const Draw& draw) {
        // The region is set before it is switched on, and the switch is thrown for every draw, so
        // a draw without a region is not cut by the one before it.
        if (draw.scissor)
            renderer.SetScissorRegion(*draw.scissor);
        renderer.EnableScissorRegion(draw.scissor.has_value());
        const Rml::CompiledGeometryHandle geometry = renderer.CompileGeometry(draw.vertices, draw.indices);
        ASSERT_NE(geometry, 0u);
        renderer.RenderGeometry(geometry, {}, draw.texture);
        renderer.ReleaseGeometry(geometry);
    };

    const auto frame_of = [&](const std::vector<Draw>& frame_draws) {
        renderer.Clear();
        renderer.BeginFrame();
        for (const Draw& draw : frame_draws)
            render(draw);
        renderer.EndFrame();
        return window.pixels();
    };
    const auto expect_pixels = [&](const std::vector<Rgba>& shown, const std::vector<Rgba>& expected) {
        for (int i = 0; i < side * side; ++i)
            ASSERT_EQ(shown[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)])
                << "at (" << i % side << ", " << i / side << ")";
    };

    // The reference picture: one clear, then a frame for each draw. When a draw is flushed the
    // renderer does not yet know what will cover it, so it has nothing to leave out. BeginFrame
    // does not clear, which lets the draws pile up.
    renderer.Clear();
    for (const Draw& draw : draws) {
        renderer.BeginFrame();
        render(draw);
        renderer.EndFrame();
    }
    const std::vector<Rgba> alone = window.pixels();
    expect_pixels(frame_of(draws), alone);

    // The clear leaves out what the covers paint over: nothing of an earlier frame shows through.
    frame_of({of(quad(0, 0, side, side, {250, 20, 200, 255}))});
    // None of the draws uses the pink laid down just before, so a pixel left out of the clear
    // without being covered later would differ from the reference.
    expect_pixels(frame_of(draws), alone);
    renderer.ReleaseTexture(picture);
}

// A scaled picture (mipmapped, as the hero is) drawn the same way frame after frame is drawn from the copy of
// its pixels from the second frame on: every frame shows what the first showed, also around and over the
// picture, while a picture drawn elsewhere is drawn afresh from its texture.
TEST(RenderInterfaceGL3PictureCopies, APictureDrawnAgainShowsTheSamePixelsAndMovedShowsItsTexture) {
    constexpr int side = 128;
    quorvel_test::GlTestWindow window(side, side);
    RenderInterface_GL3 renderer;
    ASSERT_TRUE(renderer);
    renderer.SetViewport(side, side);
    constexpr int texels_wide = 240, texels_high = 200;
    std::vector<Rml::byte> texels;
    // The colour follows the position, red from x and green from y, so a copy that is shifted or
    // scaled differently would not match.
    for (int y = 0; y < texels_high; ++y)
        for (int x = 0; x < texels_wide; ++x)
            texels.insert(texels.end(), {static_cast<Rml::byte>(x), static_cast<Rml::byte>(y),
                                         static_cast<Rml::byte>((x * y) % 251), 255});
    const Rml::TextureHandle picture = renderer.GenerateTexture(texels, {texels_wide, texels_high});
    ASSERT_NE(picture, 0u);
    const auto render = [&](const Quad& q, Rml::TextureHandle texture, Rml::Vector2f translation = {}) {
        const Rml::CompiledGeometryHandle geometry = renderer.CompileGeometry(q.vertices, q.indices);
        ASSERT_NE(geometry, 0u);
        renderer.RenderGeometry(geometry, translation, texture);
        renderer.ReleaseGeometry(geometry);
    };
    // Under the picture, the picture drawn smaller than its texture and cut by a scissor region at its top
    // and bottom, and over it a translucent band.
    const auto frame = [&](Rml::Vector2f picture_at) {
        renderer.Clear();
        renderer.BeginFrame();
        render(quad(4, 4, 124, 124, {30, 60, 90, 255}), 0);
        // Rows 20 up to 101, while the picture spans 10.5 to 110.25, so it loses a strip at both
        // ends.
        renderer.SetScissorRegion({0, 20, side, 81});
        renderer.EnableScissorRegion(true);
        render(quad(10, 10.5f, 110, 110.25f, {255, 255, 255, 255}), picture, picture_at);
        renderer.EnableScissorRegion(false);
        render(quad(0, 50, 128, 70, {60, 0, 0, 128}), 0);
        renderer.EndFrame();
        return window.pixels();
    };
    const auto expect_same = [](const std::vector<Rgba>& actual, const std::vector<Rgba>& expected) {
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(actual[i], expected[i]) << "at (" << i % side << ", " << i / side << ")";
    };
    // No earlier frame exists to copy from, so this one comes from the texture itself and serves
    // as the reference for the rest.
    const std::vector<Rgba> first = frame({});
    expect_same(frame({}), first);
    expect_same(frame({}), first);

    // The copy is what the frames show now: texels changed behind the renderer's back stay unseen where
    // the picture is drawn unchanged, and show where it is drawn a pixel further right.
    const auto tex_sub_image =
        reinterpret_cast<PFNGLTEXSUBIMAGE2DPROC>(SDL_GL_GetProcAddress("glTexSubImage2D"));
    ASSERT_NE(tex_sub_image, nullptr);
    const std::vector<Rml::byte> white(texels.size(), 255);
    // The texture handle is used here as the OpenGL texture name, which ties this test to how the
    // renderer makes its handles.
    Rml::GL3::gl().BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(picture));
    tex_sub_image(GL_TEXTURE_2D, 0, 0, 0, texels_wide, texels_high, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    // The picture is drawn at less than half the size of its texture, so the smaller levels are
    // sampled too; without this they would still hold the old colours.
    Rml::GL3::gl().GenerateMipmap(GL_TEXTURE_2D);
    expect_same(frame({}), first);
    const std::vector<Rgba> moved = frame({1, 0});
    // Pixel (60, 30) lies inside the picture and the scissor region but above the translucent
    // band, which starts at row 50, so the new white arrives unmixed.
    EXPECT_EQ(moved[30 * side + 60], (Rgba{255, 255, 255, 255}))
        << quorvel_test::describe(moved[30 * side + 60]);
    renderer.ReleaseTexture(picture);
}

TEST(RenderInterfaceGL3Loader, FailsWithoutCurrentContextAndRendererIsThenUnusable) {
    quorvel_test::GlTestWindow window(16, 16);
    // Kept so that it can be made current again once the failing half is over.
    void* context = SDL_GL_GetCurrentContext();
    ASSERT_EQ(SDL_GL_MakeCurrent(window.window(), nullptr), 0);
    Rml::String message;
    EXPECT_FALSE(RmlGL3::Initialize(&message));
    EXPECT_EQ(message, "Failed to initialize OpenGL context.");
    // Shutdown has to cope with a start that failed, and must not stand in the way of the
    // successful one below.
    RmlGL3::Shutdown();
    EXPECT_FALSE(RenderInterface_GL3());
    ASSERT_EQ(SDL_GL_MakeCurrent(window.window(), context), 0);
    EXPECT_TRUE(RmlGL3::Initialize(&message));
    // Success empties the message, which still held the text of the earlier failure.
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(RenderInterface_GL3());
}

} // namespace
