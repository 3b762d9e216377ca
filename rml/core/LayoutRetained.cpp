// Retained layout: a record of each element after the flow pass (its layout-relevant style, text, picture
// size, box size and relative position), compared with the tree at the next layout so that a change the
// position pass fully redoes skips the flow pass. Pairs with LayoutDetails.h.
#include "rml/core/LayoutDetails.h"

#include <algorithm>

namespace Rml::layout {
namespace {

// Whether two styles lay out the same in the flow pass: everything but offsets and translation (applied by
// the position pass) and what only drawing reads.
bool same_flow(const ComputedValues& a, const ComputedValues& b) {
    return a.display == b.display && a.position == b.position && a.width == b.width && a.height == b.height &&
           a.min_width == b.min_width && a.min_height == b.min_height && a.max_width == b.max_width &&
           a.max_height == b.max_height && a.box_sizing == b.box_sizing &&
           std::equal(std::begin(a.margin), std::end(a.margin), std::begin(b.margin)) &&
           std::equal(std::begin(a.padding), std::end(a.padding), std::begin(b.padding)) &&
           std::equal(std::begin(a.border_width), std::end(a.border_width), std::begin(b.border_width)) &&
           a.overflow_x == b.overflow_x && a.overflow_y == b.overflow_y && a.clip == b.clip &&
           a.flex_direction == b.flex_direction && a.align_items == b.align_items &&
           a.flex_grow == b.flex_grow && a.flex_shrink == b.flex_shrink && a.flex_basis == b.flex_basis &&
           a.font_size == b.font_size && a.font_weight == b.font_weight &&
           a.letter_spacing == b.letter_spacing && a.line_height == b.line_height &&
           a.text_align == b.text_align && a.white_space == b.white_space && a.word_break == b.word_break &&
           a.text_overflow == b.text_overflow && a.font_family == b.font_family;
}

Vector2f natural_size(Element& element) {
    Vector2f natural;
    float ratio = 0;
    if (element.IsTextNode() || !element.GetIntrinsicDimensions(natural, ratio))
        return {0, 0};
    return natural;
}

// Visits the tree in order until `visit` returns false; returns false when it stopped early.
template <typename Visit> bool walk(Element& element, bool inside_absolute, const Visit& visit) {
    const bool absolute = is_absolute(element);
    if (!visit(element, inside_absolute, absolute))
        return false;
    const bool below = inside_absolute || absolute;
    if (Element* bar = element.GetVerticalScrollbar(); bar && !walk(*bar, below, visit))
        return false;
    for (int i = 0; i < element.GetNumChildren(); ++i)
        if (!walk(*element.GetChild(i), below, visit))
            return false;
    return true;
}

} // namespace

struct RetainedLayout::Entry {
    Element* element = nullptr;
    // Only the identity of what lies inside an absolutely positioned box: the position pass lays it out.
    bool inside_absolute = false;
    bool visible = false;
    Vector2f position; // relative to the parent, as the flow pass left it
    Vector2f size;
    float scroll_top = 0;
    Display display = Display::Inline;
    bool in_flow = false; // for boxes in the flow, their flow-relevant style:
    ComputedValues values;
    String text;
    Vector2f natural;
    std::vector<Vector2f> run_positions;
};

void RetainedLayout::record(Element& document, Vector2f new_viewport, const FontEngine& new_fonts) {
    viewport = new_viewport;
    fonts = &new_fonts;
    // Entries are overwritten in place, so that recording after every flow pass reuses their storage.
    std::size_t count = 0;
    walk(document, false, [&](Element& element, bool inside_absolute, bool absolute) {
        if (count == entries.size())
            entries.emplace_back();
        Entry& entry = entries[count++];
        entry.element = &element;
        entry.inside_absolute = inside_absolute;
        entry.in_flow = !inside_absolute && !absolute;
        entry.run_positions.clear();
        if (inside_absolute)
            return true;
        const LayoutBox& box = element.GetLayoutBox();
        entry.visible = box.visible;
        entry.position = box.position;
        entry.size = box.size;
        entry.scroll_top = box.scroll_top;
        entry.display = element.GetComputedValues().display;
        if (!entry.in_flow)
            return true;
        // A text node's values are inherited from its parent, whose entry holds them already.
        if (!element.IsTextNode())
            entry.values = element.GetComputedValues();
        entry.text = element.GetText();
        entry.natural = natural_size(element);
        for (const TextRun& run : box.runs)
            entry.run_positions.push_back(run.position);
        return true;
    });
    entries.resize(count);
}

bool RetainedLayout::restore(Element& document, Vector2f new_viewport, const FontEngine& new_fonts) {
    if (entries.empty() || new_viewport != viewport || &new_fonts != fonts)
        return false;
    std::size_t index = 0;
    bool matches = true;
    walk(document, false, [&](Element& element, bool inside_absolute, bool absolute) {
        if (index >= entries.size() || entries[index].element != &element ||
            entries[index].inside_absolute != inside_absolute) {
            matches = false;
            return false;
        }
        const Entry& entry = entries[index++];
        if (inside_absolute)
            return true;
        // A box the last flow pass did not lay out as it is now (a new element at an old address has an
        // empty box) needs a flow pass.
        const LayoutBox& box = element.GetLayoutBox();
        matches = box.visible == entry.visible && box.scroll_top == entry.scroll_top &&
                  element.GetComputedValues().display == entry.display && absolute != entry.in_flow;
        // An absolutely positioned box is sized again by the position pass; a box in the flow must be as the
        // flow pass left it.
        if (matches && !absolute)
            matches = box.size == entry.size &&
                      (element.IsTextNode() || same_flow(entry.values, element.GetComputedValues())) &&
                      element.GetText() == entry.text && natural_size(element) == entry.natural &&
                      box.runs.size() == entry.run_positions.size();
        return matches;
    });
    if (!matches || index != entries.size())
        return false;

    for (const Entry& entry : entries) {
        if (entry.inside_absolute)
            continue;
        LayoutBox& box = entry.element->GetLayoutBox();
        box.position = entry.position;
        for (std::size_t run = 0; run < entry.run_positions.size(); ++run)
            box.runs[run].position = entry.run_positions[run];
    }
    return true;
}

LayoutState& RetainedLayout::pass_state(FontEngine& pass_fonts) {
    if (!state || &state->fonts != &pass_fonts)
        state = std::make_unique<LayoutState>(pass_fonts);
    state->begin_pass();
    return *state;
}

RetainedLayout::RetainedLayout() = default;
RetainedLayout::~RetainedLayout() = default;

} // namespace Rml::layout
