// One node of a document: a tagged element or a "#text" node, with its attributes, classes, inline style,
// resolved style (ComputedValues, written by the style pass) and layout result (LayoutBox, written by
// layout). Pairs with ElementDocument.h (the root and element factory) and Context.h (which updates and lays
// out).
#pragma once

#include "rml/core/ComputedValues.h"
#include "rml/core/LayoutBox.h"
#include "rml/core/Types.h"

#include <memory>
#include <utility>
#include <vector>

namespace Rml {

class Context;
class Element;
class ElementDocument;
class ElementGeometry;
class ElementStyle;
class EventListener;

using ElementPtr = std::unique_ptr<Element>;

// Dynamic states an element can be in; set by the context's input handling (or by tests), matched by the
// :hover, :focus, :active and :disabled selectors. `disabled` follows the element's `disabled` attribute.
enum class PseudoClass : std::uint8_t { Hover = 1, Focus = 2, Active = 4, Disabled = 8 };

class Element {
public:
    explicit Element(const String& tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // "#text" for text nodes; lower-case tag names otherwise.
    const String& GetTagName() const { return tag; }
    const String& GetId() const { return id; }
    void SetId(const String& new_id) { SetAttribute("id", new_id); }

    // Tree. The scrollbar elements of a scrolling element are not among its children (see
    // GetVerticalScrollbar).
    Element* GetParentNode() const { return parent; }
    int GetNumChildren() const { return static_cast<int>(children.size()); }
    Element* GetChild(int index) const {
        return index >= 0 && index < GetNumChildren() ? children[static_cast<std::size_t>(index)].get()
                                                      : nullptr;
    }
    Element* GetFirstChild() const { return children.empty() ? nullptr : children.front().get(); }
    Element* GetLastChild() const { return children.empty() ? nullptr : children.back().get(); }
    Element* AppendChild(ElementPtr child);
    // Inserts before `adjacent_element`, or at the end when it is not a child.
    Element* InsertBefore(ElementPtr child, Element* adjacent_element);
    // Detaches and returns the child; null when it is not a child of this element.
    ElementPtr RemoveChild(Element* child);
    // Depth-first search of this element's subtree, this element included.
    Element* GetElementById(const String& element_id);

    // Text nodes: UTF-8 after character references are decoded, white space as written.
    bool IsTextNode() const { return text_node; }
    const String& GetText() const { return text; }
    void SetText(const String& new_text);

    // Replaces every child with the elements and text of an RML fragment. Text is decoded, never interpreted
    // twice: "a &amp; b &lt;c&gt;" becomes one text node reading `a & b <c>`.
    void SetInnerRML(const String& rml);

    // Attributes. `id`, `class` and `style` are kept in step with GetId, the class list and the inline style.
    void SetAttribute(const String& name, const String& value);
    void RemoveAttribute(const String& name);
    bool HasAttribute(const String& name) const;
    // The value, or `default_value` when the attribute is absent.
    String GetAttribute(const String& name, const String& default_value = String()) const;
    const std::vector<std::pair<String, String>>& GetAttributes() const { return attributes; }

    // Classes.
    void SetClass(const String& class_name, bool activate);
    bool IsClassSet(const String& class_name) const;
    // The class list as a space-separated string.
    String GetClassNames() const;

    // Pseudo-classes.
    void SetPseudoClass(PseudoClass pseudo_class, bool activate);
    bool IsPseudoClassSet(PseudoClass pseudo_class) const;

    // Inline style: one declaration in RCSS syntax ("display", "none"). Returns false when the property is
    // unknown or the value does not parse; the inline style is then unchanged.
    bool SetProperty(const String& name, const String& value);
    void RemoveProperty(const String& name);

    // The resolved style as of the last style pass (Context::Update).
    const ComputedValues& GetComputedValues() const { return computed; }
    // Storage that layout fills.
    LayoutBox& GetLayoutBox() { return layout_box; }
    const LayoutBox& GetLayoutBox() const { return layout_box; }

    // Replaced content (pictures): the natural size in pixels and its width / height ratio. False when the
    // element has none (every element but a loaded `img`).
    virtual bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio);

    // The `scrollbarvertical` element the engine keeps for an element whose overflow-y is auto or scroll
    // (children, in order: slidertrack, sliderbar, sliderarrowdec, sliderarrowinc); null otherwise.
    // Its parent node is this element.
    Element* GetVerticalScrollbar() const { return vertical_scrollbar.get(); }

    // Events: listeners receive events whose target is this element or one of its descendants, in the
    // capture phase (document first) or in the target and bubble phases (target first).
    void AddEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(const String& event, EventListener* listener, bool in_capture_phase = false);
    // Sends an event with this element as target; returns false when a listener stopped its propagation.
    bool DispatchEvent(const String& type, const std::vector<std::pair<String, String>>& parameters = {});

    // Focus (only elements whose tab-index is auto take it) and a synthetic click.
    bool Focus();
    void Blur();
    void Click();

    // Null while the element is not part of a document.
    ElementDocument* GetOwnerDocument() const { return owner_document; }
    Context* GetContext() const;

protected:
    // Lets subclasses react after one of their attributes was set or removed.
    virtual void OnAttributeChange(const String& name);

private:
    friend class ElementDocument;
    friend class Context;
    friend class StyleEngine;
    friend class StyleSheet;
    friend bool matches(const struct Selector& selector, const Element& element);

    struct ListenerEntry {
        String event;
        EventListener* listener;
        bool in_capture_phase;
    };

    void set_owner_document(ElementDocument* document);
    void set_vertical_scrollbar(ElementPtr scrollbar);
    // Counts a change of what the element says (its subtree, text, attributes, classes, pseudo-classes or
    // inline style) in its document's change count.
    void note_change();
    void detach_listeners();
    ElementStyle& style();

    String tag;
    bool text_node; // the tag is "#text"; layout asks for every node, again and again
    String id;
    String text;
    Element* parent = nullptr;
    ElementDocument* owner_document = nullptr;
    std::vector<ElementPtr> children;
    ElementPtr vertical_scrollbar;
    std::vector<std::pair<String, String>> attributes;
    std::vector<String> classes;
    std::uint8_t pseudo_classes = 0;
    std::vector<ListenerEntry> listeners;
    std::unique_ptr<ElementStyle> style_state;
    // Made on the first dispatch through this element; false once it is destroyed, so that a dispatch whose
    // listeners removed part of its path stops instead of touching freed elements.
    std::shared_ptr<bool> alive;
    ComputedValues computed;
    LayoutBox layout_box;
    // What the element draws, compiled on its first Context::Render.
    std::unique_ptr<ElementGeometry> geometry;
};

} // namespace Rml
