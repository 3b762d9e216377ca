// Drawing of a context's documents: the paint order of stacking contexts (z-index, positioned boxes after
// the normal flow, tree order otherwise), clipping through the scissor region and, near the corners of
// rounded clipping boxes, clip masks, and each element's cached geometry. Pairs with Context.h,
// ElementGeometry.h and GlyphAtlas.h.
#include "rml/core/Context.h"

#include "rml/core/Element.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/ElementFormControlInput.h"
#include "rml/core/ElementGeometry.h"
#include "rml/core/GlyphAtlas.h"
#include "rml/core/LayoutDetails.h"
#include "rml/core/RenderInterface.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Rml {

struct DrawingRecords {
    static ElementGeometry& of(Element& element, RenderInterface& render) {
        return Context::drawing_record(element, render);
    }
};

namespace {

bool positioned(const Element& element) {
    return element.GetComputedValues().position != Position::Static;
}

std::optional<Rectanglei> scissor_of(const LayoutBox& box) {
    if (!box.clipped)
        return std::nullopt;
    const int left = static_cast<int>(std::lround(box.clip_position.x));
    const int top = static_cast<int>(std::lround(box.clip_position.y));
    const int right = static_cast<int>(std::lround(box.clip_position.x + box.clip_size.x));
    const int bottom = static_cast<int>(std::lround(box.clip_position.y + box.clip_size.y));
    return Rectanglei{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// The area an element's own drawing may cover. Boxes are drawn on whole pixels, so up to a pixel beyond their
// layout box, and an outline may lie further out; a text node's box spans its lines from ascent to descent,
// and glyphs may reach a little beyond.
struct Bounds {
    float left, top, right, bottom;
};

Bounds drawn_bounds(const Element& element) {
    const LayoutBox& box = element.GetLayoutBox();
    const ComputedValues& values = element.GetComputedValues();
    const float outline =
        values.outline_width > 0 ? std::max(0.0f, values.outline_offset + values.outline_width) : 0;
    const float reach = element.IsTextNode() ? box.size.y / 2 : 1 + std::ceil(outline);
    return {box.position.x - reach, box.position.y - reach, box.position.x + box.size.x + reach,
            box.position.y + box.size.y + reach};
}

// Whether none of the element's own drawing can fall inside its clip rectangle (an article scrolled out of
// its panel).
bool outside(const Bounds& drawn, const Rectanglei& clip) {
    return clip.width == 0 || clip.height == 0 || drawn.left >= static_cast<float>(clip.left + clip.width) ||
           drawn.top >= static_cast<float>(clip.top + clip.height) ||
           drawn.right <= static_cast<float>(clip.left) || drawn.bottom <= static_cast<float>(clip.top);
}

// The layers of one stacking context, filled in tree order.
struct Layers {
    std::vector<std::pair<int, Element*>> stacked; // positioned descendants, each painted as a whole
    std::vector<Element*> flow;                    // everything else, in tree order
};

// What the drawing of a frame needs besides the tree: where the geometry goes and which layout the boxes
// come from.
struct Frame {
    RenderInterface& render;
    std::uint64_t layout;
};

ElementGeometry& record_of(Element& element, const Frame& frame) {
    return DrawingRecords::of(element, frame.render);
}

// The union of the drawn bounds of the element and its laid-out descendants, kept per layout: a frame after
// the same layout finds it without visiting the subtree again.
const ElementGeometry::Reach& reach_of(Element& element, const Frame& frame) {
    ElementGeometry::Reach& reach = record_of(element, frame).reach;
    if (reach.layout == frame.layout + 1)
        return reach;
    const Bounds own = drawn_bounds(element);
    ElementGeometry::Reach measured{own.left, own.top, own.right, own.bottom, frame.layout + 1};
    const auto include = [&](Element& child) {
        if (!child.GetLayoutBox().visible)
            return;
        const ElementGeometry::Reach& inner = reach_of(child, frame);
        measured.left = std::min(measured.left, inner.left);
        measured.top = std::min(measured.top, inner.top);
        measured.right = std::max(measured.right, inner.right);
        measured.bottom = std::max(measured.bottom, inner.bottom);
    };
    for (int i = 0; i < element.GetNumChildren(); ++i)
        include(*element.GetChild(i));
    if (Element* bar = element.GetVerticalScrollbar())
        include(*bar);
    reach = measured;
    return reach;
}

void gather(Element& parent, Layers& layers, const Frame& frame) {
    const auto visit = [&layers, &frame](Element& child) {
        const LayoutBox& box = child.GetLayoutBox();
        if (!box.visible)
            return;
        // Clips only narrow further down the tree, so nothing of a subtree that lies wholly outside its clip
        // shows: an article scrolled out of its panel costs nothing, however much it holds.
        if (const auto clip = scissor_of(box)) {
            const ElementGeometry::Reach& reach = reach_of(child, frame);
            if (outside({reach.left, reach.top, reach.right, reach.bottom}, *clip))
                return;
        }
        if (!child.IsTextNode() && positioned(child)) {
            const ComputedValues& values = child.GetComputedValues();
            layers.stacked.emplace_back(values.z_index_auto ? 0 : values.z_index, &child);
            return;
        }
        layers.flow.push_back(&child);
        gather(child, layers, frame);
    };
    for (int i = 0; i < parent.GetNumChildren(); ++i)
        visit(*parent.GetChild(i));
    // The scrollbar lies over the content it scrolls.
    if (Element* bar = parent.GetVerticalScrollbar())
        visit(*bar);
}

// The root's own box first, then positioned descendants of negative z-index, the normal flow, and the other
// positioned descendants by z-index (auto counts as 0); each group in tree order.
void paint_order(Element& root, std::vector<Element*>& order, const Frame& frame) {
    Layers layers;
    gather(root, layers, frame);
    std::stable_sort(layers.stacked.begin(), layers.stacked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto first_non_negative = std::find_if(layers.stacked.begin(), layers.stacked.end(),
                                                 [](const auto& entry) { return entry.first >= 0; });
    order.push_back(&root);
    for (auto entry = layers.stacked.begin(); entry != first_non_negative; ++entry)
        paint_order(*entry->second, order, frame);
    order.insert(order.end(), layers.flow.begin(), layers.flow.end());
    for (auto entry = first_non_negative; entry != layers.stacked.end(); ++entry)
        paint_order(*entry->second, order, frame);
}

float fit_factor(float length, float a, float b) {
    return a + b > length ? length / (a + b) : 1.0f;
}

float fit_factor(Vector2f size, const std::array<float, 4>& radii) {
    return std::min({fit_factor(size.x, radii[0], radii[1]), fit_factor(size.x, radii[3], radii[2]),
                     fit_factor(size.y, radii[0], radii[3]), fit_factor(size.y, radii[1], radii[2])});
}

// What an element that clips its content and has rounded corners clips it to: its padding box, on the whole
// pixels its box is drawn on, with the inner curves of its corners. None for square corners, where the
// scissor region does it all.
std::optional<RoundedClip> rounded_clip(const Element& element) {
    const ComputedValues& values = element.GetComputedValues();
    std::array<float, 4> outer{};
    std::copy(std::begin(values.border_radius), std::end(values.border_radius), outer.begin());
    if (!layout::clips_content(values) ||
        std::all_of(outer.begin(), outer.end(), [](float r) { return r <= 0; }))
        return std::nullopt;
    const LayoutBox& box = element.GetLayoutBox();
    const Vector2f top_left{std::round(box.position.x), std::round(box.position.y)};
    const Vector2f bottom_right{std::round(box.position.x + box.size.x),
                                std::round(box.position.y + box.size.y)};
    const float outer_factor = fit_factor(bottom_right - top_left, outer);
    const Edges& border = box.border;
    const std::array<float, 4> inward{std::max(border.top, border.left), std::max(border.top, border.right),
                                      std::max(border.bottom, border.right),
                                      std::max(border.bottom, border.left)};
    RoundedClip clip{{top_left.x + border.left, top_left.y + border.top},
                     {bottom_right.x - border.right, bottom_right.y - border.bottom},
                     {}};
    for (std::size_t corner = 0; corner < 4; ++corner)
        clip.radii[corner] = std::max(0.0f, outer[corner] * outer_factor - inward[corner]);
    const Vector2f inner_size = clip.bottom_right - clip.top_left;
    if (inner_size.x <= 0 || inner_size.y <= 0 ||
        std::all_of(clip.radii.begin(), clip.radii.end(), [](float r) { return r <= 0; }))
        return std::nullopt;
    const float inner_factor = fit_factor(inner_size, clip.radii);
    for (float& radius : clip.radii)
        radius *= inner_factor;
    return clip;
}

// Whether any of the drawn area lies in one of the clip's corner squares, the only places where the rounded
// clip cuts more than its rectangle.
bool reaches_a_corner(const Bounds& drawn, const RoundedClip& clip) {
    const auto overlaps = [&drawn](float left, float top, float right, float bottom) {
        return left < right && drawn.left < right && drawn.right > left && drawn.top < bottom &&
               drawn.bottom > top;
    };
    const Vector2f a = clip.top_left, b = clip.bottom_right;
    const auto& r = clip.radii;
    return overlaps(a.x, a.y, a.x + r[0], a.y + r[0]) || overlaps(b.x - r[1], a.y, b.x, a.y + r[1]) ||
           overlaps(b.x - r[2], b.y - r[2], b.x, b.y) || overlaps(a.x, b.y - r[3], a.x + r[3], b.y);
}

// The rounded clips of the element's ancestors that its drawing reaches into the corners of, outermost
// first.
void masks_of(const Element& element, const Bounds& drawn, std::vector<RoundedClip>& masks) {
    masks.clear();
    for (const Element* ancestor = element.GetParentNode(); ancestor; ancestor = ancestor->GetParentNode())
        if (const auto clip = rounded_clip(*ancestor); clip && reaches_a_corner(drawn, *clip))
            masks.push_back(*clip);
    std::reverse(masks.begin(), masks.end());
}

} // namespace

ElementGeometry& Context::drawing_record(Element& element, RenderInterface& render) {
    if (!element.geometry)
        element.geometry = std::make_unique<ElementGeometry>(render);
    return *element.geometry;
}

void Context::Render() {
    if (!render_interface)
        return;
    if (!glyph_atlas)
        glyph_atlas = std::make_unique<GlyphAtlas>(*render_interface);
    std::vector<Element*> order;
    const Frame frame{*render_interface, layouts};
    for (const auto& document : documents)
        if (document->IsVisible() && document->GetLayoutBox().visible)
            paint_order(*document, order, frame);

    std::vector<Element*> drawn;
    drawn.reserve(order.size());
    for (Element* element : order) {
        const LayoutBox& box = element->GetLayoutBox();
        if (const auto clip = scissor_of(box); clip && outside(drawn_bounds(*element), *clip))
            continue;
        record_of(*element, frame).update(*element, *glyph_atlas);
        drawn.push_back(element);
    }
    // New glyphs reach their textures before the first quad that samples them is drawn.
    glyph_atlas->upload();

    std::optional<Rectanglei> scissor;
    bool first = true;
    std::vector<RoundedClip> masks, current_masks;
    for (Element* element : drawn) {
        const LayoutBox& box = element->GetLayoutBox();
        const auto clip = scissor_of(box);
        if (first || clip != scissor) {
            if (clip)
                render_interface->SetScissorRegion(*clip);
            if (first || clip.has_value() != scissor.has_value())
                render_interface->EnableScissorRegion(clip.has_value());
            scissor = clip;
            first = false;
        }
        // Masks only matter inside a clip; an unclipped element has no clipping ancestor.
        if (clip)
            masks_of(*element, drawn_bounds(*element), masks);
        else
            masks.clear();
        if (masks != current_masks) {
            render_interface->SetClipMask(masks);
            current_masks = masks;
        }
        element->geometry->render(*element, *glyph_atlas);
    }
    if (!current_masks.empty())
        render_interface->SetClipMask({});
    if (scissor)
        render_interface->EnableScissorRegion(false);
    if (auto* field = dynamic_cast<ElementFormControlInput*>(focus))
        field->RenderCaret(*render_interface, field->IsCaretVisible(update_time));
}

} // namespace Rml
