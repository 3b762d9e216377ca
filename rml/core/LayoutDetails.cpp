// The box model and intrinsic sizes that every part of layout uses; pairs with LayoutDetails.h.
#include "rml/core/LayoutDetails.h"

#include "rml/core/StyleFont.h"

#include <algorithm>
#include <limits>

namespace Rml::layout {
// Turns computed styles into the pixel sizes that the rest of layout works with: resolved edges,
// content-box sizes within their limits, and the narrowest and widest widths of content. Lengths
// pass through content_size, which takes off the edges under border-box sizing, and then through
// the clamp functions. Intrinsic widths are found by recursion down the tree, with
// content_intrinsic_widths and outer_intrinsic_widths calling one another and results kept in the
// element's scratch record. Records and fonts are looked up by address, so begin_pass has to run
// before a pass over a changed tree.
ElementScratch& LayoutState::scratch(const Element& element) {
    bool added = false;
    ElementScratch*& record = scratch_index.find_or_add(&element, added);
    if (added) {
        // A new block is needed exactly when the existing ones are full: with one block and 512
        // records used, the next record goes to block 1, slot 0. Growing the outer vector moves
        // just the pointers, so references to records stay good.
        if (scratch_used == scratch_blocks.size() * scratch_block)
            scratch_blocks.push_back(std::make_unique<ElementScratch[]>(scratch_block));
        // A block may still hold what an earlier pass wrote here, so the record is reset before
        // use.
        record = &scratch_blocks[scratch_used / scratch_block][scratch_used % scratch_block];
        *record = ElementScratch();
        ++scratch_used;
    }
    return *record;
}

void LayoutState::begin_pass() {
    scratch_index.clear();
    scratch_used = 0;
    font_by_style.clear();
    // Font handles are only good until the engine releases its faces, which may happen between passes.
    known_fonts.clear();
}

FontChoice LayoutState::font(const ComputedValues& style) {
    bool added = false;
    FontChoice& choice = font_by_style.find_or_add(&style, added);
    if (!added)
        return choice;
    // Styles at different addresses can ask for the same font. Matching on family, weight, slant
    // and size lets them share one entry, and the engine is asked just for combinations new to
    // this pass.
    for (const KnownFont& known : known_fonts)
        if (known.size == style.font_size && known.weight == style.font_weight &&
            known.italic == is_italic(style) && known.family == style.font_family)
            return choice = known.choice;
    choice.handle = font_face_of(fonts, style);
    choice.metrics = &fonts.GetMetrics(choice.handle);
    known_fonts.push_back({style.font_family, style.font_weight, is_italic(style), style.font_size, choice});
    return choice;
}

bool is_block_level(const Element& element) {
    if (element.IsTextNode())
        return false;
    const Display display = element.GetComputedValues().display;
    return display == Display::Block || display == Display::Flex || is_absolute(element);
}

bool is_replaced(Element& element) {
    if (element.IsTextNode())
        return false;
    Vector2f dimensions;
    float ratio = 0;
    // An img counts as replaced even when it reports no dimensions; replaced_content_size then
    // takes its natural size as 0 by 0.
    return has_tag(element, "img") || element.GetIntrinsicDimensions(dimensions, ratio);
}

bool clips_content(const ComputedValues& style) {
    return style.overflow_x != Overflow::Visible || style.overflow_y != Overflow::Visible ||
           style.clip == Clip::Always;
}

bool scrolls_vertically(const ComputedValues& style) {
    return style.overflow_y == Overflow::Auto || style.overflow_y == Overflow::Scroll;
}

void hide_subtree(Element& element) {
    LayoutBox& box = element.GetLayoutBox();
    box.visible = false;
    box.runs.clear();
    for (int i = 0; i < element.GetNumChildren(); ++i)
        hide_subtree(*element.GetChild(i));
    if (Element* scrollbar = element.GetVerticalScrollbar())
        hide_subtree(*scrollbar);
}

BoxEdges resolve_edges(const ComputedValues& style, float containing_width) {
    BoxEdges edges;
    float margin[4], padding[4];
    for (int side = 0; side < 4; ++side) {
        edges.auto_margin[side] = style.margin[side].is_auto();
        margin[side] = style.margin[side].resolve(containing_width);
        padding[side] = std::max(0.0f, style.padding[side].resolve(containing_width));
    }
    edges.margin = {margin[Top], margin[Right], margin[Bottom], margin[Left]};
    edges.padding = {padding[Top], padding[Right], padding[Bottom], padding[Left]};
    edges.border = {style.border_width[Top], style.border_width[Right], style.border_width[Bottom],
                    style.border_width[Left]};
    return edges;
}

BoxSizing box_sizing_of(const Element& element) {
    // Form controls take their width and height as the border box, as RmlUi sizes them.
    if (has_tag(element, "input"))
        return BoxSizing::BorderBox;
    return element.GetComputedValues().box_sizing;
}

std::optional<float> content_size(const Element& element, const Length& length, std::optional<float> base,
                                  float edges) {
    float size = 0;
    if (length.unit == Length::Unit::Px)
        size = length.value;
    else if (length.unit == Length::Unit::Percent && base)
        size = length.value * *base / 100.0f;
    else
        return std::nullopt;
    // With border-box sizing the declared size includes border and padding: 50% of 300 is 150, and
    // 20 of edges leaves 130. A size smaller than its edges ends at 0, not below.
    if (box_sizing_of(element) == BoxSizing::BorderBox)
        size -= edges;
    return std::max(0.0f, size);
}

float clamp_width(const Element& element, float content_width, float containing_width, float edges) {
    const ComputedValues& style = element.GetComputedValues();
    const float maximum = content_size(element, style.max_width, containing_width, edges)
                              .value_or(std::numeric_limits<float>::infinity());
    const float minimum = content_size(element, style.min_width, containing_width, edges).value_or(0.0f);
    // The minimum is applied last and so wins over a smaller maximum: content of 120 with a
    // maximum of 100 and a minimum of 150 gives 150.
    return std::max(minimum, std::min(content_width, maximum));
}

float clamp_height(const Element& element, float content_height, std::optional<float> containing_height,
                   float edges) {
    const ComputedValues& style = element.GetComputedValues();
    // A percentage limit against an indefinite containing height gives nullopt, which means no
    // maximum here and a minimum of 0 below.
    const float maximum = content_size(element, style.max_height, containing_height, edges)
                              .value_or(std::numeric_limits<float>::infinity());
    const float minimum = content_size(element, style.min_height, containing_height, edges).value_or(0.0f);
    return std::max(minimum, std::min(content_height, maximum));
}

Vector2f replaced_content_size(Element& element, const BoxEdges& edges, float containing_width,
                               std::optional<float> containing_height) {
    const ComputedValues& style = element.GetComputedValues();
    Vector2f natural;
    float ratio = 0;
    if (!element.GetIntrinsicDimensions(natural, ratio))
        natural = {0, 0}, ratio = 0;
    std::optional<float> width = content_size(element, style.width, containing_width, edges.horizontal());
    std::optional<float> height = content_size(element, style.height, containing_height, edges.vertical());
    const bool height_auto = !height;
    if (!width && !height) {
        width = natural.x;
        height = natural.y;
    } else if (!width) {
        // The ratio is width over height: with a ratio of 2, a height of 50 gives a width of 100,
        // and in the branch below a width of 100 gives a height of 50.
        width = ratio > 0 ? *height * ratio : natural.x;
    } else if (!height) {
        height = ratio > 0 ? *width / ratio : natural.y;
    }
    const float clamped_width = clamp_width(element, *width, containing_width, edges.horizontal());
    // An auto height follows a width that a limit changed: a 400 by 200 picture under a max-width
    // of 100 comes out 100 by 50. A declared height is not rescaled.
    if (clamped_width != *width && height_auto && ratio > 0)
        height = clamped_width / ratio;
    return {clamped_width, clamp_height(element, *height, containing_height, edges.vertical())};
}

IntrinsicWidths content_intrinsic_widths(LayoutState& state, Element& element) {
    ElementScratch& scratch = state.scratch(element);
    // No containing width enters the function, so one answer per element serves the whole pass.
    if (scratch.intrinsic)
        return *scratch.intrinsic;
    IntrinsicWidths widths;
    if (is_replaced(element)) {
        const float width =
            replaced_content_size(element, resolve_edges(element.GetComputedValues(), 0), 0, std::nullopt).x;
        widths = {width, width};
    } else if (element.GetComputedValues().display == Display::Flex) {
        widths = flex_intrinsic_widths(state, element);
    } else {
        std::vector<Element*> run;
        const auto flush = [&] {
            if (run.empty())
                return;
            const IntrinsicWidths inline_widths = inline_intrinsic_widths(state, run);
            widths.min = std::max(widths.min, inline_widths.min);
            widths.max = std::max(widths.max, inline_widths.max);
            run.clear();
        };
        for (int i = 0; i < element.GetNumChildren(); ++i) {
            Element& child = *element.GetChild(i);
            // Skipped children do not flush, so the inline content before and after them is still
            // measured as one run.
            if (!is_displayed(child) || is_absolute(child))
                continue;
            if (is_block_level(child)) {
                flush();
                const IntrinsicWidths child_widths = outer_intrinsic_widths(state, child, 0);
                widths.min = std::max(widths.min, child_widths.min);
                widths.max = std::max(widths.max, child_widths.max);
            } else {
                run.push_back(&child);
            }
        }
        flush();
    }
    state.scratch(element).intrinsic = widths;
    return widths;
}

IntrinsicWidths outer_intrinsic_widths(LayoutState& state, Element& element, float containing_width) {
    const ComputedValues& style = element.GetComputedValues();
    const BoxEdges edges = resolve_edges(style, containing_width);
    IntrinsicWidths widths;
    // The missing base makes a percentage width count as auto, so the content decides; a pixel
    // width becomes both minimum and maximum.
    if (const auto width = content_size(element, style.width, std::nullopt, edges.horizontal()))
        widths = {*width, *width};
    else
        widths = content_intrinsic_widths(state, element);
    const float outside = edges.horizontal() + edges.margin_horizontal();
    widths.min = clamp_width(element, widths.min, containing_width, edges.horizontal()) + outside;
    widths.max = clamp_width(element, widths.max, containing_width, edges.horizontal()) + outside;
    return widths;
}

float shrink_to_fit_width(LayoutState& state, Element& element, const BoxEdges& edges, float available) {
    const IntrinsicWidths widths = content_intrinsic_widths(state, element);
    const float room = available - edges.horizontal() - edges.margin_horizontal();
    // With 300 available and 20 of edges and margins the room is 280: content of 50 to 400 gets
    // 280, content of 50 to 120 gets 120, and with a room of 30 the minimum of 50 holds.
    return std::max(0.0f, std::min(std::max(widths.min, room), widths.max));
}

} // namespace Rml::layout
