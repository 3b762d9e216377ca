// Scroll containers: whether the content overflows, the content laid out again beside the vertical scrollbar
// when it does, the scroll range and offset, and the scrollbar's track, arrows and slider. Pairs with
// LayoutDetails.h.
#include "rml/core/LayoutDetails.h"

#include <algorithm>

namespace Rml::layout {
namespace {

// Lays out a part of the scrollbar as a block of the bar's width, with the height its style gives (or
// `fill`), at `top` inside the bar.
float place_part(Element& part, float bar_width, std::optional<float> fill, float top, float origin_x) {
    const ComputedValues& style = part.GetComputedValues();
    const BoxEdges edges = resolve_edges(style, bar_width);
    const auto declared_width = content_size(part, style.width, bar_width, edges.horizontal());
    const float width = clamp_width(
        part,
        declared_width.value_or(std::max(0.0f, bar_width - edges.margin_horizontal() - edges.horizontal())),
        bar_width, edges.horizontal());
    float height = content_size(part, style.height, std::nullopt, edges.vertical()).value_or(0.0f);
    if (fill)
        height = std::max(0.0f, *fill - edges.margin_vertical() - edges.vertical());
    height = clamp_height(part, height, std::nullopt, edges.vertical());
    LayoutBox& box = part.GetLayoutBox();
    box.visible = true;
    box.margin = edges.margin;
    box.border = edges.border;
    box.padding = edges.padding;
    box.size = {width + edges.horizontal(), height + edges.vertical()};
    box.position = {origin_x + edges.margin.left, top + edges.margin.top};
    for (int i = 0; i < part.GetNumChildren(); ++i)
        hide_subtree(*part.GetChild(i));
    return box.size.y + edges.margin_vertical();
}

Element* part_named(Element& bar, const char* tag) {
    for (int i = 0; i < bar.GetNumChildren(); ++i)
        if (bar.GetChild(i)->GetTagName() == tag)
            return bar.GetChild(i);
    return nullptr;
}

// The bar's arrows at its ends, the track between them and the slider on the track: as long as the track
// times the visible share of the content, at least its min-height, at the scrolled share of the way.
void place_scrollbar_parts(Element& bar, float client_height, float scroll_height, float scroll_top) {
    const LayoutBox& bar_box = bar.GetLayoutBox();
    const Vector2f origin = {bar_box.border.left + bar_box.padding.left,
                             bar_box.border.top + bar_box.padding.top};
    const float width = bar_box.content_size().x;
    const float height = bar_box.content_size().y;
    Element* decrease = part_named(bar, "sliderarrowdec");
    Element* increase = part_named(bar, "sliderarrowinc");
    Element* track = part_named(bar, "slidertrack");
    Element* slider = part_named(bar, "sliderbar");

    const float top_arrow = decrease ? place_part(*decrease, width, std::nullopt, origin.y, origin.x) : 0;
    float bottom_arrow = 0;
    if (increase) {
        bottom_arrow = place_part(*increase, width, std::nullopt, 0, origin.x);
        LayoutBox& box = increase->GetLayoutBox();
        box.position.y = origin.y + height - bottom_arrow + box.margin.top;
    }
    const float track_height = std::max(0.0f, height - top_arrow - bottom_arrow);
    if (track)
        place_part(*track, width, track_height, origin.y + top_arrow, origin.x);
    if (slider) {
        const float share = scroll_height > 0 ? client_height / scroll_height : 1;
        const ComputedValues& style = slider->GetComputedValues();
        const BoxEdges edges = resolve_edges(style, width);
        const float length =
            std::min(track_height, clamp_height(*slider, track_height * share - edges.vertical(),
                                                std::nullopt, edges.vertical()) +
                                       edges.vertical());
        const float range = scroll_height - client_height;
        const float travel = range > 0 ? (track_height - length) * scroll_top / range : 0;
        place_part(*slider, width, length + edges.margin_vertical(), origin.y + top_arrow + travel, origin.x);
    }
}

} // namespace

bool scrollbar_shown(Element& element) {
    Element* bar = element.GetVerticalScrollbar();
    return bar && is_displayed(*bar) && bar->GetLayoutBox().visible;
}

float scrolled_content_width(Element& element, float content_width) {
    Element& bar = *element.GetVerticalScrollbar();
    const ComputedValues& style = bar.GetComputedValues();
    const BoxEdges edges = resolve_edges(style, content_width);
    const float width =
        clamp_width(bar, content_size(bar, style.width, content_width, edges.horizontal()).value_or(0.0f),
                    content_width, edges.horizontal());
    return std::max(0.0f, content_width - width - edges.horizontal() - edges.margin_horizontal());
}

float fit_scrolling_content(LayoutState& state, Element& element, float content_width, float content_height,
                            float laid_out_height, bool beside_bar, bool constrained) {
    LayoutBox& box = element.GetLayoutBox();
    const float client_height = content_height + box.padding.top + box.padding.bottom;
    Element* bar = element.GetVerticalScrollbar();
    const bool can_show = bar && is_displayed(*bar);
    // Without a limit on its height (while a flex container measures it) nothing overflows yet; the bar keeps
    // the state the content was laid out for.
    const bool show = can_show && (constrained ? laid_out_height > content_height : beside_bar);
    float used = laid_out_height;
    if (show != beside_bar)
        used = lay_out_children(state, element,
                                show ? scrolled_content_width(element, content_width) : content_width,
                                content_height);

    if (show) {
        // The bar stands inside the padding box along its right edge, as high as the padding box.
        const ComputedValues& bar_style = bar->GetComputedValues();
        const BoxEdges bar_edges = resolve_edges(bar_style, content_width);
        const float bar_width = content_width - scrolled_content_width(element, content_width) -
                                bar_edges.horizontal() - bar_edges.margin_horizontal();
        const float bar_height =
            std::max(0.0f, client_height - bar_edges.margin_vertical() - bar_edges.vertical());
        LayoutBox& bar_box = bar->GetLayoutBox();
        bar_box.visible = true;
        bar_box.margin = bar_edges.margin;
        bar_box.border = bar_edges.border;
        bar_box.padding = bar_edges.padding;
        bar_box.size = {bar_width + bar_edges.horizontal(), bar_height + bar_edges.vertical()};
        bar_box.position = {box.border.left + box.padding.left + content_width + box.padding.right -
                                bar_box.size.x - bar_edges.margin.right,
                            box.border.top + bar_edges.margin.top};
    } else if (bar) {
        hide_subtree(*bar);
    }

    box.scroll_height = std::max(content_height, used);
    // Kept as asked until the position pass: a box measured on the way (at its content's own height) must
    // not lose its offset.
    const float scroll_top = std::clamp(box.scroll_top, 0.0f, box.scroll_height - content_height);
    if (show)
        place_scrollbar_parts(*bar, content_height, box.scroll_height, scroll_top);
    return used;
}

} // namespace Rml::layout
