// The input element: the `disabled` attribute as the :disabled state, and the value mirrored into one text
// child so that layout and drawing treat the value like any other text. Pairs with ElementFormControlInput.h.
#include "rml/core/ElementFormControlInput.h"

namespace Rml {

ElementFormControlInput::ElementFormControlInput(const String& tag) : Element(tag) {}

void ElementFormControlInput::SetDisabled(bool disable) {
    if (disable)
        SetAttribute("disabled", "disabled");
    else
        RemoveAttribute("disabled");
}

void ElementFormControlInput::OnAttributeChange(const String& name) {
    if (name == "disabled") {
        SetPseudoClass(PseudoClass::Disabled, IsDisabled());
        // Disabled while held down (the window turned busy during the press): no longer pressed.
        if (IsDisabled())
            SetPseudoClass(PseudoClass::Active, false);
    } else if (name == "value")
        update_value_text();
}

void ElementFormControlInput::update_value_text() {
    const String value = GetValue();
    Element* text_node = GetFirstChild();
    if (text_node && text_node->IsTextNode() && GetNumChildren() == 1) {
        text_node->SetText(value);
        return;
    }
    while (GetFirstChild())
        RemoveChild(GetFirstChild());
    auto node = std::make_unique<Element>("#text");
    node->SetText(value);
    AppendChild(std::move(node));
}

} // namespace Rml
