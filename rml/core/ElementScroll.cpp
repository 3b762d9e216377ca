// The user's scrolling: offsets clamped to the content's range, the slider's drag in proportion to its
// travel along the track, and the track's paging. Pairs with ElementScroll.h.
#include "rml/core/ElementScroll.h"

#include "rml/core/Element.h"
#include "rml/core/LayoutDetails.h"

#include <algorithm>

namespace Rml::scrolling {
namespace {

// The element whose content a scrollbar part moves, when the part belongs to a vertical scrollbar.
Element* scroller_of(const Element& part) {
    const Element* bar = part.GetParentNode();
    if (!bar || bar->GetTagName() != "scrollbarvertical")
        return nullptr;
    Element* scroller = bar->GetParentNode();
    // The scroller must name this very bar as its own, so an element that merely has the same tag
    // is not taken for a scrollbar.
    return scroller && scroller->GetVerticalScrollbar() == bar ? scroller : nullptr;
}

Element* part_named(const Element& bar, const char* tag) {
    for (int i = 0; i < bar.GetNumChildren(); ++i)
        if (bar.GetChild(i)->GetTagName() == tag)
            return bar.GetChild(i);
    return nullptr;
}

} // namespace

float scroll_range(const Element& element) {
    if (!layout::scrolls_vertically(element.GetComputedValues()))
        return 0;
    const LayoutBox& box = element.GetLayoutBox();
    // Content of 900 in a box of 300 gives 600; content that fits gives 0.
    return std::max(0.0f, box.scroll_height - box.content_size().y);
}

bool scroll_to(Element& element, float scroll_top) {
    LayoutBox& box = element.GetLayoutBox();
    const float next = std::clamp(scroll_top, 0.0f, scroll_range(element));
    // Compared after clamping, so pushing further at either end reports no movement.
    if (next == box.scroll_top)
        return false;
    box.scroll_top = next;
    return true;
}

Element* scrollable_ancestor(Element* element, float delta) {
    for (; element; element = element->GetParentNode()) {
        const float top = element->GetLayoutBox().scroll_top;
        // Begins with the element itself and climbs past those already at their end in this
        // direction, so an inner scroller hands over to an outer one. A delta of 0 finds nothing.
        if ((delta < 0 && top > 0) || (delta > 0 && top < scroll_range(*element)))
            return element;
    }
    return nullptr;
}

SliderDrag grab_slider(Element& pressed, float pointer_y) {
    Element* scroller = scroller_of(pressed);
    if (!scroller || pressed.GetTagName() != "sliderbar")
        return {};
    const Element* track = part_named(*pressed.GetParentNode(), "slidertrack");
    const float travel = track ? track->GetLayoutBox().size.y - pressed.GetLayoutBox().size.y : 0;
    // No room to move or nothing to scroll gives an empty drag, which drag_slider ignores; this
    // also guards the division below.
    if (travel <= 0 || scroll_range(*scroller) <= 0)
        return {};
    // The last value is content pixels per pointer pixel: a track of 200 with a slider of 50
    // leaves 150 of travel, so a range of 600 gives 4.
    return {scroller, pointer_y, scroller->GetLayoutBox().scroll_top, scroll_range(*scroller) / travel};
}

bool page_track(Element& pressed, float pointer_y) {
    Element* scroller = scroller_of(pressed);
    const Element* slider = scroller ? part_named(*pressed.GetParentNode(), "sliderbar") : nullptr;
    if (!slider || pressed.GetTagName() != "slidertrack")
        return false;
    const LayoutBox& slider_box = slider->GetLayoutBox();
    const LayoutBox& box = scroller->GetLayoutBox();
    // Pages by one content height towards the pointer. With the slider from 40 to 90, 39 pages up
    // and 90 pages down; in between nothing moves.
    if (pointer_y < slider_box.position.y)
        return scroll_to(*scroller, box.scroll_top - box.content_size().y);
    if (pointer_y >= slider_box.position.y + slider_box.size.y)
        return scroll_to(*scroller, box.scroll_top + box.content_size().y);
    return false;
}

bool drag_slider(const SliderDrag& drag, float pointer_y) {
    // Works from the grab, not from the last move, so clamping at an end leaves no drift: grabbed
    // at scroll 100 with ratio 4, 10 pixels down gives 140 and returning gives 100. The scroller
    // must still exist.
    return drag.scroller && scroll_to(*drag.scroller, drag.grab_scroll_top + (pointer_y - drag.grab_y) *
                                                                                 drag.content_per_travel);
}

} // namespace Rml::scrolling
