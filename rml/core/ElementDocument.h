// The root of one document: RmlUi's document element is the `body` itself. It owns the document's style
// sheet, knows its title and source path, and creates elements of the right kind for a tag.
// Pairs with Element.h and Context.h (which loads, updates and unloads documents).
#pragma once

#include "rml/core/Element.h"

#include <memory>

namespace Rml {

class StyleSheet;
class FontEngine;
namespace layout {
class RetainedLayout;
}

enum class ModalFlag { None, Modal, Keep };
enum class FocusFlag { None, Document, Keep, Auto };
enum class ScrollFlag { None, Auto };

class ElementDocument : public Element {
public:
    explicit ElementDocument(Context* context, const String& tag = "body");
    ~ElementDocument() override;

    Context* GetContext() const { return context; }

    const String& GetTitle() const { return title; }
    void SetTitle(const String& new_title) { title = new_title; }
    // The path the document was loaded from; img sources and style sheet links resolve against it.
    const String& GetSourceURL() const { return source_url; }

    void Show(ModalFlag modal_flag = ModalFlag::None, FocusFlag focus_flag = FocusFlag::Auto,
              ScrollFlag scroll_flag = ScrollFlag::Auto);
    void Hide();
    bool IsVisible() const { return visible; }

    // Elements of the right class for their tag (`input` and `img` get their own), owned by the caller
    // until appended.
    ElementPtr CreateElement(const String& tag);
    ElementPtr CreateTextNode(const String& node_text);

    // Replaces the document's style sheet with one parsed from RCSS text; every element is restyled.
    void SetStyleSheet(const String& rcss);
    const StyleSheet& GetStyleSheet() const { return *style_sheet; }

    // How many changes the document has had: elements added or removed, text, attributes, classes,
    // pseudo-classes (the focus among them) and inline style set, its style sheet replaced, the document
    // shown or hidden. What a reader took from the document is still what it says while the count stays,
    // apart from what layout places (Context::GetLayoutCount).
    std::uint64_t GetChangeCount() const { return changes; }

private:
    friend class Context;
    friend class Element;
    friend void LayoutDocument(ElementDocument& document, Vector2f viewport, FontEngine& fonts);

    Context* context;
    String title;
    String source_url;
    bool visible = false;
    std::uint64_t changes = 0;
    std::unique_ptr<StyleSheet> style_sheet;
    // What the last flow layout left, so that a change that only moves positioned boxes needs no new one.
    std::unique_ptr<layout::RetainedLayout> retained_layout;
};

} // namespace Rml
