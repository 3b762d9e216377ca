// The element tree, attributes, classes, pseudo-classes, inline style and event dispatch. Every change
// marks what the next style pass must redo (see StyleEngine). Pairs with Element.h.
#include "rml/core/Element.h"

#include "rml/core/Context.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/ElementFactory.h"
#include "rml/core/ElementGeometry.h"
#include "rml/core/ElementStyle.h"
#include "rml/core/Event.h"
#include "rml/core/EventListener.h"
#include "rml/core/MarkupParser.h"
#include "rml/core/StyleEngine.h"
#include "rml/core/StyleSheet.h"

#include <algorithm>

namespace Rml {
namespace {

// Splits on white space, dropping empty pieces and repeats but keeping first-seen order: " a  b a"
// gives a, b. SetClass relies on there being no repeats when it erases a single entry.
std::vector<String> split_classes(const String& text) {
    std::vector<String> classes;
    std::size_t start = 0;
    while (start < text.size()) {
        // For the last name find_first_of returns npos, which min cuts to the text's size; start
        // then passes the end and the loop stops.
        const std::size_t end = std::min(text.find_first_of(" \t\n\r\f", start), text.size());
        if (end > start) {
            String name = text.substr(start, end - start);
            if (std::find(classes.begin(), classes.end(), name) == classes.end())
                classes.push_back(std::move(name));
        }
        start = end + 1;
    }
    return classes;
}

} // namespace

// text_node reads the member `tag`, so `tag` must stay declared before it in the class.
Element::Element(const String& tag_name) : tag(tag_name), text_node(tag == "#text") {}

Element::~Element() {
    // Cleared before anything else, so a dispatch still running through this element sees it is
    // gone even while OnDetach calls are being made.
    if (alive)
        *alive = false;
    detach_listeners();
    // Children go first so that no child outlives the pointer it holds to this element.
    children.clear();
    vertical_scrollbar.reset();
}

ElementStyle& Element::style() {
    // Made on first use, so an element without inline style carries no ElementStyle.
    if (!style_state)
        style_state = std::make_unique<ElementStyle>();
    return *style_state;
}

Element* Element::AppendChild(ElementPtr child) {
    return InsertBefore(std::move(child), nullptr);
}

// Takes ownership of the child and returns a plain pointer to it, or null when given null. The
// child must not be this element or one of its ancestors, or the tree would own itself.
Element* Element::InsertBefore(ElementPtr child, Element* adjacent_element) {
    if (!child)
        return nullptr;
    Element* added = child.get();
    added->parent = this;
    // A null or foreign adjacent_element matches no child, which leaves position at the end;
    // AppendChild depends on this.
    const auto position =
        std::find_if(children.begin(), children.end(),
                     [adjacent_element](const ElementPtr& c) { return c.get() == adjacent_element; });
    children.insert(position, std::move(child));
    // Reaches the child's whole subtree, so GetContext works for each node in it from here on.
    added->set_owner_document(owner_document);
    note_change();
    StyleEngine::mark_subtree_match_dirty(*added);
    StyleEngine::mark_layout_dirty(*added);
    return added;
}

ElementPtr Element::RemoveChild(Element* child) {
    const auto position = std::find_if(children.begin(), children.end(),
                                       [child](const ElementPtr& c) { return c.get() == child; });
    if (position == children.end())
        return nullptr;
    // The context is told while the child is still linked to its parent and document, so it can
    // drop what it holds on the subtree. Once set_owner_document(nullptr) has run, the child can
    // no longer reach the context.
    if (Context* context = GetContext())
        context->on_element_removed(child);
    // Moved out before the erase, which would otherwise destroy the child instead of handing it to
    // the caller.
    ElementPtr removed = std::move(*position);
    children.erase(position);
    removed->parent = nullptr;
    removed->set_owner_document(nullptr);
    note_change();
    // Marks this element rather than the child, which no longer belongs to the tree being laid
    // out.
    StyleEngine::mark_layout_dirty(*this);
    return removed;
}

Element* Element::GetElementById(const String& element_id) {
    // An empty id never matches, so searching for "" does not return the first element without an
    // id. With duplicate ids the first in document order wins.
    if (id == element_id && !element_id.empty())
        return this;
    for (const ElementPtr& child : children)
        if (Element* found = child->GetElementById(element_id))
            return found;
    return nullptr;
}

void Element::SetText(const String& new_text) {
    if (text == new_text)
        return;
    text = new_text;
    note_change();
    StyleEngine::mark_layout_dirty(*this);
}

void Element::SetInnerRML(const String& rml) {
    // Each child is reported before clear() destroys it, so the context is not left with pointers
    // to freed elements.
    if (Context* context = GetContext())
        for (const ElementPtr& child : children)
            context->on_element_removed(child.get());
    children.clear();
    note_change();
    // Marked here because an empty fragment builds no element whose insertion could do it.
    StyleEngine::mark_layout_dirty(*this);
    build_elements(*this, parse_markup(rml));
}

void Element::set_owner_document(ElementDocument* document) {
    owner_document = document;
    for (const ElementPtr& child : children)
        child->set_owner_document(document);
    // The scrollbar is not in `children`, so the loop above misses it.
    if (vertical_scrollbar)
        vertical_scrollbar->set_owner_document(document);
}

// Does nothing outside a document, so building a detached subtree counts nothing until it is
// inserted.
void Element::note_change() {
    if (owner_document)
        ++owner_document->changes;
}

void Element::set_vertical_scrollbar(ElementPtr scrollbar) {
    // The old scrollbar is reported before the assignment below destroys it. Passing null just
    // removes it.
    if (vertical_scrollbar)
        if (Context* context = GetContext())
            context->on_element_removed(vertical_scrollbar.get());
    vertical_scrollbar = std::move(scrollbar);
    if (vertical_scrollbar) {
        // Linked by hand because the scrollbar does not go through InsertBefore: its parent is
        // this element, yet it is no child.
        vertical_scrollbar->parent = this;
        vertical_scrollbar->set_owner_document(owner_document);
        StyleEngine::mark_subtree_match_dirty(*vertical_scrollbar);
    }
}

void Element::SetAttribute(const String& name, const String& value) {
    if (name == "class") {
        const std::vector<String> next = split_classes(value);
        // Only the difference is reported to the style engine: going from "a b" to "b c" reports
        // .a and .c, while .b stays unmentioned.
        for (const String& class_name : classes)
            if (std::find(next.begin(), next.end(), class_name) == next.end())
                StyleEngine::on_feature_change(*this, "." + class_name);
        for (const String& class_name : next)
            if (std::find(classes.begin(), classes.end(), class_name) == classes.end())
                StyleEngine::on_feature_change(*this, "." + class_name);
        classes = next;
    } else if (name == "id") {
        if (id != value) {
            // Both ids are reported, since rules for the old one may stop matching and rules for
            // the new one may start.
            StyleEngine::on_feature_change(*this, "#" + id);
            StyleEngine::on_feature_change(*this, "#" + value);
            id = value;
        }
    } else if (name == "style") {
        // The whole inline style is replaced, including declarations made through SetProperty,
        // even when the attribute text is unchanged.
        style().inline_declarations.clear();
        parse_declaration_list(value, style().inline_declarations);
        StyleEngine::mark_values_dirty(*this);
    }
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&name](const auto& a) { return a.first == name; });
    // Setting the same value again returns before the change is counted, so OnAttributeChange does
    // not run either.
    if (found != attributes.end()) {
        if (found->second == value)
            return;
        found->second = value;
    } else {
        attributes.emplace_back(name, value);
    }
    note_change();
    OnAttributeChange(name);
}

void Element::RemoveAttribute(const String& name) {
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&name](const auto& a) { return a.first == name; });
    if (found == attributes.end())
        return;
    // Setting the empty value first empties the class list, id or inline style and tells the style
    // engine; erasing the attribute alone would leave them in force.
    if (name == "class" || name == "id" || name == "style")
        SetAttribute(name, String());
    // Searched afresh because SetAttribute ran OnAttributeChange, where a subclass may have
    // altered the list and invalidated `found`.
    attributes.erase(std::find_if(attributes.begin(), attributes.end(),
                                  [&name](const auto& a) { return a.first == name; }));
    note_change();
    OnAttributeChange(name);
}

bool Element::HasAttribute(const String& name) const {
    return std::any_of(attributes.begin(), attributes.end(),
                       [&name](const auto& a) { return a.first == name; });
}

String Element::GetAttribute(const String& name, const String& default_value) const {
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&name](const auto& a) { return a.first == name; });
    return found == attributes.end() ? default_value : found->second;
}

void Element::OnAttributeChange(const String&) {}

void Element::SetClass(const String& class_name, bool activate) {
    // Past this check the class is known to be absent when adding and present when removing, so
    // the erase below has a valid position.
    if (class_name.empty() || IsClassSet(class_name) == activate)
        return;
    std::vector<String> next = classes;
    if (activate)
        next.push_back(class_name);
    else
        next.erase(std::find(next.begin(), next.end(), class_name));
    // The list is written back through SetAttribute so that attribute and class list agree: adding
    // c to a, b sets "a b c". Removing the last class leaves an empty attribute, not an absent
    // one.
    String joined;
    for (const String& name : next)
        joined += (joined.empty() ? "" : " ") + name;
    SetAttribute("class", joined);
}

bool Element::IsClassSet(const String& class_name) const {
    return std::find(classes.begin(), classes.end(), class_name) != classes.end();
}

String Element::GetClassNames() const {
    // Gives the attribute text as it was set, with any extra spaces or repeats, not the split
    // list.
    return GetAttribute("class");
}

void Element::SetPseudoClass(PseudoClass pseudo_class, bool activate) {
    const auto bit = static_cast<std::uint8_t>(pseudo_class);
    if (IsPseudoClassSet(pseudo_class) == activate)
        return;
    // Each state is one bit: with Hover and Focus set (3), clearing Hover gives 3 & ~1 = 2. The
    // cast is needed because the operators work on int.
    pseudo_classes = static_cast<std::uint8_t>(activate ? pseudo_classes | bit : pseudo_classes & ~bit);
    note_change();
    StyleEngine::on_feature_change(*this, pseudo_class_feature(bit));
}

bool Element::IsPseudoClassSet(PseudoClass pseudo_class) const {
    return (pseudo_classes & static_cast<std::uint8_t>(pseudo_class)) != 0;
}

bool Element::SetProperty(const String& name, const String& value) {
    // Parsed into a separate block first, so a bad value returns before the inline style is
    // touched.
    DeclarationBlock parsed;
    if (!parse_declaration(name, value, parsed))
        return false;
    DeclarationBlock& declarations = style().inline_declarations;
    // Earlier declarations of the same properties are dropped before the new ones are appended, so
    // none is declared twice by repeated calls.
    for (const Declaration& declaration : parsed)
        std::erase_if(declarations, [&declaration](const Declaration& d) { return d.id == declaration.id; });
    declarations.insert(declarations.end(), parsed.begin(), parsed.end());
    note_change();
    StyleEngine::mark_values_dirty(*this);
    return true;
}

void Element::RemoveProperty(const String& name) {
    std::vector<PropertyId> ids;
    if (!property_ids(name, ids))
        return;
    DeclarationBlock& declarations = style().inline_declarations;
    const std::size_t removed = std::erase_if(declarations, [&ids](const Declaration& d) {
        return std::find(ids.begin(), ids.end(), d.id) != ids.end();
    });
    // Nothing is counted or restyled when no declaration matched.
    if (removed) {
        note_change();
        StyleEngine::mark_values_dirty(*this);
    }
}

bool Element::GetIntrinsicDimensions(Vector2f&, float&) {
    return false;
}

void Element::AddEventListener(const String& event, EventListener* listener, bool in_capture_phase) {
    if (!listener)
        return;
    // The same listener can be added twice for one event and then runs twice; each
    // RemoveEventListener takes away one entry. The pointer is not owned, so the listener must
    // live until it is removed or OnDetach is called.
    listeners.push_back({event, listener, in_capture_phase});
    listener->OnAttach(this);
}

void Element::RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase) {
    const auto found = std::find_if(listeners.begin(), listeners.end(), [&](const ListenerEntry& entry) {
        return entry.event == event && entry.listener == listener &&
               entry.in_capture_phase == in_capture_phase;
    });
    if (found == listeners.end())
        return;
    listeners.erase(found);
    listener->OnDetach(this);
}

void Element::detach_listeners() {
    std::vector<ListenerEntry> detached;
    // The list is emptied before any OnDetach runs, so a listener that calls RemoveEventListener
    // from there finds nothing and cannot disturb this loop.
    detached.swap(listeners);
    for (const ListenerEntry& entry : detached)
        entry.listener->OnDetach(this);
}

bool Element::DispatchEvent(const String& type, const std::vector<std::pair<String, String>>& parameters) {
    Event event(this, type, parameters);
    struct Step {
        Element* element;
        std::shared_ptr<bool> alive;
    };
    // The route is fixed before any listener runs, from the target at index 0 up to the root.
    // Moving an element during dispatch does not change it.
    std::vector<Step> path;
    for (Element* element = this; element; element = element->parent) {
        // The path shares ownership of the flag, so it can still be read after the element itself
        // is freed.
        if (!element->alive)
            element->alive = std::make_shared<bool>(true);
        path.push_back({element, element->alive});
    }
    // Checks destruction, not removal: an element taken out by RemoveChild and kept by its caller
    // still counts as alive.
    const auto path_alive = [&path] {
        return std::all_of(path.begin(), path.end(), [](const Step& step) { return *step.alive; });
    };

    // Runs the listeners of one element for one phase; those added meanwhile wait for the next event.
    const auto run = [&event, &type, &path_alive](Element* element, EventPhase phase) {
        event.current = element;
        event.phase = phase;
        std::vector<ListenerEntry> entries;
        // Copied because a listener may add or remove listeners, which would invalidate iteration
        // over the element's own list. At the target both capture and bubble listeners are taken,
        // in the order they were added.
        for (const ListenerEntry& entry : element->listeners)
            if (entry.event == type &&
                (phase == EventPhase::Target || entry.in_capture_phase == (phase == EventPhase::Capture)))
                entries.push_back(entry);
        for (const ListenerEntry& entry : entries) {
            // Checked before `element` is used again, since the previous listener may have
            // destroyed it.
            if (!path_alive()) {
                event.StopImmediatePropagation();
                return;
            }
            // A listener removed by an earlier one is skipped. Its pointer is only compared here,
            // so it may already have been deleted.
            const bool still_attached = std::any_of(
                element->listeners.begin(), element->listeners.end(), [&](const ListenerEntry& e) {
                    return e.listener == entry.listener && e.event == entry.event &&
                           e.in_capture_phase == entry.in_capture_phase;
                });
            if (!still_attached)
                continue;
            entry.listener->ProcessEvent(event);
            if (!event.IsImmediatePropagating())
                break;
        }
        // The last listener may have destroyed part of the path after the check in the loop;
        // stopping here keeps the loops below from running on freed elements.
        if (!path_alive())
            event.StopImmediatePropagation();
    };
    // For body > div > target the path is target, div, body: i = 3 and 2 run body and div, and the
    // target at index 0 is left to the next phase. Bubbling then goes through indexes 1 and 2.
    for (std::size_t i = path.size(); i > 1 && event.IsPropagating(); --i)
        run(path[i - 1].element, EventPhase::Capture);
    if (event.IsPropagating())
        run(this, EventPhase::Target);
    for (std::size_t i = 1; i < path.size() && event.IsPropagating(); ++i)
        run(path[i].element, EventPhase::Bubble);
    event.current = nullptr;
    event.phase = EventPhase::None;
    return event.IsPropagating();
}

bool Element::Focus() {
    Context* context = GetContext();
    // False outside a document, and otherwise whatever the context decides.
    return context && context->set_focus(this);
}

void Element::Blur() {
    // Clears the focus only when this element has it, so a blur on one element does not take it
    // from another.
    if (Context* context = GetContext(); context && context->GetFocusElement() == this)
        context->set_focus(nullptr);
}

void Element::Click() {
    DispatchEvent("click", {});
}

Context* Element::GetContext() const {
    // Goes through the owner document, so a detached element has no context, and a document, being
    // its own owner, finds its own.
    return owner_document ? owner_document->GetContext() : nullptr;
}

} // namespace Rml
