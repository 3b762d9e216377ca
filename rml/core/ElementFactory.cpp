// Element classes by tag and the building of elements from markup nodes. Pairs with ElementFactory.h.
#include "rml/core/ElementFactory.h"

#include "rml/core/ElementFormControlInput.h"
#include "rml/core/ElementImage.h"

namespace Rml {

// Turns tags and parsed markup into elements: two tags get their own class, the rest a plain
// Element, and build_elements walks the nodes depth first, attaching each result to its parent.
ElementPtr instance_element(const String& tag) {
    if (tag == "input")
        return std::make_unique<ElementFormControlInput>(tag);
    if (tag == "img")
        return std::make_unique<ElementImage>(tag);
    return std::make_unique<Element>(tag);
}

ElementPtr instance_text(const String& text) {
    auto node = std::make_unique<Element>("#text");
    node->SetText(text);
    return node;
}

void build_elements(Element& parent, const std::vector<MarkupNode>& nodes) {
    for (const MarkupNode& node : nodes) {
        if (node.tag == "#text") {
            parent.AppendChild(instance_text(node.text));
            continue;
        }
        ElementPtr element = instance_element(node.tag);
        for (const auto& [name, value] : node.attributes)
            element->SetAttribute(name, value);
        // Attributes and descendants are complete before the element joins its parent, so the
        // AppendChild below hands the owner document to the whole subtree.
        build_elements(*element, node.children);
        parent.AppendChild(std::move(element));
    }
}

} // namespace Rml
