// Box geometry judged by what it covers: the triangles are rasterised here at sample points and blended as
// the renderer blends them (premultiplied, source over); also that rounded boxes are filled without gaps.
#include "rml/core/BoxGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

// Turns generated box meshes back into pixels in software and checks the colours found there, so
// the tests depend on what a box covers and not on how it is cut into triangles. A test fills in a
// BoxStyle, usually through filled(), passes it to Rml::GenerateBoxGeometry and probes the result
// with sample(), which blends the triangles over a transparent start in index order. The colour it
// returns is premultiplied and goes to expect_colour() or is judged by its alpha alone. No state
// is shared between tests; each builds its own geometry.
struct Sample {
    float r = 0, g = 0, b = 0, a = 0; // premultiplied, 0 to 255
};

// Sample points sit slightly off pixel centres so that none lands exactly on a shared triangle edge.
Sample sample(const Rml::BoxGeometry& geometry, float x, float y) {
    x += 0.00137f;
    y += 0.00071f;
    Sample out;
    const auto& v = geometry.vertices;
    // Index order is drawing order, and source-over blending depends on it: a later triangle lies
    // on top of what earlier ones left in out. The bound i + 2 keeps an incomplete last triple
    // from being read.
    for (std::size_t i = 0; i + 2 < geometry.indices.size(); i += 3) {
        const Rml::Vertex& p0 = v[geometry.indices[i]];
        const Rml::Vertex& p1 = v[geometry.indices[i + 1]];
        const Rml::Vertex& p2 = v[geometry.indices[i + 2]];
        const float area = (p1.position.x - p0.position.x) * (p2.position.y - p0.position.y) -
                           (p2.position.x - p0.position.x) * (p1.position.y - p0.position.y);
        // A triangle collapsed to a line covers nothing, and its near-zero area would turn the
        // weights below into infinities or NaN.
        if (std::abs(area) < 1e-9f)
            continue;
        // Barycentric weights: w1 and w2 are the areas of the sub-triangles opposite p1 and p2 as
        // shares of the whole. Because area keeps its sign, the division cancels the winding, so
        // clockwise and counter-clockwise triangles both give positive weights inside.
        const float w1 = ((x - p0.position.x) * (p2.position.y - p0.position.y) -
                          (p2.position.x - p0.position.x) * (y - p0.position.y)) /
                         area;
        const float w2 = ((p1.position.x - p0.position.x) * (y - p0.position.y) -
                          (x - p0.position.x) * (p1.position.y - p0.position.y)) /
                         area;
        const float w0 = 1 - w1 - w2;
        // A weight of zero still counts as inside, so a point exactly on an edge shared by two
        // triangles would be blended twice; the offset added to x and y at the top is what keeps
        // that from happening on the usual sampling grids.
        if (w0 < 0 || w1 < 0 || w2 < 0)
            continue;
        // Takes a pointer to member so that one expression interpolates all four channels. The
        // result stays a float, without rounding to a byte.
        auto mix = [&](auto member) {
            return w0 * (p0.colour.*member) + w1 * (p1.colour.*member) + w2 * (p2.colour.*member);
        };
        const Sample src{mix(&Rml::ColourbPremultiplied::red), mix(&Rml::ColourbPremultiplied::green),
                         mix(&Rml::ColourbPremultiplied::blue), mix(&Rml::ColourbPremultiplied::alpha)};
        // Source over for premultiplied colours: the source is added whole and only what lies
        // beneath is scaled. Alpha 128 over alpha 128 gives 128 + 128 * (1 - 128/255), about 192.
        const float keep = 1 - src.a / 255;
        out = {src.r + out.r * keep, src.g + out.g * keep, src.b + out.b * keep, src.a + out.a * keep};
    }
    return out;
}

// Compares channel by channel without premultiplying c. That is right for opaque colours and for
// all zeros; a translucent expectation has to be given already premultiplied, as {50, 25, 13, 64}
// is in the opacity test.
void expect_colour(const Sample& s, Rml::Colourb c, float tolerance = 1.5f) {
    EXPECT_NEAR(s.r, c.red, tolerance);
    EXPECT_NEAR(s.g, c.green, tolerance);
    EXPECT_NEAR(s.b, c.blue, tolerance);
    EXPECT_NEAR(s.a, c.alpha, tolerance);
}

// Gives a flat background by setting both gradient ends to the same colour. Radii, borders and
// opacity keep the defaults of BoxStyle, so a test sets just the ones it is about.
Rml::BoxStyle filled(float x, float y, float width, float height, Rml::Colourb colour) {
    Rml::BoxStyle style;
    style.position = {x, y};
    style.size = {width, height};
    style.background_top = style.background_bottom = colour;
    return style;
}

// These colours are fully opaque or fully transparent, so their straight and premultiplied forms
// are equal and they can be handed to expect_colour as they are.
constexpr Rml::Colourb ember{214, 64, 26, 255};
constexpr Rml::Colourb gold{227, 173, 82, 255};
constexpr Rml::Colourb clear{0, 0, 0, 0};

TEST(BoxGeometry, PixelAlignedRectangleHasSharpEdgesAndExactArea) {
    const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(filled(10, 10, 20, 10, ember));
    expect_colour(sample(geometry, 10.5f, 10.5f), ember);
    // The box spans 10 to 30 across and 10 to 20 down, so this is the centre of its last pixel;
    // the four points that follow lie half a pixel outside, one beyond each side.
    expect_colour(sample(geometry, 29.5f, 19.5f), ember);
    for (auto [x, y] : {std::pair{9.5f, 15.5f}, {30.5f, 15.5f}, {20.5f, 9.5f}, {20.5f, 20.5f}})
        expect_colour(sample(geometry, x, y), clear);
    // Sums alpha over a quarter-pixel grid, 16 samples to a pixel, so each adds a sixteenth of its
    // coverage. The box should come to 20 * 10 = 200 pixels, and the grid reaches 5 pixels past it
    // to catch stray coverage too.
    float coverage = 0;
    for (float y = 5; y < 25; y += 0.25f)
        for (float x = 5; x < 35; x += 0.25f)
            coverage += sample(geometry, x, y).a / 255 / 16;
    EXPECT_NEAR(coverage, 200, 2);
}

TEST(BoxGeometry, RoundedCornerIsAntialiasedAlongTheArc) {
    Rml::BoxStyle style = filled(0, 0, 40, 40, gold);
    style.border_radii = {12, 0, 0, 0};
    const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
    const float centre = 12;
    const float diagonal = 1 / std::sqrt(2.0f);
    // Measures d from the corner's centre (12, 12) towards the box's corner. For d = 12 the point
    // is 12 - 12 * 0.7071, about 3.51 on both axes, which lies right on the arc.
    auto at_distance = [&](float d) {
        return sample(geometry, centre - d * diagonal, centre - d * diagonal).a / 255;
    };
    // Half coverage on the arc itself, full coverage 1.2 pixels inside it and none 1.2 pixels
    // outside, so the ramp must be narrower than 2.4 pixels and centred on the outline.
    EXPECT_NEAR(at_distance(12), 0.5f, 0.1f);
    EXPECT_NEAR(at_distance(10.8f), 1.0f, 0.02f);
    EXPECT_NEAR(at_distance(13.2f), 0.0f, 0.02f);
    // The other corners are sharp.
    expect_colour(sample(geometry, 39.5f, 0.5f), gold);
    expect_colour(sample(geometry, 0.5f, 39.5f), gold);
}

// Every point more than a pixel inside the rounded outline is covered in full, under the corners as between
// them: plain colours, gradients, unequal and missing radii, with and without a border, on fractional and on
// whole pixels (where a plain box without a border fills right up to its straight edges).
TEST(BoxGeometry, RoundedBoxesAreFilledWithoutGapsAroundTheirCorners) {
    // The radii run clockwise from the top-left. bottom is the lower end of the background
    // gradient whose upper end is gold, so gold here means a flat fill and ember a gradient.
    struct Case {
        Rml::Vector2f position;
        std::array<float, 4> radii;
        Rml::Colourb bottom;
        float border;
    };
    const Case cases[] = {{{3.25f, 2.5f}, {12, 12, 12, 12}, gold, 0},
                          {{3.25f, 2.5f}, {12, 4, 0, 8}, gold, 0},
                          {{3.25f, 2.5f}, {12, 4, 0, 8}, ember, 0},
                          {{3.25f, 2.5f}, {10, 10, 3, 0}, gold, 1},
                          {{3.25f, 2.5f}, {6, 0, 0, 6}, ember, 2},
                          {{3, 2}, {12, 12, 12, 12}, gold, 0},
                          {{3, 2}, {0, 0, 0, 0}, gold, 0},
                          {{3, 2}, {12, 12, 12, 12}, ember, 0}};
    for (const Case& c : cases) {
        Rml::BoxStyle style = filled(c.position.x, c.position.y, 60.5f, 41.75f, gold);
        style.background_bottom = c.bottom;
        style.border_radii = c.radii;
        style.border_widths = {c.border, c.border, c.border, c.border};
        // Border and background are both opaque, so a gap anywhere, including the seam between the
        // two, shows as an alpha below 255 and the colours need no check.
        style.border_colours = {gold, gold, gold, gold};
        const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
        const float left = c.position.x, top = c.position.y, right = left + 60.5f, bottom = top + 41.75f;
        // Corner centres in drawing order: top-left, top-right, bottom-right, bottom-left.
        const float cx[4] = {left + c.radii[0], right - c.radii[1], right - c.radii[2], left + c.radii[3]};
        const float cy[4] = {top + c.radii[0], top + c.radii[1], bottom - c.radii[2], bottom - c.radii[3]};
        // The scan stays 1.25 pixels away from the straight sides, which leaves out the
        // antialiased ramp, where alpha may rightly be lower.
        for (float y = top + 1.25f; y < bottom - 1.25f; y += 0.5f)
            for (float x = left + 1.25f; x < right - 1.25f; x += 0.5f) {
                bool inside = true;
                for (int corner = 0; corner < 4; ++corner) {
                    // Corners 0 and 3 are the left ones and 0 and 1 the top ones, so "beyond"
                    // means past the corner's centre towards the outside of the box.
                    const bool beyond_x = corner == 0 || corner == 3 ? x < cx[corner] : x > cx[corner];
                    const bool beyond_y = corner < 2 ? y < cy[corner] : y > cy[corner];
                    // The arc limits just the points past the centre on both axes; elsewhere the
                    // straight sides decide. With a radius of 12, a point there is dropped once it
                    // is more than 10.75 from the centre.
                    if (beyond_x && beyond_y &&
                        std::hypot(x - cx[corner], y - cy[corner]) > c.radii[corner] - 1.25f)
                        inside = false;
                }
                if (inside) {
                    // An assertion, so the first gap ends the test rather than reporting a failure
                    // for thousands of points.
                    ASSERT_NEAR(sample(geometry, x, y).a, 255, 0.5f)
                        << "at (" << x << ", " << y << ") with radii " << c.radii[0] << " " << c.radii[1]
                        << " " << c.radii[2] << " " << c.radii[3];
                }
            }
    }
}

// On whole pixels the first and last rows and columns of a plain box are its colour, the pixels beyond
// untouched, and its rounded corners antialiased as ever.
TEST(BoxGeometry, PlainBoxOnWholePixelsFillsItsEdgePixelsAndRoundsItsCorners) {
    for (const float radius : {0.0f, 6.0f}) {
        Rml::BoxStyle style = filled(10, 20, 50, 30, gold);
        style.border_radii = {radius, radius, radius, radius};
        const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
        // The box covers x from 10 to 60 and y from 20 to 50; these are the centres of its top
        // row, bottom row, first column and last column, taken halfway along each side where no
        // corner reaches. The next four lie one pixel further out.
        for (auto [x, y] : {std::pair{35.5f, 20.5f}, {35.5f, 49.5f}, {10.5f, 35.5f}, {59.5f, 35.5f}})
            expect_colour(sample(geometry, x, y), gold);
        for (auto [x, y] : {std::pair{35.5f, 19.5f}, {35.5f, 50.5f}, {9.5f, 35.5f}, {60.5f, 35.5f}})
            expect_colour(sample(geometry, x, y), clear);
        if (radius > 0) {
            const float diagonal = 1 / std::sqrt(2.0f);
            // (16, 26) is the centre of the top-left arc, a radius in from the corner (10, 20), so
            // the sample falls on the arc.
            EXPECT_NEAR(sample(geometry, 16 - radius * diagonal, 26 - radius * diagonal).a / 255, 0.5f, 0.1f);
            // The corner pixel's centre is 5.5 from the arc's centre on both axes, about 7.8 away,
            // which is well beyond the radius of 6.
            expect_colour(sample(geometry, 10.5f, 20.5f), clear);
        }
    }
}

// A border of whole pixels around a plain box on whole pixels: its rows and columns in the border's colour,
// the background inside, nothing outside, the corners rounded.
TEST(BoxGeometry, WholePixelBorderOfAPlainBoxCoversItsRowsAndColumnsExactly) {
    for (const float radius : {0.0f, 6.0f}) {
        Rml::BoxStyle style = filled(10, 20, 50, 30, ember);
        style.border_radii = {radius, radius, radius, radius};
        style.border_widths = {2, 2, 2, 2};
        style.border_colours = {gold, gold, gold, gold};
        const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
        for (auto [x, y] : {std::pair{35.5f, 20.5f},
                            {35.5f, 21.5f},
                            {35.5f, 48.5f},
                            {35.5f, 49.5f},
                            {10.5f, 35.5f},
                            {11.5f, 35.5f},
                            {58.5f, 35.5f},
                            {59.5f, 35.5f}})
            expect_colour(sample(geometry, x, y), gold);
        // One pixel further in than the inner border row or column: the border takes 20 and 21 at
        // the top and 48 and 49 at the bottom, so the background starts at 22 and ends with 47.
        for (auto [x, y] : {std::pair{35.5f, 22.5f}, {35.5f, 47.5f}, {12.5f, 35.5f}, {57.5f, 35.5f}})
            expect_colour(sample(geometry, x, y), ember);
        for (auto [x, y] : {std::pair{35.5f, 19.5f}, {35.5f, 50.5f}, {9.5f, 35.5f}, {60.5f, 35.5f}})
            expect_colour(sample(geometry, x, y), clear);
        if (radius > 0) {
            expect_colour(sample(geometry, 10.5f, 20.5f), clear);
            // This pixel is inside the straight border lines but still gold, because the inner
            // edge is rounded as well: it is about 4.9 from the centre (16, 26), between an inner
            // radius of 6 - 2 = 4 and the outer 6.
            expect_colour(sample(geometry, 12.5f, 22.5f), gold);
        } else {
            expect_colour(sample(geometry, 10.5f, 20.5f), gold);
        }
    }
}

TEST(BoxGeometry, OversizedRadiiShrinkTogetherToFit) {
    Rml::BoxStyle style = filled(0, 0, 40, 20, gold);
    style.border_radii = {100, 100, 100, 100};
    const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
    // Every radius becomes 10: a capsule whose ends are half circles.
    expect_colour(sample(geometry, 1.2f, 10), gold);
    expect_colour(sample(geometry, 20, 0.6f), gold);
    // From the left end's centre (10, 10) this point is 8 across and 7 up, about 10.6 away and so
    // just outside the half circle; (38, 17) mirrors it at the right end.
    expect_colour(sample(geometry, 2, 3), clear);
    expect_colour(sample(geometry, 38, 17), clear);
}

TEST(BoxGeometry, BordersTakeTheirSideWidthAndColourAroundTheBackground) {
    Rml::BoxStyle style = filled(0, 0, 40, 30, {21, 13, 10, 255});
    // Widths and colours go top, right, bottom, left. Four different values of each make any
    // mix-up of sides visible.
    style.border_widths = {1, 2, 3, 4};
    style.border_colours = {
        Rml::Colourb{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
    // Each pair below takes the innermost border pixel of a side and the background pixel next to
    // it. At the bottom, 30 - 3 = 27, so 27.5 is border and 26.5 is not. The points sit mid-side,
    // away from where two borders meet.
    expect_colour(sample(geometry, 20.5f, 0.5f), {255, 0, 0, 255});
    expect_colour(sample(geometry, 20.5f, 1.5f), {21, 13, 10, 255});
    expect_colour(sample(geometry, 38.5f, 15.5f), {0, 255, 0, 255});
    expect_colour(sample(geometry, 37.5f, 15.5f), {21, 13, 10, 255});
    expect_colour(sample(geometry, 20.5f, 27.5f), {0, 0, 255, 255});
    expect_colour(sample(geometry, 20.5f, 26.5f), {21, 13, 10, 255});
    expect_colour(sample(geometry, 3.5f, 15.5f), {255, 255, 0, 255});
    expect_colour(sample(geometry, 4.5f, 15.5f), {21, 13, 10, 255});
}

TEST(BoxGeometry, NoPointIsCoveredTwice) {
    // With a translucent colour any overlap of triangles would show as a higher alpha.
    const Rml::Colourb half{214, 64, 26, 128};
    std::vector<Rml::BoxStyle> styles;
    Rml::BoxStyle rounded = filled(3, 3, 50, 34, half);
    rounded.border_radii = {12, 0, 20, 6};
    styles.push_back(rounded);
    Rml::BoxStyle bordered = rounded;
    bordered.border_widths = {1, 3, 2, 5};
    bordered.border_colours = {half, half, half, half};
    styles.push_back(bordered);
    Rml::BoxStyle outline = bordered;
    outline.background_top = outline.background_bottom = clear;
    styles.push_back(outline);
    Rml::BoxStyle overfull = bordered;
    // Borders of 6 on both sides need 12 pixels, more than the 8 by 6 the box has, so opposite
    // borders would cross each other if they were not limited.
    overfull.size = {8, 6};
    overfull.border_widths = {6, 6, 6, 6};
    styles.push_back(overfull);
    // Taken by reference, since the failure message works out the index of the style from its
    // address within the vector.
    for (const Rml::BoxStyle& style : styles) {
        const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
        // Without this an empty mesh would pass, having alpha 0 at each point.
        ASSERT_FALSE(geometry.indices.empty());
        for (float y = 0; y < 40; y += 0.5f)
            for (float x = 0; x < 56; x += 0.5f)
                ASSERT_LE(sample(geometry, x, y).a, 128.6f)
                    << &style - styles.data() << ": " << x << ", " << y;
    }
}

TEST(BoxGeometry, OutlineWithoutBackgroundLeavesTheInsideEmpty) {
    Rml::BoxStyle style = filled(0, 0, 40, 40, clear);
    style.border_widths = {2, 2, 2, 2};
    style.border_colours = {gold, gold, gold, gold};
    style.border_radii = {8, 8, 8, 8};
    const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
    expect_colour(sample(geometry, 20.5f, 1.0f), gold);
    expect_colour(sample(geometry, 20.5f, 20.5f), clear);
    // One pixel past the inner edge of the 2 pixel ring, where its ramp must have ended.
    expect_colour(sample(geometry, 20.5f, 3.0f), clear);
    // The inner edge of the ring is ramped too: halfway across it the coverage is about half.
    EXPECT_NEAR(sample(geometry, 20.5f, 2.0f).a, 127.5f, 26);
}

TEST(BoxGeometry, VerticalGradientRunsFromTopToBottomColour) {
    Rml::BoxStyle style = filled(0, 0, 10, 100, {0, 0, 0, 255});
    style.background_bottom = {200, 100, 0, 255};
    const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
    // The red channel rises by 200 over 100 pixels, 2 per pixel, and green by 1, so y = 0.6 gives
    // about 1.2 and 0.6, and y = 99.4 about 198.8 and 99.4.
    expect_colour(sample(geometry, 5, 0.6f), {1, 1, 0, 255}, 2);
    expect_colour(sample(geometry, 5, 50), {100, 50, 0, 255}, 2);
    expect_colour(sample(geometry, 5, 99.4f), {199, 99, 0, 255}, 2);
}

TEST(BoxGeometry, ColoursArePremultipliedAfterOpacity) {
    Rml::BoxStyle style = filled(0, 0, 10, 10, {200, 100, 50, 128});
    // Opacity scales alpha before the colour is multiplied by it: 128 * 0.5 = 64, then red is (200
    // * 64 + 127) / 255 = 50 in whole numbers. The narrow tolerance below pins that rounding down.
    style.opacity = 0.5f;
    const Rml::BoxGeometry geometry = Rml::GenerateBoxGeometry(style);
    // Alpha 64; each channel (c * 64 + 127) / 255.
    expect_colour(sample(geometry, 5, 5), {50, 25, 13, 64}, 0.01f);
}

TEST(BoxGeometry, InvisibleBoxesHaveNoGeometry) {
    EXPECT_TRUE(Rml::GenerateBoxGeometry(filled(0, 0, 0, 10, gold)).vertices.empty());
    EXPECT_TRUE(Rml::GenerateBoxGeometry(filled(0, 0, 10, -1, gold)).vertices.empty());
    // A transparent background counts as nothing to draw only because filled() sets no border; the
    // outline test shows that a border alone does produce geometry.
    EXPECT_TRUE(Rml::GenerateBoxGeometry(filled(0, 0, 10, 10, clear)).vertices.empty());
    Rml::BoxStyle faded = filled(0, 0, 10, 10, gold);
    faded.opacity = 0;
    EXPECT_TRUE(Rml::GenerateBoxGeometry(faded).indices.empty());
}

} // namespace
