// Reads the launcher document into the accessibility tree's shape; pairs with document_mirror.h.
#include "ui/accessibility/document_mirror.h"

#include "rml/core/Context.h"
#include "rml/core/ElementDocument.h"

#include <algorithm>
#include <charconv>

namespace quorvel_ui {
namespace {

// Flattens the laid-out document into a list of MirroredElement in document order, each naming its
// parent by index. mirror_document starts a Walk in which children_of and visit call each other:
// visit gives an element a role and an entry, or passes through a plain container so that its
// children join the container's parent. Text is gathered with whitespace collapsed, as it appears
// on screen. MirrorSchedule tells the caller, from the document's change count and the context's
// layout count, how much has to be read again.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// `pending_space` is shared through the recursion, so whitespace on both sides of a tag becomes
// one space: "Ready " followed by a child holding " to play" gives "Ready to play".
void append_text(const Rml::Element& element, std::string& out, bool& pending_space) {
    for (int i = 0; i < element.GetNumChildren(); ++i) {
        const Rml::Element& child = *element.GetChild(i);
        if (child.IsTextNode()) {
            for (const char c : child.GetText()) {
                if (is_space(c)) {
                    pending_space = true;
                    continue;
                }
                // A space is written only once a character follows it, and not at the start or
                // after a line break.
                if (pending_space && !out.empty() && out.back() != '\n')
                    out += ' ';
                pending_space = false;
                out += c;
            }
        } else if (child.GetTagName() == "br") {
            out += '\n';
            pending_space = false;
        } else if (child.GetLayoutBox().visible) {
            append_text(child, out, pending_space);
        }
    }
}

// Looks at direct text nodes only. A container whose text sits in child elements is therefore not
// a label itself; the children become labels.
bool holds_text(const Rml::Element& element) {
    for (int i = 0; i < element.GetNumChildren(); ++i) {
        const Rml::Element& child = *element.GetChild(i);
        if (child.IsTextNode())
            for (const char c : child.GetText())
                if (!is_space(c))
                    return true;
    }
    return false;
}

// The attribute's presence counts, whatever its value, and an ancestor's disables everything
// beneath it.
bool is_disabled(const Rml::Element& element) {
    for (const Rml::Element* e = &element; e; e = e->GetParentNode())
        if (e->HasAttribute("disabled"))
            return true;
    return false;
}

// The whole string must be a number of at least 0: "42" gives 42 and "250" is capped to 100, while
// "42%", "-1" and an empty string are unknown, which visit turns into the indeterminate state.
double percentage(const std::string& text, bool& known) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    known = !text.empty() && error == std::errc() && end == text.data() + text.size() && value >= 0;
    return known ? std::min(value, 100.0) : 0.0;
}

class Walk {
public:
    Walk(std::vector<MirroredElement>& out, const Rml::Element* focus) : out(out), focus(focus) {}

    void children_of(const Rml::Element& element, int parent) {
        for (int i = 0; i < element.GetNumChildren(); ++i) {
            Rml::Element& child = *element.GetChild(i);
            if (!child.IsTextNode() && child.GetLayoutBox().visible)
                visit(child, parent);
        }
    }

private:
    // The order of the tests decides: input elements go by their type, then the role attribute
    // counts, and only then the element's own text. Other input types get no entry.
    void visit(Rml::Element& element, int parent) {
        const std::string& tag = element.GetTagName();
        const std::string role = element.GetAttribute("role");
        MirroredElement mirrored;
        mirrored.element = &element;
        mirrored.parent = parent;
        mirrored.states = is_disabled(element) ? 0u : state_enabled;
        if (is_showing(element))
            mirrored.states |= state_showing;
        mirrored.live = element.HasAttribute("aria-live");
        bool walk_children = false;
        if (tag == "input") {
            const std::string type = element.GetAttribute("type");
            if (type == "button") {
                mirrored.role = AccessibleRole::PushButton;
                mirrored.name = element.GetAttribute("value");
            } else if (type == "text") {
                mirrored.role = AccessibleRole::Entry;
                mirrored.text = element.GetAttribute("value");
                if (mirrored.states & state_enabled)
                    mirrored.states |= state_editable;
            } else {
                return;
            }
            if (mirrored.states & state_enabled)
                mirrored.states |= state_focusable;
            // Only buttons and fields can be marked as focused; a null focus matches none.
            if (&element == focus)
                mirrored.states |= state_focused;
        } else if (role == "progressbar") {
            mirrored.role = AccessibleRole::ProgressBar;
            bool known = false;
            mirrored.value = percentage(element.GetAttribute("aria-valuenow"), known);
            if (!known)
                mirrored.states |= state_indeterminate;
        } else if (role == "list" || role == "listitem") {
            mirrored.role = role == "list" ? AccessibleRole::List : AccessibleRole::ListItem;
            walk_children = true;
        } else if (holds_text(element)) {
            const bool heading = tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
            mirrored.role = heading ? AccessibleRole::Heading : AccessibleRole::Label;
            mirrored.text = shown_text(element);
            mirrored.name = mirrored.text;
        } else {
            // `parent` is handed on unchanged, so the container leaves no gap in the tree.
            children_of(element, parent);
            return;
        }
        // Replaces a name taken from the value or text, and is the only source of a field's name.
        if (element.HasAttribute("aria-label"))
            mirrored.name = element.GetAttribute("aria-label");
        // The entry goes in before its children, so a parent's index is below theirs: a list
        // stored at 3 has its first item at 4, with parent 3.
        out.push_back(std::move(mirrored));
        if (walk_children)
            children_of(element, static_cast<int>(out.size()) - 1);
    }

    std::vector<MirroredElement>& out;
    const Rml::Element* focus;
};

} // namespace

bool is_showing(const Rml::Element& element) {
    const Rml::LayoutBox& box = element.GetLayoutBox();
    if (!box.visible)
        return false;
    if (!box.clipped)
        return true;
    // The box must overlap the clip area on both axes; touching edges don't count. With a clip
    // from 0 to 100, a box starting at x = 100 is not showing.
    return box.position.x < box.clip_position.x + box.clip_size.x &&
           box.position.y < box.clip_position.y + box.clip_size.y &&
           box.position.x + box.size.x > box.clip_position.x &&
           box.position.y + box.size.y > box.clip_position.y;
}

MirrorSchedule::Read MirrorSchedule::next(const Rml::ElementDocument& read) {
    const Rml::Context* context = read.GetContext();
    const std::uint64_t now_changes = read.GetChangeCount();
    const std::uint64_t now_layouts = context ? context->GetLayoutCount() : 0;
    Read due = Read::Nothing;
    // A change is read at once and again after the next layout, since visibility and boxes come
    // from the layout. A change, then three passes with a new layout, a new layout and none give
    // Whole, Whole, Showing, Nothing.
    if (&read != document || now_changes != changes) {
        due = Read::Whole;
        read_before_layout = true;
    } else if (now_layouts != layouts) {
        due = read_before_layout ? Read::Whole : Read::Showing;
        read_before_layout = false;
    }
    // The counts are stored on every call, so a due read is reported once and the caller must act
    // on it.
    document = &read;
    changes = now_changes;
    layouts = now_layouts;
    return due;
}

std::string shown_text(const Rml::Element& element) {
    std::string text;
    bool pending_space = false;
    append_text(element, text, pending_space);
    // Pending spaces are not written at the end, but a closing line break is: "Ready<br>" becomes
    // "Ready" here.
    while (!text.empty() && is_space(text.back()))
        text.pop_back();
    return text;
}

// The root gets no entry; its children have parent -1. The entries point into the document and are
// valid only while those elements exist.
std::vector<MirroredElement> mirror_document(Rml::Element& root, const Rml::Element* focus) {
    std::vector<MirroredElement> mirrored;
    if (root.GetLayoutBox().visible)
        Walk(mirrored, focus).children_of(root, -1);
    return mirrored;
}

} // namespace quorvel_ui
