// The position pass: lays out absolutely positioned boxes against their containing block, then turns every
// box's parent-relative position into context coordinates, applying relative offsets, translateX, scroll
// offsets and the clipping of overflow and `clip: always`, and a text field's content box and sideways
// scroll. Pairs with LayoutDetails.h.
#include "rml/core/ElementFormControlInput.h"
#include "rml/core/LayoutDetails.h"

#include <algorithm>

namespace Rml::layout {
namespace {

struct Rectangle {
    Vector2f position;
    Vector2f size;
};

Rectangle intersect(const Rectangle& a, const Rectangle& b) {
    const float left = std::max(a.position.x, b.position.x);
    const float top = std::max(a.position.y, b.position.y);
    const float right = std::min(a.position.x + a.size.x, b.position.x + b.size.x);
    const float bottom = std::min(a.position.y + a.size.y, b.position.y + b.size.y);
    return {{left, top}, {std::max(0.0f, right - left), std::max(0.0f, bottom - top)}};
}

Rectangle padding_box(const LayoutBox& box) {
    return {
        {box.position.x + box.border.left, box.position.y + box.border.top},
        {box.size.x - box.border.left - box.border.right, box.size.y - box.border.top - box.border.bottom}};
}

std::optional<float> offset(const Length& length, float base) {
    if (length.is_auto() || length.unit == Length::Unit::None)
        return std::nullopt;
    return length.resolve(base);
}

// Sizes an absolutely positioned box inside its containing block (a padding box) and returns its border
// box's position; `static_position` is where it would have stood in the flow.
Vector2f layout_absolute(LayoutState& state, Element& element, const Rectangle& containing,
                         Vector2f static_position) {
    const ComputedValues& style = element.GetComputedValues();
    const float containing_width = containing.size.x;
    const float containing_height = containing.size.y;
    const BoxEdges edges = resolve_edges(style, containing_width);
    const auto left = offset(style.left, containing_width);
    const auto right = offset(style.right, containing_width);
    const auto top = offset(style.top, containing_height);
    const auto bottom = offset(style.bottom, containing_height);

    float width = 0;
    std::optional<float> height;
    if (is_replaced(element)) {
        const Vector2f size = replaced_content_size(element, edges, containing_width, containing_height);
        width = size.x;
        height = size.y;
    } else {
        const auto declared = content_size(element, style.width, containing_width, edges.horizontal());
        if (declared)
            width = *declared;
        else if (left && right)
            width = containing_width - *left - *right - edges.margin_horizontal() - edges.horizontal();
        else
            width = shrink_to_fit_width(state, element, edges,
                                        containing_width - left.value_or(0) - right.value_or(0));
        width = clamp_width(element, std::max(0.0f, width), containing_width, edges.horizontal());
        height = content_size(element, style.height, containing_height, edges.vertical());
        if (!height && top && bottom)
            height = containing_height - *top - *bottom - edges.margin_vertical() - edges.vertical();
        if (height)
            height = clamp_height(element, std::max(0.0f, *height), containing_height, edges.vertical());
    }
    layout_box(state, element, edges, width, height, containing_height);

    const Vector2f size = element.GetLayoutBox().size;
    Vector2f position = static_position + Vector2f{edges.margin.left, edges.margin.top};
    if (left)
        position.x = containing.position.x + *left + edges.margin.left;
    else if (right)
        position.x = containing.position.x + containing_width - *right - edges.margin.right - size.x;
    if (top)
        position.y = containing.position.y + *top + edges.margin.top;
    else if (bottom)
        position.y = containing.position.y + containing_height - *bottom - edges.margin.bottom - size.y;
    return position;
}

struct Frame {
    Vector2f origin; // the parent's border box in context coordinates
    Vector2f scroll; // the parent's scroll offset, applied to its children
    bool clipped = false;
    Rectangle clip;
    Rectangle containing; // the padding box of the nearest positioned ancestor
};

void place(LayoutState& state, Element& element, const Frame& frame);

// Places the scrollbar and children of a box whose own position is final.
void place_contents(LayoutState& state, Element& element, const Frame& frame) {
    LayoutBox& box = element.GetLayoutBox();
    const ComputedValues& style = element.GetComputedValues();
    Frame inner;
    inner.origin = box.position;
    inner.clipped = frame.clipped;
    inner.clip = frame.clip;
    if (clips_content(style)) {
        inner.clip = frame.clipped ? intersect(frame.clip, padding_box(box)) : padding_box(box);
        inner.clipped = true;
    }
    inner.containing = style.position == Position::Static ? frame.containing : padding_box(box);
    if (Element* bar = element.GetVerticalScrollbar())
        place(state, *bar, inner);
    if (scrolls_vertically(style)) {
        box.scroll_top = std::clamp(box.scroll_top, 0.0f, box.scroll_height - box.content_size().y);
        inner.scroll = {0, -box.scroll_top};
    }
    // A text field shows its value inside its content box, scrolled sideways to keep the caret in view.
    if (has_tag(element, "input"))
        if (auto* field = dynamic_cast<ElementFormControlInput*>(&element);
            field && field->GetType() == "text") {
            const Rectangle content{box.content_position(), box.content_size()};
            inner.clip = inner.clipped ? intersect(inner.clip, content) : content;
            inner.clipped = true;
            inner.scroll.x = -field->UpdateScroll(state.fonts, content.size.x);
        }
    for (int i = 0; i < element.GetNumChildren(); ++i)
        place(state, *element.GetChild(i), inner);
}

void place(LayoutState& state, Element& element, const Frame& frame) {
    LayoutBox& box = element.GetLayoutBox();
    if (!box.visible)
        return;
    box.clipped = frame.clipped;
    box.clip_position = frame.clip.position;
    box.clip_size = frame.clip.size;

    if (element.IsTextNode()) {
        box.position = frame.origin + box.position + frame.scroll;
        for (TextRun& run : box.runs)
            run.position = run.position + box.position;
        return;
    }

    const ComputedValues& style = element.GetComputedValues();
    if (style.position == Position::Absolute) {
        box.position =
            layout_absolute(state, element, frame.containing, frame.origin + box.position + frame.scroll);
    } else {
        box.position = frame.origin + box.position + frame.scroll;
        if (style.position == Position::Relative) {
            const float width = frame.containing.size.x;
            const float height = frame.containing.size.y;
            if (const auto left = offset(style.left, width))
                box.position.x += *left;
            else if (const auto right = offset(style.right, width))
                box.position.x -= *right;
            if (const auto top = offset(style.top, height))
                box.position.y += *top;
            else if (const auto bottom = offset(style.bottom, height))
                box.position.y -= *bottom;
        }
    }
    box.position.x += style.translate_x.resolve(box.size.x);
    place_contents(state, element, frame);
}

} // namespace

void layout_document(LayoutState& state, Element& document, Vector2f viewport) {
    if (document.GetComputedValues().display == Display::None) {
        hide_subtree(document);
        return;
    }
    state.reserve(4096);
    // The document element is positioned in the viewport as an absolute box is in its containing block.
    document.GetLayoutBox().position = layout_absolute(state, document, {{0, 0}, viewport}, {0, 0});
}

void position_document(LayoutState& state, Element& document, Vector2f viewport) {
    LayoutBox& box = document.GetLayoutBox();
    if (!box.visible)
        return;
    Frame frame;
    frame.containing = {{0, 0}, viewport};
    box.position.x += document.GetComputedValues().translate_x.resolve(box.size.x);
    box.clipped = false;
    place_contents(state, document, frame);
}

} // namespace Rml::layout
