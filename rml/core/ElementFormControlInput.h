// The `input` element. type="button" shows its `value` as its content; type="text" holds an editable value.
// Either way the value lives in the `value` attribute and is mirrored by one "#text" child for layout.
// Pairs with Element.h; the context's keyboard handling edits text fields through SetValue.
#pragma once

#include "rml/core/Element.h"

namespace Rml {

class ElementFormControlInput : public Element {
public:
    explicit ElementFormControlInput(const String& tag = "input");

    String GetValue() const { return GetAttribute("value"); }
    void SetValue(const String& value) { SetAttribute("value", value); }
    // "text", "button", ... ("text" when the attribute is absent).
    String GetType() const { return GetAttribute("type", "text"); }
    bool IsDisabled() const { return HasAttribute("disabled"); }
    void SetDisabled(bool disable);

protected:
    void OnAttributeChange(const String& name) override;

private:
    void update_value_text();
};

} // namespace Rml
