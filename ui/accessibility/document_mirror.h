// The launcher document as an accessibility tree: what a screen reader is told the window shows, read from
// the document's elements as laid out. Buttons (`input type="button"`) and the text field (`input
// type="text"`) by their kind, the elements holding text as labels (h1 to h6 as headings), and the few whose
// part the markup alone does not tell by a `role` attribute ("progressbar" with `aria-valuenow`, "list",
// "listitem"); `aria-label` names an element in place of what it shows, `aria-live` marks text whose changes
// are announced. What is not laid out (display: none) is left out. Pairs with document_mirror.cpp.
#pragma once

#include "ui/accessibility/accessible_node.h"

#include <string>
#include <vector>

namespace Rml {
class Element;
}

namespace quorvel_ui {

struct MirroredElement {
    Rml::Element* element = nullptr;
    // The index of the enclosing mirrored element in the list; -1 for one directly in the window.
    int parent = -1;
    AccessibleRole role = AccessibleRole::Label;
    std::string name;
    std::string text;
    double value = 0;
    std::uint32_t states = 0;
    bool live = false;
};

// The mirrored elements under `root` in document order, each after its enclosing one. `focus` is the
// element holding the keyboard focus, or null.
std::vector<MirroredElement> mirror_document(Rml::Element& root, const Rml::Element* focus);

// The text an element shows: its text nodes in order, white space collapsed to single spaces, a line break
// for each <br>, trimmed.
std::string shown_text(const Rml::Element& element);

} // namespace quorvel_ui
