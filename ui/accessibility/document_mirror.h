// The launcher document as an accessibility tree: what a screen reader is told the window shows, read from
// the document's elements as laid out. Buttons (`input type="button"`) and the text field (`input
// type="text"`) by their kind, the elements holding text as labels (h1 to h6 as headings), and the few whose
// part the markup alone does not tell by a `role` attribute ("progressbar" with `aria-valuenow`, "list",
// "listitem"); `aria-label` names an element in place of what it shows, `aria-live` marks text whose changes
// are announced. What is not laid out (display: none) is left out. Pairs with document_mirror.cpp.
#pragma once

#include "ui/accessibility/accessible_node.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Rml {
class Element;
class ElementDocument;
} // namespace Rml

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

// Laid out, and not scrolled out of the area its ancestors clip it to: the element's `state_showing`.
bool is_showing(const Rml::Element& element);

// What must be read of the document again for the tree to say what it says now, judged by the document's
// change count and its context's layout count: nothing while both stay; only the showing states when the
// boxes alone moved (a scroll, an animation, a new size); the whole document after a change, and again after
// the next layout, since a change made after the last one is read from boxes not yet laid out for it.
class MirrorSchedule {
public:
    enum class Read : std::uint8_t { Nothing, Showing, Whole };
    // Called on each pass; the caller then reads what it says.
    Read next(const Rml::ElementDocument& document);

private:
    const Rml::ElementDocument* document = nullptr;
    std::uint64_t changes = 0;
    std::uint64_t layouts = 0;
    bool read_before_layout = false;
};

// The text an element shows: its text nodes in order, white space collapsed to single spaces, a line break
// for each <br>, trimmed.
std::string shown_text(const Rml::Element& element);

} // namespace quorvel_ui
