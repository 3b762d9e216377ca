// Scrolling by the user: the wheel's step, the nearest box that can scroll, and the vertical scrollbar's
// slider dragged by the pointer or its track pressed to move a page. Pairs with Context.cpp, which routes
// pointer input here, and LayoutScroll.cpp, which places the bar for the offset set here.
#pragma once

namespace Rml {

class Element;

namespace scrolling {

// Three lines of the engine's default text (12 px at line-height 1.2) per wheel step, before the dp ratio.
constexpr float wheel_step = 3 * 12 * 1.2f;

// How far the element's content can move: its scroll height less its visible height; 0 when its overflow-y
// neither scrolls nor is auto, or the content fits.
float scroll_range(const Element& element);
// Sets the scroll offset, clamped to [0, scroll_range]; true when it moved.
bool scroll_to(Element& element, float scroll_top);
// The nearest of `element` and its ancestors whose content can still move by `delta` (positive is down);
// null when none can.
Element* scrollable_ancestor(Element* element, float delta);

// A drag of a vertical scrollbar's slider: the element whose content moves, the pointer's height when it
// took the slider, the offset then, and how many pixels of content one pixel of slider travel moves.
struct SliderDrag {
    Element* scroller = nullptr;
    float grab_y = 0;
    float grab_scroll_top = 0;
    float content_per_travel = 0;
};

// A press of the pointer at `pointer_y` on `pressed`: when it is a vertical scrollbar's slider with content
// to move, the drag that follows; otherwise an empty drag.
SliderDrag grab_slider(Element& pressed, float pointer_y);
// A press on a vertical scrollbar's track moves its scroller one visible height towards the pointer; true
// when it moved.
bool page_track(Element& pressed, float pointer_y);
// Moves the dragged slider's scroller to follow the pointer; true when the offset changed.
bool drag_slider(const SliderDrag& drag, float pointer_y);

} // namespace scrolling
} // namespace Rml
