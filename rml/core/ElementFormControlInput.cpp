// The input element: the `disabled` attribute as the :disabled state, the value mirrored into one text
// child so that layout and drawing treat the value like any other text, and a text field's caret, editing,
// sideways scroll and blinking caret. Pairs with ElementFormControlInput.h.
#include "rml/core/ElementFormControlInput.h"

#include "rml/core/Context.h"
#include "rml/core/Core.h"
#include "rml/core/FontEngine.h"
#include "rml/core/RenderInterface.h"
#include "rml/core/StyleFont.h"
#include "rml/core/SystemInterface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Rml {
namespace {

// Half of one blink: shown, then hidden, for this long each.
constexpr double blink_half_period = 0.5;

// The last caret stop at or before `offset`.
std::size_t stop_at(const std::vector<std::size_t>& stops, std::size_t offset) {
    // upper_bound finds the first stop past `offset` and the step back gives the answer: with
    // stops 0, 1, 3 and offset 2 it finds 3 and returns 1. The list must be sorted and hold a stop
    // at or below `offset`, or there is nothing to step back to.
    return *std::prev(std::upper_bound(stops.begin(), stops.end(), offset));
}

// Strictly before `offset`, so a caret already on a stop moves: with stops 0, 1, 3, offset 3 gives
// 1. At the start it stays at 0.
std::size_t previous_stop(const std::vector<std::size_t>& stops, std::size_t offset) {
    const auto at = std::lower_bound(stops.begin(), stops.end(), offset);
    return at == stops.begin() ? 0 : *std::prev(at);
}

// Strictly after `offset`; at the end it stays on the last stop, which needs a list that isn't
// empty.
std::size_t next_stop(const std::vector<std::size_t>& stops, std::size_t offset) {
    const auto after = std::upper_bound(stops.begin(), stops.end(), offset);
    return after == stops.end() ? stops.back() : *after;
}

// Without a system interface time stands still at 0, so the callers need no check of their own.
double clock_now() {
    SystemInterface* system = GetSystemInterface();
    return system ? system->GetElapsedTime() : 0;
}

// Adding 127 before the division rounds to nearest: red 200 at alpha 128 gives 25727 / 255 = 100.
// Full alpha leaves a channel unchanged, and no channel can exceed the alpha.
ColourbPremultiplied premultiplied(Colourb colour) {
    const unsigned a = colour.alpha;
    const auto scale = [a](byte c) { return static_cast<byte>((c * a + 127) / 255); };
    return {scale(colour.red), scale(colour.green), scale(colour.blue), colour.alpha};
}

} // namespace

ElementFormControlInput::ElementFormControlInput(const String& tag) : Element(tag) {}

// The quad goes back to the interface that compiled it, so that interface must outlive the
// element. A handle other than 0 implies that caret_render is set.
ElementFormControlInput::~ElementFormControlInput() {
    if (caret_geometry)
        caret_render->ReleaseGeometry(caret_geometry);
}

// Changes the attribute alone; the pseudo classes follow in OnAttributeChange. IsDisabled tests
// for presence, so the attribute's value doesn't matter.
void ElementFormControlInput::SetDisabled(bool disable) {
    if (disable)
        SetAttribute("disabled", "disabled");
    else
        RemoveAttribute("disabled");
}

// Reads the new state back from the attributes, so it has to run once the change is stored. In the
// `value` branch update_value_text stands first in the condition because the mirror must follow
// for buttons and during edits too; the later tests decide only about the caret.
void ElementFormControlInput::OnAttributeChange(const String& name) {
    if (name == "disabled") {
        SetPseudoClass(PseudoClass::Disabled, IsDisabled());
        // Disabled while held down (the window turned busy during the press): no longer pressed.
        if (IsDisabled())
            SetPseudoClass(PseudoClass::Active, false);
    } else if (name == "value") {
        // As in a browser, a value set from outside that differs puts the caret at its end.
        if (update_value_text() && !editing && GetType() == "text") {
            caret = GetValue().size();
            caret_moved();
        }
    }
}

// A single text child is kept and given the new text. Any other set of children, none included, is
// cleared and replaced by one fresh node, which counts as a change even when the value is empty.
bool ElementFormControlInput::update_value_text() {
    const String value = GetValue();
    Element* text_node = GetFirstChild();
    if (text_node && text_node->IsTextNode() && GetNumChildren() == 1) {
        // An equal value stops here, so setting the same value again leaves the caret where the
        // user put it.
        if (text_node->GetText() == value)
            return false;
        text_node->SetText(value);
        return true;
    }
    while (GetFirstChild())
        RemoveChild(GetFirstChild());
    auto node = std::make_unique<Element>("#text");
    node->SetText(value);
    AppendChild(std::move(node));
    return true;
}

// Called after each placement of the caret, even at the same offset: restarting the blink keeps
// the caret showing while keys are being pressed.
void ElementFormControlInput::caret_moved() {
    blink_start = clock_now();
    // The scroll that keeps the caret in view is worked out when the field is placed again.
    if (Context* context = GetContext())
        context->layout_needed = true;
}

// Clamps to the value's length, then snaps back to a stop: with stops 0, 1, 3, asking for 2 gives
// 1 and asking for 9 gives 3.
void ElementFormControlInput::SetCaretOffset(std::size_t offset) {
    const String value = GetValue();
    caret = stop_at(caret_stops(value), std::min(offset, value.size()));
    caret_moved();
}

void ElementFormControlInput::SetCaretFromPoint(float x) {
    const String value = GetValue();
    // From context pixels to the distance along the unscrolled text: a click at x 130 in a field
    // whose content starts at 100, scrolled by 40, aims at 70.
    const float target = x - GetLayoutBox().content_position().x + scroll;
    FontEngine& fonts = GetFontEngine();
    // Byte 0, taken to stand at x 0, is the candidate to beat. Without a font face caret_x gives 0
    // for each stop, none is nearer, and the caret goes to the start.
    std::size_t nearest = 0;
    float nearest_distance = std::abs(target);
    for (const std::size_t boundary : caret_stops(value)) {
        const float distance = std::abs(caret_x(fonts, boundary) - target);
        // Strictly nearer, so a click exactly halfway between two stops takes the one listed
        // first.
        if (distance < nearest_distance) {
            nearest = boundary;
            nearest_distance = distance;
        }
    }
    caret = nearest;
    caret_moved();
}

// The one path by which typing and deleting change the value. `new_caret` is a byte offset into
// the new value and is stored as given; later uses snap it to a stop.
void ElementFormControlInput::edit(const String& value, std::size_t new_caret) {
    // SetValue comes back through OnAttributeChange, which would otherwise put the caret at the
    // end of the value.
    editing = true;
    SetValue(value);
    editing = false;
    caret = new_caret;
    caret_moved();
    // Sent last, so that a listener finds the new value and caret in place. By then `editing` is
    // off, so a listener that sets a different value moves the caret to its end.
    DispatchEvent("change", {{"value", value}});
}

bool ElementFormControlInput::ProcessEditKey(Input::KeyIdentifier key) {
    String value = GetValue();
    const std::vector<std::size_t> stops = caret_stops(value);
    // Snapped again before use, because the stored offset may no longer be a stop: stops depend on
    // the value and on how the font shapes it.
    const std::size_t at = stop_at(stops, std::min(caret, value.size()));
    switch (key) {
    case Input::KI_BACK:
        // At the start there is nothing to remove: no "change" is sent, but the key still counts
        // as handled.
        if (at > 0) {
            const std::size_t start = previous_stop(stops, at);
            value.erase(start, at - start);
            edit(value, start);
        }
        return true;
    case Input::KI_DELETE:
        if (at < value.size()) {
            // Removes the bytes up to the next stop, so a character of several bytes goes as a
            // whole; the caret's offset stays the same.
            value.erase(at, next_stop(stops, at) - at);
            edit(value, at);
        }
        return true;
    case Input::KI_LEFT:
        // Left and Right step through the stops in byte order, not by their place on screen.
        SetCaretOffset(previous_stop(stops, at));
        return true;
    case Input::KI_RIGHT:
        SetCaretOffset(next_stop(stops, at));
        return true;
    case Input::KI_HOME:
        SetCaretOffset(0);
        return true;
    case Input::KI_END:
        SetCaretOffset(value.size());
        return true;
    default:
        return false;
    }
}

void ElementFormControlInput::InsertText(const String& text) {
    String line;
    // Filtering byte by byte can't split a character, since the bytes of a longer UTF-8 sequence
    // are all 0x80 or above. "a\r\nb" becomes "ab".
    std::copy_if(text.begin(), text.end(), std::back_inserter(line),
                 [](char c) { return c != '\n' && c != '\r'; });
    // Text of nothing but line breaks sends no "change".
    if (line.empty())
        return;
    String value = GetValue();
    const std::size_t at = stop_at(caret_stops(value), std::min(caret, value.size()));
    value.insert(at, line);
    // The caret ends after the inserted bytes: 2 bytes put in at 3 leave it at 5.
    edit(value, at + line.size());
}

bool ElementFormControlInput::IsCaretVisible(double now) const {
    // A button's value is no text to edit: it never shows a caret.
    if (GetType() != "text" || !IsPseudoClassSet(PseudoClass::Focus))
        return false;
    // A full period is 1 second: 0.25 s after a caret move it shows, at 0.75 s it is hidden, at
    // 1.25 s it shows again. A `now` earlier than blink_start counts as the start.
    const double phase = std::fmod(std::max(0.0, now - blink_start), 2 * blink_half_period);
    return phase < blink_half_period;
}

double ElementFormControlInput::GetCaretBlinkDelay(double now) const {
    // The state flips at each half period, so the remainder is taken by the half: 0.75 s in, the
    // phase is 0.25 and the delay 0.25. The result is above 0 and at most 0.5, so a timer set from
    // it can't spin.
    const double phase = std::fmod(std::max(0.0, now - blink_start), blink_half_period);
    return blink_half_period - phase;
}

// Worked out afresh at each call, since the face and letter spacing may have changed. stop_at,
// previous_stop and next_stop count on a sorted list that begins at 0.
std::vector<std::size_t> ElementFormControlInput::caret_stops(const String& value) const {
    const ComputedValues& values = GetComputedValues();
    FontEngine& fonts = GetFontEngine();
    std::vector<std::size_t> stops;
    fonts.GetCaretStops(font_face_of(fonts, values), value, values.letter_spacing, stops);
    return stops;
}

// Measures the element's current value, so `bytes` must be an offset into that value and not into
// one still being edited.
float ElementFormControlInput::caret_x(FontEngine& fonts, std::size_t bytes) const {
    const ComputedValues& values = GetComputedValues();
    const FontFaceHandle face = font_face_of(fonts, values);
    if (!face)
        return 0;
    return fonts.GetCaretOffset(face, GetValue(), bytes, values.letter_spacing);
}

float ElementFormControlInput::UpdateScroll(FontEngine& fonts, float content_width) {
    // A field without focus shows its value from the start again.
    if (!IsPseudoClassSet(PseudoClass::Focus)) {
        scroll = 0;
        return scroll;
    }
    const String value = GetValue();
    // RenderCaret stores the real width when it first compiles the quad; until then one pixel is
    // assumed.
    const float caret_width = caret_size.x > 0 ? caret_size.x : 1;
    const float caret_offset = caret_x(fonts, std::min(caret, value.size()));
    const ComputedValues& values = GetComputedValues();
    const float text_width = fonts.GetStringWidth(font_face_of(fonts, values), value, values.letter_spacing);
    // The least movement that brings the caret into view, without scrolling past the text's end.
    if (caret_offset < scroll)
        scroll = caret_offset;
    else if (caret_offset + caret_width > scroll + content_width)
        scroll = caret_offset + caret_width - content_width;
    // After a deletion the old scroll may lie past the text: with text 100 wide, a caret of 1 and
    // a box of 80, a scroll of 60 falls to 21. When the text fits, the limit is negative and the
    // outer max makes it 0.
    scroll = std::max(0.0f, std::min(scroll, text_width + caret_width - content_width));
    return scroll;
}

void ElementFormControlInput::RenderCaret(RenderInterface& render, bool visible) {
    const ComputedValues& values = GetComputedValues();
    const LayoutBox& box = GetLayoutBox();
    if (!visible || !box.visible)
        return;
    FontEngine& fonts = GetFontEngine();
    const FontFaceHandle face = font_face_of(fonts, values);
    if (!face)
        return;
    const FontMetrics& metrics = fonts.GetMetrics(face);
    const Context* context = GetContext();
    const float ratio = context ? context->GetDensityIndependentPixelRatio() : 1;
    // One dp wide, whole pixels; as tall as the font's ascent and descent, where the line puts them.
    const Vector2f size{std::max(1.0f, std::round(ratio)),
                        std::round(metrics.ascent) + std::round(metrics.descent)};
    // The position isn't part of this test: it is applied as a translation when drawing, so a
    // moving caret reuses its quad. The release must go through the old interface, before
    // caret_render is replaced.
    if (caret_geometry && (caret_render != &render || size != caret_size || values.colour != caret_colour)) {
        caret_render->ReleaseGeometry(caret_geometry);
        caret_geometry = 0;
    }
    if (!caret_geometry) {
        const ColourbPremultiplied colour = premultiplied(values.colour);
        const Vertex vertices[] = {{{0, 0}, colour, {0, 0}},
                                   {{size.x, 0}, colour, {0, 0}},
                                   {{0, size.y}, colour, {0, 0}},
                                   {{size.x, size.y}, colour, {0, 0}}};
        // Two triangles sharing the diagonal from the top right to the bottom left corner.
        const int indices[] = {0, 1, 2, 2, 1, 3};
        caret_render = &render;
        caret_size = size;
        // Kept as styled, not premultiplied, because the test above compares it with the computed
        // colour.
        caret_colour = values.colour;
        caret_geometry = render.CompileGeometry(vertices, indices);
        if (!caret_geometry)
            return;
    }

    const Vector2f content = box.content_position();
    const Vector2f content_size = box.content_size();
    const float line_height = values.line_height.resolve(values.font_size, metrics.normal_line_height());
    const float x = content.x + caret_x(fonts, std::min(caret, GetValue().size())) - scroll;
    // The caret's top is the font's ascent above the baseline: content at 10, a baseline 14 below
    // it and an ascent of 11 give 13.
    const float y = content.y + metrics.baseline_in(line_height) - std::round(metrics.ascent);

    // Clipped to the content box, and to whatever clips the field itself.
    float left = content.x, top = content.y;
    float right = content.x + content_size.x, bottom = content.y + content_size.y;
    if (box.clipped) {
        left = std::max(left, box.clip_position.x);
        top = std::max(top, box.clip_position.y);
        right = std::min(right, box.clip_position.x + box.clip_size.x);
        bottom = std::min(bottom, box.clip_position.y + box.clip_size.y);
    }
    // Edges are rounded, not widths: 10.4 to 20.6 becomes 10 to 21, 11 pixels wide.
    const auto whole = [](float value) { return static_cast<int>(std::lround(value)); };
    // Clipping may leave nothing, or cross the edges over; a region without area is not set.
    if (whole(right) <= whole(left) || whole(bottom) <= whole(top))
        return;
    render.SetScissorRegion(
        {whole(left), whole(top), whole(right) - whole(left), whole(bottom) - whole(top)});
    render.EnableScissorRegion(true);
    render.RenderGeometry(caret_geometry, {std::round(x), std::round(y)}, 0);
    // Scissoring is left off, not put back to an earlier region, so the caller can't rely on one
    // it set before.
    render.EnableScissorRegion(false);
}

} // namespace Rml
