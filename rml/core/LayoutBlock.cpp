// Block formatting: boxes stacked top to bottom in their container, with runs of inline content between them
// handed to inline layout, and the sizing of one box before its content is laid out. Pairs with
// LayoutDetails.h.
#include "rml/core/LayoutDetails.h"

#include <algorithm>

namespace Rml::layout {
namespace {

// Adjoining vertical margins collapse into the largest positive one plus the most negative one.
float collapse_margins(float first, float second) {
    // Margins of 20 and 10 give 20, 20 and -5 give 15, and -5 and -10 give -10. The zeros keep a
    // margin from being counted twice when both have the same sign.
    return std::max({first, second, 0.0f}) + std::min({first, second, 0.0f});
}

// Looking at direct children is enough for stacked blocks: a child with automatic height passes no
// definite height down to its own children, whatever this container's height is.
bool depends_on_containing_height(const Element& element) {
    for (int i = 0; i < element.GetNumChildren(); ++i) {
        const Element& child = *element.GetChild(i);
        if (child.IsTextNode())
            continue;
        const ComputedValues& style = child.GetComputedValues();
        if (style.height.unit == Length::Unit::Percent || style.min_height.unit == Length::Unit::Percent ||
            style.max_height.unit == Length::Unit::Percent)
            return true;
    }
    return false;
}

} // namespace

// Returns the height the content takes up, which may differ from content_height when the content
// overflows or falls short. Children of a replaced element are hidden so that no box or text run
// from an earlier layout remains.
float lay_out_children(LayoutState& state, Element& element, float content_width,
                       std::optional<float> content_height) {
    if (is_replaced(element)) {
        for (int i = 0; i < element.GetNumChildren(); ++i)
            hide_subtree(*element.GetChild(i));
        return content_height.value_or(0.0f);
    }
    if (element.GetComputedValues().display == Display::Flex)
        return layout_flex(state, element, content_width, content_height);
    return layout_flow(state, element, content_width, content_height);
}

// Both content sizes exclude padding and border. An absent content_height means automatic, and
// containing_height serves percentage limits in that case. The box's position is left to the
// caller.
void layout_box(LayoutState& state, Element& element, const BoxEdges& edges, float content_width,
                std::optional<float> content_height, std::optional<float> containing_height) {
    const ComputedValues& style = element.GetComputedValues();
    LayoutBox& box = element.GetLayoutBox();
    box.visible = true;
    // The edges must be stored before the children are laid out, because layout_flow reads border
    // and padding from the box to find where its content begins.
    box.margin = edges.margin;
    box.border = edges.border;
    box.padding = edges.padding;

    const bool scrolls = scrolls_vertically(style) && !is_replaced(element);
    // Content that overflowed at the last layout usually still does: it goes beside the scrollbar at once.
    const bool beside_bar = scrolls && scrollbar_shown(element);
    const float children_width = beside_bar ? scrolled_content_width(element, content_width) : content_width;
    const float laid_out_height = lay_out_children(state, element, children_width, content_height);
    // A definite height is taken as it is, since layout_block_level has already applied the
    // minimum and maximum. An automatic one can be limited only now that the content's height is
    // known.
    const float used_height =
        content_height ? *content_height
                       : clamp_height(element, laid_out_height, containing_height, edges.vertical());
    // The last argument is true when the height is definite or a maximum has cut it below the
    // content's height.
    if (scrolls) {
        fit_scrolling_content(state, element, content_width, used_height, laid_out_height, beside_bar,
                              content_height.has_value() || used_height < laid_out_height);
    } else {
        // An element that no longer scrolls must not keep an old offset or a visible scrollbar.
        box.scroll_height = 0;
        box.scroll_top = 0;
        if (Element* scrollbar = element.GetVerticalScrollbar())
            hide_subtree(*scrollbar);
    }
    box.size = {content_width + edges.horizontal(), used_height + edges.vertical()};
}

void layout_block_level(LayoutState& state, Element& element, float containing_width,
                        std::optional<float> containing_height) {
    const ComputedValues& style = element.GetComputedValues();
    BoxEdges edges = resolve_edges(style, containing_width);
    float width = 0;
    std::optional<float> height;
    if (is_replaced(element)) {
        // A replaced element gets both sizes here, already clamped, so layout_box does not derive
        // a height from its content.
        const Vector2f size = replaced_content_size(element, edges, containing_width, containing_height);
        width = size.x;
        height = size.y;
    } else {
        const std::optional<float> declared =
            content_size(element, style.width, containing_width, edges.horizontal());
        // An automatic width fills the line: in a container of 300 with margins of 10 on each side
        // and 12 of padding and border together, 268 remains. Clamping follows, so a maximum width
        // can still leave space for automatic margins.
        width = declared ? *declared : containing_width - edges.margin_horizontal() - edges.horizontal();
        width = clamp_width(element, std::max(0.0f, width), containing_width, edges.horizontal());
        height = content_size(element, style.height, containing_height, edges.vertical());
        // The height is clamped here because layout_box limits automatic heights only.
        if (height)
            height = clamp_height(element, *height, containing_height, edges.vertical());
    }

    // Auto margins share what the width leaves of the line; a negative remainder leaves them at zero.
    const float free = containing_width - width - edges.horizontal() - edges.margin_horizontal();
    // A box limited to 200 in a container of 500, without borders, padding or fixed margins,
    // leaves 300: two automatic margins get 150 each and centre it, while a single one takes all
    // 300.
    if (free > 0) {
        if (edges.auto_margin[Left] && edges.auto_margin[Right])
            edges.margin.left = edges.margin.right = free / 2;
        else if (edges.auto_margin[Left])
            edges.margin.left = free;
        else if (edges.auto_margin[Right])
            edges.margin.right = free;
    }
    layout_box(state, element, edges, width, height, containing_height);
}

float layout_flow(LayoutState& state, Element& element, float content_width,
                  std::optional<float> content_height) {
    LayoutBox& box = element.GetLayoutBox();
    // Child positions are measured from this element's own border box corner, not from its place
    // in the context, so they do not change when the element itself moves.
    const Vector2f origin = {box.border.left + box.padding.left, box.border.top + box.padding.top};

    // Giving a container laid out at this width a definite height moves none of its children.
    ElementScratch& scratch = state.scratch(element);
    // The earlier child positions and baseline are reused along with the height. An automatic
    // height, another width or a child with a percentage height forces a new flow.
    if (scratch.flowed_width && *scratch.flowed_width == content_width && content_height &&
        !depends_on_containing_height(element))
        return scratch.flowed_height;

    // y is the height used so far below the content's top. The last block's bottom margin waits in
    // pending_margin until it is known what follows it.
    float y = 0;
    float pending_margin = 0;
    bool has_baseline = false;
    float baseline = 0;
    std::vector<Element*> run;
    const auto flush = [&] {
        if (run.empty())
            return;
        const InlineResult lines =
            layout_inline(state, element, run, {origin.x, origin.y + y + pending_margin}, content_width);
        run.clear();
        // A run that yields neither height nor baseline leaves the pending margin alone, so the
        // blocks on either side of it still collapse their margins together.
        if (lines.height <= 0 && !lines.last_baseline)
            return;
        // Real lines separate the margins around them: the pending one is spent in full above the
        // lines, and the next block starts collapsing from zero.
        y += pending_margin;
        pending_margin = 0;
        if (lines.last_baseline) {
            has_baseline = true;
            // The inline result counts its baseline from the top of the run; here it becomes a
            // distance from the top of the border box. Later runs and blocks overwrite it, so the
            // last baseline wins.
            baseline = origin.y + y + *lines.last_baseline;
        }
        y += lines.height;
    };

    for (int i = 0; i < element.GetNumChildren(); ++i) {
        Element& child = *element.GetChild(i);
        // A child that is not displayed does not end the current run, so text before and after it
        // can share a line.
        if (!is_displayed(child)) {
            hide_subtree(child);
            continue;
        }
        if (!is_block_level(child)) {
            run.push_back(&child);
            continue;
        }
        // The collected inline content must be placed first, since it moves y and may use up the
        // margin this block would collapse with.
        flush();
        LayoutBox& child_box = child.GetLayoutBox();
        if (is_absolute(child)) {
            // Laid out by the position pass; this is where it would have been.
            child_box.visible = true;
            child_box.position = {origin.x, origin.y + y + pending_margin};
            continue;
        }
        layout_block_level(state, child, content_width, content_height);
        const float top_margin = collapse_margins(pending_margin, child_box.margin.top);
        // The child's top margin is known only after its layout has resolved it, so the position
        // is set afterwards.
        child_box.position = {origin.x + child_box.margin.left, origin.y + y + top_margin};
        if (const std::optional<float> child_baseline = state.scratch(child).baseline) {
            has_baseline = true;
            baseline = child_box.position.y + *child_baseline;
        }
        y += top_margin + child_box.size.y;
        pending_margin = child_box.margin.bottom;
    }
    flush();
    // The last bottom margin counts towards the container's height. Two blocks 30 high with
    // margins of 10 give 10 + 30 + 10 + 30 + 10 = 90.
    y += pending_margin;

    // Parents read this baseline through scratch. It is also written when absent, so that a new
    // flow does not leave an old value behind.
    scratch.baseline = has_baseline ? std::optional<float>(baseline) : std::nullopt;
    scratch.flowed_width = content_width;
    scratch.flowed_height = y;
    return y;
}

} // namespace Rml::layout
