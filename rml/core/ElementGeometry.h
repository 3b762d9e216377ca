// What one element draws, compiled once and kept: its box (background or gradient decorator and borders), its
// picture (an img) or its text (a text node, glyph quads from the atlas). Each part is rebuilt only when the
// style or layout values it was built from change; moving the element (scrolling, a new position) only
// changes the translation it is drawn at. Private to rml/core; Context::Render keeps one per element.
#pragma once

#include "rml/core/ComputedValues.h"
#include "rml/core/FontEngine.h"
#include "rml/core/Types.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Rml {

class Element;
class GlyphAtlas;
class RenderInterface;

class ElementGeometry {
public:
    explicit ElementGeometry(RenderInterface& render) : render_interface(render) {}
    ~ElementGeometry();
    ElementGeometry(const ElementGeometry&) = delete;
    ElementGeometry& operator=(const ElementGeometry&) = delete;

    // Brings the compiled parts up to date with the element's computed values and layout box.
    void update(Element& element, GlyphAtlas& atlas);
    // Draws what update compiled; the atlas must be uploaded.
    void render(Element& element, const GlyphAtlas& atlas);

    // The rectangle the element and its descendants may draw over, in context pixels, as measured after the
    // context's layout number `layout` (0: never measured); drawing skips whole subtrees outside their clip
    // by it.
    struct Reach {
        float left = 0, top = 0, right = 0, bottom = 0;
        std::uint64_t layout = 0;
    } reach;

private:
    struct BoxKey {
        Vector2f size;
        std::array<float, 4> border_widths{};
        std::array<Colourb, 4> border_colours{};
        std::array<float, 4> border_radii{};
        Colourb background;
        VerticalGradient decorator;
        float outline_width = 0, outline_offset = 0;
        Colourb outline_colour;
        friend bool operator==(const BoxKey&, const BoxKey&) = default;
    };
    struct ImageKey {
        Vector2f offset, size;
        friend bool operator==(const ImageKey&, const ImageKey&) = default;
    };
    struct RunKey {
        String text;
        Vector2f offset; // from the text node's position
        bool right_to_left = false;
        friend bool operator==(const RunKey&, const RunKey&) = default;
    };
    struct TextKey {
        FontFaceHandle face = 0;
        Colourb colour;
        float letter_spacing = 0;
        std::vector<RunKey> runs;
        friend bool operator==(const TextKey&, const TextKey&) = default;
    };
    struct TextPart {
        int page = 0;
        CompiledGeometryHandle geometry = 0;
    };

    void update_box(const Element& element);
    void update_image(const Element& element);
    void update_text(const Element& element, GlyphAtlas& atlas);
    void release(CompiledGeometryHandle& geometry);
    void release_text();

    RenderInterface& render_interface;
    bool has_box = false, has_image = false, has_text = false;
    BoxKey box_key;
    ImageKey image_key;
    TextKey text_key;
    CompiledGeometryHandle box_geometry = 0;
    CompiledGeometryHandle image_geometry = 0;
    std::vector<TextPart> text_parts;
};

} // namespace Rml
