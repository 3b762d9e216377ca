// Building and drawing the cached geometry of one element. Pairs with ElementGeometry.h, BoxGeometry.h and
// GlyphAtlas.h.
#include "rml/core/ElementGeometry.h"

#include "rml/core/BoxGeometry.h"
#include "rml/core/Element.h"
#include "rml/core/ElementImage.h"
#include "rml/core/GlyphAtlas.h"
#include "rml/core/RenderInterface.h"
#include "rml/core/StyleFont.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Rml {
namespace {

// Rounds to nearest by adding 127 before dividing: 100 at alpha 51 gives 5227 / 255 = 20.
ColourbPremultiplied premultiply(Colourb colour) {
    const unsigned a = colour.alpha;
    auto scale = [a](byte c) { return static_cast<byte>((c * a + 127) / 255); };
    return {scale(colour.red), scale(colour.green), scale(colour.blue), colour.alpha};
}

Vector2f rounded(Vector2f point) {
    return {std::round(point.x), std::round(point.y)};
}

// The incoming indices count from their own first vertex, so they move up by the vertices already
// there: with 4 present, index 2 becomes 6. The count has to be read before the insertion. What is
// appended later is drawn over what came before.
void append(BoxGeometry& to, const BoxGeometry& from) {
    const int base = static_cast<int>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
    for (const int index : from.indices)
        to.indices.push_back(base + index);
}

// Adds the corners in the order top left, top right, bottom left, bottom right, each with its
// matching texture corner. A second quad starts at base 4 and gets the triangles 4, 5, 6 and 6, 5,
// 7.
void add_quad(BoxGeometry& geometry, Vector2f top_left, Vector2f bottom_right, Vector2f tex_min,
              Vector2f tex_max, ColourbPremultiplied colour) {
    const int base = static_cast<int>(geometry.vertices.size());
    geometry.vertices.push_back({top_left, colour, tex_min});
    geometry.vertices.push_back({{bottom_right.x, top_left.y}, colour, {tex_max.x, tex_min.y}});
    geometry.vertices.push_back({{top_left.x, bottom_right.y}, colour, {tex_min.x, tex_max.y}});
    geometry.vertices.push_back({bottom_right, colour, tex_max});
    geometry.indices.insert(geometry.indices.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
}

// The ring of an outline of `width` pixels, `offset` pixels outside the border box (inside when negative), of
// a box of `size` whose corners have `radii`. Drawn on whole pixels like the box; its corners are rounded
// about the same centres as the border's.
BoxStyle outline_ring(Vector2f size, const std::array<float, 4>& radii, float width, float offset,
                      Colourb colour) {
    // An outline thinner than a pixel still shows: 0.4 becomes 1.
    width = std::max(1.0f, std::round(width));
    // From the border box to the ring's outer edge: offset 2 and width 3 give 5, so a box of 100
    // by 40 gets a ring at -5, -5 of 110 by 50. Offset -5 and width 2 give -3, a ring 3 pixels
    // inside.
    const float outer = std::round(offset) + width;
    BoxStyle ring;
    ring.position = {-outer, -outer};
    ring.size = {size.x + 2 * outer, size.y + 2 * outer};
    ring.border_widths = {width, width, width, width};
    ring.border_colours = {colour, colour, colour, colour};
    // Square corners stay square; a radius of 8 grows to 13 with an outer distance of 5, and one
    // shrunk below 0 by a negative offset becomes 0.
    for (int corner = 0; corner < 4; ++corner)
        ring.border_radii[corner] = radii[corner] > 0 ? std::max(0.0f, radii[corner] + outer) : 0;
    return ring;
}

} // namespace

// The handles are released through the interface given at construction, which must therefore
// outlive this object.
ElementGeometry::~ElementGeometry() {
    release(box_geometry);
    release(image_geometry);
    release_text();
}

// Sets the caller's handle to 0, so releasing it twice does no harm and render skips the part.
void ElementGeometry::release(CompiledGeometryHandle& geometry) {
    if (geometry)
        render_interface.ReleaseGeometry(geometry);
    geometry = 0;
}

void ElementGeometry::release_text() {
    for (TextPart& part : text_parts)
        release(part.geometry);
    text_parts.clear();
}

// A text node has only its text part. Other elements have a box and, when an ElementImage has a
// texture, a picture; once the texture is gone the quad is released, and has_image is cleared so
// that a later one is built anew.
void ElementGeometry::update(Element& element, GlyphAtlas& atlas) {
    if (element.IsTextNode()) {
        update_text(element, atlas);
        return;
    }
    update_box(element);
    if (auto* image = dynamic_cast<ElementImage*>(&element); image && image->GetTexture())
        update_image(element);
    else if (has_image) {
        release(image_geometry);
        has_image = false;
    }
}

void ElementGeometry::update_box(const Element& element) {
    const ComputedValues& values = element.GetComputedValues();
    const LayoutBox& box = element.GetLayoutBox();
    // The key holds everything the geometry is built from. Its size is the distance between
    // rounded edges: a box at 10.4 and 20.3 wide runs from 10 to 31, so it is 21 wide, where
    // rounding the width alone would give 20 and leave a gap to its neighbour.
    BoxKey key;
    // Boxes are drawn on whole pixels, so that one-pixel borders and the edges between boxes stay sharp.
    key.size = rounded(box.position + box.size) - rounded(box.position);
    key.border_widths = {box.border.top, box.border.right, box.border.bottom, box.border.left};
    std::copy(std::begin(values.border_colour), std::end(values.border_colour), key.border_colours.begin());
    std::copy(std::begin(values.border_radius), std::end(values.border_radius), key.border_radii.begin());
    key.background = values.background_colour;
    key.decorator = values.decorator;
    // An outline that can't be seen leaves these fields at their defaults, so changes to its other
    // values cause no rebuild.
    if (values.outline_width > 0 && values.outline_colour.alpha > 0) {
        key.outline_width = values.outline_width;
        key.outline_offset = values.outline_offset;
        key.outline_colour = values.outline_colour;
    }
    // The flag is needed because a first key may equal the default one, and nothing would then be
    // built.
    if (has_box && key == box_key)
        return;
    release(box_geometry);
    box_key = key;
    has_box = true;

    BoxStyle style;
    style.size = key.size;
    style.border_widths = key.border_widths;
    style.border_colours = key.border_colours;
    style.border_radii = key.border_radii;
    BoxGeometry geometry;
    // Skipped only for a gradient over a fully transparent background; the gradient's own box then
    // draws the borders as well.
    if (!key.decorator.present || key.background.alpha > 0) {
        style.background_top = style.background_bottom = key.background;
        geometry = GenerateBoxGeometry(style);
    }
    if (key.decorator.present) {
        // The gradient paints the padding box, over the background colour when there is one.
        BoxStyle gradient = style;
        gradient.background_top = key.decorator.top;
        gradient.background_bottom = key.decorator.bottom;
        // With a first layer present the gradient shrinks to the area inside the borders: a box of
        // 100 by 40 with borders of 2 gives 96 by 36 at 2, 2. Otherwise it keeps the full size and
        // the borders copied from `style`.
        if (!geometry.vertices.empty() || key.background.alpha > 0) {
            const auto& w = key.border_widths;
            gradient.position = {w[Left], w[Top]};
            gradient.size = {key.size.x - w[Left] - w[Right], key.size.y - w[Top] - w[Bottom]};
            // The first layer has drawn the borders already; keeping them here would draw them a
            // second time, further in.
            gradient.border_widths = {};
            // Corners run from the top left clockwise, and each radius loses the wider of its two
            // borders: a radius of 8 between a top of 1 and a left of 3 becomes 5.
            const std::array<float, 4> inward{std::max(w[Top], w[Left]), std::max(w[Top], w[Right]),
                                              std::max(w[Bottom], w[Right]), std::max(w[Bottom], w[Left])};
            for (int corner = 0; corner < 4; ++corner)
                gradient.border_radii[corner] = std::max(0.0f, key.border_radii[corner] - inward[corner]);
        }
        append(geometry, GenerateBoxGeometry(gradient));
    }
    // Appended last, so the outline lies over the background, gradient and borders where they
    // overlap.
    if (key.outline_width > 0)
        append(geometry, GenerateBoxGeometry(outline_ring(key.size, key.border_radii, key.outline_width,
                                                          key.outline_offset, key.outline_colour)));
    // A box with nothing to draw keeps handle 0. Its key is stored all the same, so it isn't
    // worked out again until a value changes.
    if (!geometry.indices.empty())
        box_geometry = render_interface.CompileGeometry(geometry.vertices, geometry.indices);
}

void ElementGeometry::update_image(const Element& element) {
    const LayoutBox& box = element.GetLayoutBox();
    // Measured from the box's own position, so moving the element leaves the key unchanged. The
    // texture isn't in the key, since render passes it along: another picture in the same place
    // needs no new quad.
    const ImageKey key{box.content_position() - box.position, box.content_size()};
    if (has_image && key == image_key)
        return;
    release(image_geometry);
    image_key = key;
    has_image = true;
    // The key is recorded before this test, so an unchanged empty picture returns early next time.
    if (key.size.x <= 0 || key.size.y <= 0)
        return;
    BoxGeometry quad;
    // The whole texture, from 0, 0 to 1, 1, with white as the colour so that the picture isn't
    // tinted.
    add_quad(quad, key.offset, key.offset + key.size, {0, 0}, {1, 1}, {255, 255, 255, 255});
    image_geometry = render_interface.CompileGeometry(quad.vertices, quad.indices);
}

void ElementGeometry::update_text(const Element& element, GlyphAtlas& atlas) {
    const ComputedValues& values = element.GetComputedValues();
    const LayoutBox& box = element.GetLayoutBox();
    TextKey key;
    // Without runs there is nothing to shape, so the face isn't looked up; 0 ends the rebuild
    // below.
    key.face = box.runs.empty() ? 0 : font_face_of(GetFontEngine(), values);
    key.colour = values.colour;
    key.letter_spacing = values.letter_spacing;
    // Runs are stored relative to the node's position, so scrolling the node alone doesn't make
    // the key differ.
    key.runs.reserve(box.runs.size());
    for (const TextRun& run : box.runs)
        key.runs.push_back({run.text, run.position - box.position, run.right_to_left});
    if (has_text && key == text_key)
        return;
    // The old parts go before the early return below, so text that becomes empty or fully
    // transparent stops being drawn.
    release_text();
    text_key = std::move(key);
    has_text = true;
    if (!text_key.face || text_key.colour.alpha == 0)
        return;

    FontEngine& fonts = GetFontEngine();
    const ColourbPremultiplied colour = premultiply(text_key.colour);
    // The geometry is drawn at the text node's rounded position. Each glyph stands on the nearest phase of
    // its place along the line and its quad on whole pixels, which the phase's own bitmap fills in; the
    // baseline lies on a whole pixel, so horizontal stems stay as crisp as hinting made them.
    const Vector2f origin_fraction = box.position - rounded(box.position);
    // One geometry for each atlas page, because a draw call takes a single texture.
    std::map<int, BoxGeometry> pages;
    std::vector<ShapedGlyph> glyphs;
    for (const RunKey& run : text_key.runs) {
        // Relative to the rounded position that render draws at: a node at 10.4 is drawn at 10, so
        // a run at offset 5 starts at 5.4.
        const Vector2f start = run.offset + origin_fraction;
        const float baseline = std::round(start.y);
        glyphs.clear();
        fonts.ShapeText(text_key.face, run.text, text_key.letter_spacing, glyphs,
                        run.right_to_left ? TextDirection::RightToLeft : TextDirection::LeftToRight);
        for (const ShapedGlyph& shaped : glyphs) {
            // Were there 4 phases, a glyph at 10.3 would give place 41, whole pixel 10 and phase
            // 1, while 10.9 would give 44, pixel 11 and phase 0. Using floor keeps the phase from
            // going negative left of the origin: -0.3 gives place -1, pixel -1 and phase 3.
            const float place = std::round((start.x + shaped.pen.x) * glyph_phases);
            const float whole = std::floor(place / glyph_phases);
            const AtlasGlyph& glyph =
                atlas.glyph(shaped.glyph, static_cast<int>(place - whole * glyph_phases));
            // Skipping a glyph doesn't shift the others, since each carries its own pen position.
            if (!glyph.drawable)
                continue;
            // Y grows downwards here, so the pen's height and the bearing are both subtracted from
            // the baseline.
            Vector2f top_left{whole + static_cast<float>(glyph.bearing.x),
                              baseline - std::round(shaped.pen.y) - static_cast<float>(glyph.bearing.y)};
            Vector2f bottom_right = top_left + Vector2f{static_cast<float>(glyph.dimensions.x),
                                                        static_cast<float>(glyph.dimensions.y)};
            Vector2f tex_min = glyph.tex_min, tex_max = glyph.tex_max;
            // A letter with its accents stays within an em above the baseline and its descender within a
            // third below (or the face's own ascent and descent, where larger); what reaches further, a pile
            // of combining marks, is cut there, so that text never draws over the lines around its own.
            const FontMetrics& reach = fonts.GetMetrics(shaped.glyph.face);
            // The metrics come from the glyph's own face, which needn't be the text's. With size
            // 12, ascent 11 and descent 3, a baseline at 20 allows rows from 8 down to 24.
            const auto em = static_cast<float>(reach.size);
            const float highest = baseline - std::ceil(std::max(reach.ascent, em));
            const float lowest = baseline + std::ceil(std::max(reach.descent, em / 3));
            // Texture coordinates for each pixel of height. The quad and its texture range must be
            // cut in step, or the glyph would be squeezed: a range of 0.1 over 20 pixels is 0.005
            // each, so cutting 4 pixels off the top moves tex_min.y by 0.02.
            const float texels_per_pixel = (tex_max.y - tex_min.y) / (bottom_right.y - top_left.y);
            if (top_left.y < highest) {
                tex_min.y += (highest - top_left.y) * texels_per_pixel;
                top_left.y = highest;
            }
            if (bottom_right.y > lowest) {
                tex_max.y -= (bottom_right.y - lowest) * texels_per_pixel;
                bottom_right.y = lowest;
            }
            // The glyph lies wholly outside the allowed rows, which leaves its edges level or
            // crossed over.
            if (bottom_right.y <= top_left.y)
                continue;
            add_quad(pages[glyph.page], top_left, bottom_right, tex_min, tex_max, colour);
        }
    }
    // A page whose geometry fails to compile is left out, so text_parts holds no handle of 0.
    for (const auto& [page, geometry] : pages)
        if (const CompiledGeometryHandle handle =
                render_interface.CompileGeometry(geometry.vertices, geometry.indices))
            text_parts.push_back({page, handle});
}

// Needs an earlier update of the same element. Draws the box first, then the picture, then the
// text, so that each lies over the one before.
void ElementGeometry::render(Element& element, const GlyphAtlas& atlas) {
    const LayoutBox& box = element.GetLayoutBox();
    if (box_geometry)
        render_interface.RenderGeometry(box_geometry, rounded(box.position), 0);
    if (image_geometry)
        if (auto* image = dynamic_cast<ElementImage*>(&element))
            render_interface.RenderGeometry(image_geometry, box.position, image->GetTexture());
    // The translation must be the same rounded position that update_text took its fractions from.
    // A page that has no texture is passed over.
    for (const TextPart& part : text_parts)
        if (const TextureHandle texture = atlas.texture(part.page))
            render_interface.RenderGeometry(part.geometry, rounded(box.position), texture);
}

} // namespace Rml
