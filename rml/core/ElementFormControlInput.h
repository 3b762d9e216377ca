// The `input` element. type="button" shows its `value` as its content; type="text" holds an editable value,
// with a caret, the editing keys and a view that scrolls sideways to keep the caret inside the field. Either
// way the value lives in the `value` attribute and is mirrored by one "#text" child for layout. Pairs with
// Element.h; the context passes keys, typed text and clicks to text fields, layout asks them for their scroll
// and drawing draws their caret.
#pragma once

#include "rml/core/Element.h"
#include "rml/core/Input.h"

#include <vector>

namespace Rml {

class FontEngine;
class RenderInterface;

class ElementFormControlInput : public Element {
public:
    explicit ElementFormControlInput(const String& tag = "input");
    ~ElementFormControlInput() override;

    String GetValue() const { return GetAttribute("value"); }
    // Setting a different value from outside moves the caret to its end, as a browser does.
    void SetValue(const String& value) { SetAttribute("value", value); }
    // "text", "button", ... ("text" when the attribute is absent).
    String GetType() const { return GetAttribute("type", "text"); }
    bool IsDisabled() const { return HasAttribute("disabled"); }
    void SetDisabled(bool disable);

    // Text fields. The caret is a byte offset into the value, always at the start of a UTF-8 code point.
    std::size_t GetCaretOffset() const { return caret; }
    void SetCaretOffset(std::size_t offset);
    // Places the caret at the code point boundary nearest to `x`, in context pixels, as a click does.
    void SetCaretFromPoint(float x);
    // Backspace, Delete, Left, Right, Home and End, by whole code points; false for any other key. Each edit
    // sends "change".
    bool ProcessEditKey(Input::KeyIdentifier key);
    // Inserts at the caret and sends "change". Line breaks are dropped: the field holds one line.
    void InsertText(const String& text);

    // Whether the caret shows at `now` (only in a text field while it has the focus), and the seconds from
    // `now` until that changes. It blinks, starting visible at every edit and caret move.
    bool IsCaretVisible(double now) const;
    double GetCaretBlinkDelay(double now) const;

    // Layout, when placing the field's content: how far the value is scrolled to the left within a content
    // box of `content_width` pixels. It keeps the caret inside while the field has the focus, and is 0
    // otherwise.
    float UpdateScroll(FontEngine& fonts, float content_width);
    // Draws the caret as `visible` says, clipped to the field's content box; call after the document is
    // drawn.
    void RenderCaret(RenderInterface& render, bool visible);

protected:
    void OnAttributeChange(const String& name) override;

private:
    // Mirrors the value into the text child; false when it already showed it.
    bool update_value_text();
    // Where the caret may stand in the value: before each cluster the font engine shapes, and at its end.
    std::vector<std::size_t> caret_stops(const String& value) const;
    // The x offset, from the value's start as layout sets it, of the caret before byte `bytes`.
    float caret_x(FontEngine& fonts, std::size_t bytes) const;
    void edit(const String& value, std::size_t new_caret);
    void caret_moved();

    std::size_t caret = 0;
    float scroll = 0;
    double blink_start = 0;
    bool editing = false; // the value changes through an edit, which sets the caret itself
    // The caret's compiled quad and what it was compiled for.
    RenderInterface* caret_render = nullptr;
    CompiledGeometryHandle caret_geometry = 0;
    Vector2f caret_size;
    Colourb caret_colour;
};

} // namespace Rml
