// Flex layout: the children of a flex container in one line along its direction, sized from their flex basis
// by grow and shrink within their min and max sizes, auto margins taking what is left, and aligned across the
// line by align-items. Pairs with LayoutDetails.h.
#include "rml/core/LayoutDetails.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Rml::layout {
namespace {

// Turns each child that takes part in the line into a FlexItem, works out main-axis sizes on those
// records, and only then writes final positions into the children's LayoutBoxes. layout_flex
// gathers and measures the items, resolve_flexible_lengths sets each item's target, and later
// loops share auto margins, find the line's cross size and place the items. The order matters,
// since cross sizes depend on the targets and offsets depend on the cross size. Main sizes are
// content-box sizes, with main_outside carrying the edges around them. flex_intrinsic_widths
// answers the separate question of how wide such a container wants to be, without placing
// anything.
constexpr float unlimited = std::numeric_limits<float>::infinity();

// Working record of one child for a single layout_flex call. The pointers are borrowed: element
// belongs to the tree, and style is either the child's computed values or the shared anonymous
// style. A text item keeps zero edges and no limits of its own.
struct FlexItem {
    Element* element = nullptr;
    const ComputedValues* style = nullptr;
    BoxEdges edges;
    float main_outside = 0; // padding, border and non-auto margins along the main axis
    int main_auto_margins = 0;
    float base = 0; // content-box sizes along the main axis
    // The base size after clamping to the minimum and maximum. The sum of these decides whether
    // the line grows or shrinks.
    float hypothetical = 0;
    // The main size the item ends up with, valid once resolve_flexible_lengths has run.
    float target = 0;
    float min_main = 0, max_main = unlimited;
    bool frozen = false;
    int violation = 0;     // in the current round: +1 held up by its minimum, -1 held down by its maximum
    float cross_width = 0; // column items: the content width they were laid out at
    std::optional<float> measured_height; // column items: the content height at cross_width; text: its height
    bool text = false; // text directly in the container, laid out as an anonymous block of inline content
    bool measured_beside_bar = false; // measured as a scroll container beside its scrollbar
};

// The style of the anonymous block that holds text standing directly in a flex container.
const ComputedValues& anonymous_block() {
    static const ComputedValues style = [] {
        ComputedValues values;
        values.display = Display::Block;
        return values;
    }();
    return style;
}

// Text that makes no flex item. Where white space collapses, a newline and indentation between two
// tags is blank; under pre and pre-wrap the same characters count, and only an empty string is
// blank.
bool is_blank(const Element& text_node) {
    const WhiteSpace white_space = style_of(text_node).white_space;
    const String& text = text_node.GetText();
    if (white_space == WhiteSpace::Pre || white_space == WhiteSpace::PreWrap)
        return text.empty();
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; });
}

// The minimum is applied last, so it wins over a smaller maximum: with min 80 and max 50 the
// result is 80.
float clamp_main(const FlexItem& item, float size) {
    return std::max(item.min_main, std::min(size, item.max_main));
}

// The flexible lengths of one line: grow or shrink the items from their base sizes towards the container's
// main size, freezing those that hit a limit, until the space is shared out.
void resolve_flexible_lengths(std::vector<FlexItem>& items, float inner_main) {
    float hypothetical_sum = 0;
    for (const FlexItem& item : items)
        hypothetical_sum += item.hypothetical + item.main_outside;
    // The direction is chosen once for the whole line and stays fixed through the rounds, even if
    // clamping later changes the sign of the free space.
    const bool growing = hypothetical_sum < inner_main;
    for (FlexItem& item : items) {
        const float factor = growing ? item.style->flex_grow : item.style->flex_shrink;
        // An item that cannot flex starts out frozen: its factor is 0, or its limit has already
        // pushed it the opposite way, such as a base of 200 cut to 120 by its maximum while the
        // line grows.
        item.frozen = factor == 0 || (growing && item.base > item.hypothetical) ||
                      (!growing && item.base < item.hypothetical);
        item.target = item.frozen ? item.hypothetical : item.base;
    }
    float initial_free = inner_main;
    for (const FlexItem& item : items)
        initial_free -= (item.frozen ? item.hypothetical : item.base) + item.main_outside;

    // Each round shares the free space and freezes the items that broke a limit, leaving the rest
    // to share again. With 300 to fill, two items of base 0 and grow 1 first get 150 each; if one
    // has a maximum of 100 it freezes there, and the next round gives the other 200. A round
    // freezes at least one item, so one round per item is enough.
    for (std::size_t round = 0; round <= items.size(); ++round) {
        float free = inner_main;
        float factors = 0;
        float scaled_shrink = 0;
        bool any_unfrozen = false;
        for (const FlexItem& item : items) {
            free -= (item.frozen ? item.target : item.base) + item.main_outside;
            if (!item.frozen) {
                any_unfrozen = true;
                factors += growing ? item.style->flex_grow : item.style->flex_shrink;
                scaled_shrink += item.style->flex_shrink * item.base;
            }
        }
        if (!any_unfrozen)
            break;
        // Factors adding up to less than 1 take only that fraction of the space: a single item of
        // base 100 with grow 0.5 in a line of 200 becomes 150, not 200.
        if (factors < 1 && std::abs(initial_free * factors) < std::abs(free))
            free = initial_free * factors;

        float violation = 0;
        for (FlexItem& item : items) {
            if (item.frozen)
                continue;
            float size = item.base;
            // Growth follows the factor alone: with 100 free and factors 1 and 3, the items gain
            // 25 and 75.
            if (growing && factors > 0)
                size += free * item.style->flex_grow / factors;
            else if (!growing && scaled_shrink > 0)
                size += free * item.style->flex_shrink * item.base / scaled_shrink;
            // The floor at 0 counts as a minimum: a size that would go negative is recorded as
            // held up and freezes in the same way.
            const float clamped = clamp_main(item, std::max(0.0f, size));
            item.violation = clamped > size ? 1 : clamped < size ? -1 : 0;
            violation += clamped - size;
            item.target = clamped;
        }
        for (FlexItem& item : items) {
            if (item.frozen)
                continue;
            // When the clamps cancel out exactly, everything freezes and the line is done.
            // Otherwise only items clamped in the direction of the total freeze, because sharing
            // again can still undo the opposite clamps.
            if (violation == 0 || (violation > 0 && item.violation > 0) ||
                (violation < 0 && item.violation < 0))
                item.frozen = true;
        }
    }
}

} // namespace

// The container's own border and padding must already be in its LayoutBox, since the origin of the
// line is read from them. Positions written here are relative to the container's border box.
float layout_flex(LayoutState& state, Element& container, float content_width,
                  std::optional<float> content_height) {
    const ComputedValues& container_style = container.GetComputedValues();
    LayoutBox& container_box = container.GetLayoutBox();
    const Vector2f origin = {container_box.border.left + container_box.padding.left,
                             container_box.border.top + container_box.padding.top};
    const bool row = container_style.flex_direction == FlexDirection::Row;
    const AlignItems align = container_style.align_items;
    // A row always has a definite main size. A column without a definite height has none, and its
    // percentage bases and limits then resolve to nothing.
    const std::optional<float> definite_main = row ? std::optional<float>(content_width) : content_height;

    std::vector<FlexItem> items;
    for (int i = 0; i < container.GetNumChildren(); ++i) {
        Element& child = *container.GetChild(i);
        if (!is_displayed(child) || (child.IsTextNode() && is_blank(child))) {
            hide_subtree(child);
            continue;
        }
        if (child.IsTextNode()) {
            FlexItem item;
            item.element = &child;
            item.style = &anonymous_block();
            item.text = true;
            Element* const run[] = {&child};
            const IntrinsicWidths widths = inline_intrinsic_widths(state, run);
            if (row) {
                // In a row, text starts from its unwrapped width and may be wrapped later if it
                // shrinks.
                item.base = widths.max;
            } else {
                item.cross_width =
                    align == AlignItems::Stretch ? content_width : std::min(widths.max, content_width);
                // This run is laid out only to learn its height; it is laid out again at its final
                // place below.
                item.measured_height = layout_inline(state, container, run, origin, item.cross_width).height;
                item.base = *item.measured_height;
            }
            item.hypothetical = item.base;
            items.push_back(item);
            continue;
        }
        // An absolute child takes no room in the line. It is left at the content box's corner as
        // its starting position for the position pass.
        if (is_absolute(child)) {
            child.GetLayoutBox().visible = true;
            child.GetLayoutBox().position = origin;
            continue;
        }
        FlexItem item;
        item.element = &child;
        item.style = &child.GetComputedValues();
        const ComputedValues& style = *item.style;
        item.edges = resolve_edges(style, content_width);
        const BoxEdges& edges = item.edges;
        const float main_edges = row ? edges.horizontal() : edges.vertical();
        const Side start = row ? Left : Top;
        const Side end = row ? Right : Bottom;
        item.main_auto_margins = int(edges.auto_margin[start]) + int(edges.auto_margin[end]);
        // Auto margins count as 0 here and get their share only after the flexible lengths are
        // settled.
        item.main_outside = main_edges + (row ? edges.margin_horizontal() : edges.margin_vertical());

        const Length& main_length = row ? style.width : style.height;
        std::optional<float> base;
        // The flex basis comes first, then width or height. A percentage basis in a column of
        // indefinite height gives nothing and so falls through to the height property.
        if (!style.flex_basis.is_auto())
            base = content_size(child, style.flex_basis, definite_main, main_edges);
        if (!base)
            base = content_size(child, main_length, definite_main, main_edges);
        if (row) {
            // A minimum that resolves to nothing counts as 0 rather than the content's width, so
            // an item may shrink below its longest word.
            item.min_main = content_size(child, style.min_width, content_width, main_edges).value_or(0.0f);
            item.max_main =
                content_size(child, style.max_width, content_width, main_edges).value_or(unlimited);
            if (!base)
                base = is_replaced(child)
                           ? replaced_content_size(child, edges, content_width, content_height).x
                           : content_intrinsic_widths(state, child).max;
        } else {
            item.min_main = content_size(child, style.min_height, content_height, main_edges).value_or(0.0f);
            item.max_main =
                content_size(child, style.max_height, content_height, main_edges).value_or(unlimited);
            // Across a column: the width property, else stretched to the container, else fitted to the
            // content.
            const auto width = content_size(child, style.width, content_width, edges.horizontal());
            const bool stretch =
                align == AlignItems::Stretch && !edges.auto_margin[Left] && !edges.auto_margin[Right];
            if (is_replaced(child))
                item.cross_width = replaced_content_size(child, edges, content_width, content_height).x;
            else if (width)
                item.cross_width = *width;
            else if (stretch)
                item.cross_width = content_width - edges.margin_horizontal() - edges.horizontal();
            else
                item.cross_width = shrink_to_fit_width(state, child, edges, content_width);
            // Edges wider than the container would make the stretched width negative, so it is
            // floored at 0 before the limits apply.
            item.cross_width =
                clamp_width(child, std::max(0.0f, item.cross_width), content_width, edges.horizontal());
            if (!base) {
                if (is_replaced(child)) {
                    base = replaced_content_size(child, edges, content_width, content_height).y;
                } else {
                    // The height of a column item without a basis is known only by laying it out
                    // at its cross width. The result is kept so that the cross-size loop can skip
                    // a second layout when the target comes out the same.
                    layout_box(state, child, edges, item.cross_width, std::nullopt, content_height);
                    item.measured_height = child.GetLayoutBox().size.y - edges.vertical();
                    item.measured_beside_bar = scrolls_vertically(style) && scrollbar_shown(child);
                    base = item.measured_height;
                }
            }
        }
        item.base = *base;
        item.hypothetical = clamp_main(item, item.base);
        items.push_back(item);
    }

    float hypothetical_sum = 0;
    for (const FlexItem& item : items)
        hypothetical_sum += item.hypothetical + item.main_outside;
    // Without a definite main size the line is exactly as long as its items' hypothetical sizes,
    // which leaves nothing to share out.
    const float inner_main = definite_main.value_or(hypothetical_sum);
    resolve_flexible_lengths(items, inner_main);

    // Auto margins along the main axis share what the items leave.
    float used_main = 0;
    int auto_margins = 0;
    for (const FlexItem& item : items) {
        used_main += item.target + item.main_outside;
        auto_margins += item.main_auto_margins;
    }
    // Auto margins split only positive leftover space: 500 with 300 used and two auto margins
    // gives 100 each. If the items overflow they stay 0.
    const float auto_margin =
        auto_margins > 0 && inner_main > used_main ? (inner_main - used_main) / auto_margins : 0;
    // The shares go into the item's edges, not into main_outside, so from here on outer sizes must
    // be taken from the edges.
    for (FlexItem& item : items) {
        Edges& margin = item.edges.margin;
        if (item.edges.auto_margin[row ? Left : Top])
            (row ? margin.left : margin.top) = auto_margin;
        if (item.edges.auto_margin[row ? Right : Bottom])
            (row ? margin.right : margin.bottom) = auto_margin;
    }

    // Sizes across the line.
    const std::optional<float> definite_cross = row ? content_height : std::optional<float>(content_width);
    float line_cross = 0;
    for (FlexItem& item : items) {
        Element& child = *item.element;
        const ComputedValues& style = *item.style;
        const BoxEdges& edges = item.edges;
        if (item.text) {
            Element* const run[] = {&child};
            // The target width may differ from the unwrapped width, so the text is laid out again
            // to find the height it wraps to.
            if (row)
                item.measured_height = layout_inline(state, container, run, origin, item.target).height;
            line_cross = std::max(line_cross, row ? *item.measured_height : item.cross_width);
            continue;
        }
        if (row) {
            const bool stretch = align == AlignItems::Stretch && style.height.is_auto() &&
                                 !edges.auto_margin[Top] && !edges.auto_margin[Bottom];
            std::optional<float> height = content_size(child, style.height, content_height, edges.vertical());
            // A replaced item with auto height follows its final width: a target of 200 with a
            // ratio of 2 gives a height of 100.
            if (!height && is_replaced(child)) {
                Vector2f natural;
                float ratio = 0;
                height = child.GetIntrinsicDimensions(natural, ratio) && ratio > 0 ? item.target / ratio
                                                                                   : natural.y;
            }
            // Stretching happens here only if the container's height is definite. Otherwise the
            // tallest item must be known first, and the placement loop does it.
            if (!height && stretch && content_height)
                height = *content_height - edges.margin_vertical() - edges.vertical();
            if (height)
                height = clamp_height(child, std::max(0.0f, *height), content_height, edges.vertical());
            layout_box(state, child, edges, item.target, height, content_height);
            line_cross = std::max(line_cross, child.GetLayoutBox().size.y + edges.margin_vertical());
        } else {
            // The measuring layout can stand only if the height is unchanged. Flex and scroll
            // containers are laid out again regardless, because a definite height affects how
            // their content is arranged and whether a scrollbar shows. When the layout stands,
            // just the margins are refreshed, as auto margins may have changed since.
            if (!item.measured_height || *item.measured_height != item.target ||
                style.display == Display::Flex || scrolls_vertically(style))
                layout_box(state, child, edges, item.cross_width, item.target, content_height);
            else
                child.GetLayoutBox().margin = edges.margin;
            line_cross = std::max(line_cross, child.GetLayoutBox().size.x + edges.margin_horizontal());
        }
    }
    // An item measured beside a scrollbar it no longer needs was measured too narrow: measure again.
    for (const FlexItem& item : items)
        if (item.measured_beside_bar && !scrollbar_shown(*item.element))
            return layout_flex(state, container, content_width, content_height);
    // A definite cross size wins even over taller items, which then overflow: an item of 80
    // centred in a line of 50 gets an offset of -15.
    if (definite_cross)
        line_cross = *definite_cross;

    // Stretched items take the line's cross size; then everything is placed.
    float main_position = 0;
    // Items are packed one after another from the start of the line; gaps come only from their
    // margins.
    for (FlexItem& item : items) {
        Element& child = *item.element;
        const ComputedValues& style = *item.style;
        const BoxEdges& edges = item.edges;
        if (item.text) {
            const Vector2f size =
                row ? Vector2f{item.target, *item.measured_height} : Vector2f{item.cross_width, item.target};
            const float free_cross = line_cross - (row ? size.y : size.x);
            const float offset = align == AlignItems::Center    ? free_cross / 2
                                 : align == AlignItems::FlexEnd ? free_cross
                                                                : 0;
            const Vector2f at = row ? Vector2f{origin.x + main_position, origin.y + offset}
                                    : Vector2f{origin.x + offset, origin.y + main_position};
            Element* const run[] = {&child};
            // The earlier run put the line boxes at the container's origin, so the text is laid
            // out once more where it really stands.
            layout_inline(state, container, run, at, size.x);
            main_position += row ? size.x : size.y;
            continue;
        }
        LayoutBox& box = child.GetLayoutBox();
        // The stretch that had to wait for the line's height. With a line of 80, margins of 10 and
        // vertical edges of 10, the content height becomes 60. The item is laid out again only if
        // that differs from what it has.
        if (row && align == AlignItems::Stretch && style.height.is_auto() && !content_height &&
            !edges.auto_margin[Top] && !edges.auto_margin[Bottom]) {
            const float height =
                clamp_height(child, std::max(0.0f, line_cross - edges.margin_vertical() - edges.vertical()),
                             content_height, edges.vertical());
            if (height != box.size.y - edges.vertical())
                layout_box(state, child, edges, item.target, height, content_height);
        }
        // Read after the stretch above, which may have changed the box's size.
        const float outer_cross =
            row ? box.size.y + edges.margin_vertical() : box.size.x + edges.margin_horizontal();
        // Stretch and the remaining alignments keep the offset at 0, so those items sit at the
        // start of the line.
        float cross_offset = 0;
        if (align == AlignItems::Center)
            cross_offset = (line_cross - outer_cross) / 2;
        else if (align == AlignItems::FlexEnd)
            cross_offset = line_cross - outer_cross;
        if (row) {
            // The box position is that of the border box, so the leading margins are added to it,
            // while the advance below covers the whole margin box.
            box.position = {origin.x + main_position + edges.margin.left,
                            origin.y + cross_offset + edges.margin.top};
            main_position += box.size.x + edges.margin_horizontal();
        } else {
            box.position = {origin.x + cross_offset + edges.margin.left,
                            origin.y + main_position + edges.margin.top};
            main_position += box.size.y + edges.margin_vertical();
        }
    }
    // Clears any baseline noted for this container earlier in the pass, so none is left over from
    // its items.
    state.scratch(container).baseline.reset();
    return row ? line_cross : content_height.value_or(main_position);
}

// Skips the same children as layout_flex, so the widths match what is laid out. Items with min and
// max widths of 40 and 100, and 30 and 60, give 70 and 160 in a row, where they stand side by
// side, but 40 and 100 in a column, where the widest decides.
IntrinsicWidths flex_intrinsic_widths(LayoutState& state, Element& container) {
    const bool row = container.GetComputedValues().flex_direction == FlexDirection::Row;
    IntrinsicWidths widths;
    for (int i = 0; i < container.GetNumChildren(); ++i) {
        Element& child = *container.GetChild(i);
        if (!is_displayed(child) || is_absolute(child) || (child.IsTextNode() && is_blank(child)))
            continue;
        Element* const run[] = {&child};
        // The container's width is not known at this stage, so 0 is passed as the containing
        // width.
        const IntrinsicWidths child_widths = child.IsTextNode() ? inline_intrinsic_widths(state, run)
                                                                : outer_intrinsic_widths(state, child, 0);
        if (row) {
            widths.min += child_widths.min;
            widths.max += child_widths.max;
        } else {
            widths.min = std::max(widths.min, child_widths.min);
            widths.max = std::max(widths.max, child_widths.max);
        }
    }
    return widths;
}

} // namespace Rml::layout
