// Documents of a context (loading from RML with the head's title and linked style sheets), the update that
// runs animations, styles and layout, and the input entry points (hover chain, :active, focus, clicks,
// wheel scrolling, keyboard, pasting); text fields edit themselves (ElementFormControlInput.h). Pairs with
// Context.h.
#include "rml/core/Context.h"

#include "rml/core/Core.h"
#include "rml/core/ElementDocument.h"
#include "rml/core/ElementFactory.h"
#include "rml/core/ElementFormControlInput.h"
#include "rml/core/FileInterface.h"
#include "rml/core/GlyphAtlas.h"
#include "rml/core/LayoutEngine.h"
#include "rml/core/MarkupParser.h"
#include "rml/core/StyleEngine.h"
#include "rml/core/SystemInterface.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Rml {
namespace {

// Looks at the given nodes only, not at their children, and takes the first match when a tag
// occurs twice. The result points into the vector, so it lasts only as long as that vector stays
// unchanged.
const MarkupNode* find_child(const std::vector<MarkupNode>& nodes, const String& tag) {
    for (const MarkupNode& node : nodes)
        if (node.tag == tag)
            return &node;
    return nullptr;
}

// A missing attribute and an empty one look the same to the caller: both give an empty string.
String attribute(const MarkupNode& node, const String& name) {
    for (const auto& [key, value] : node.attributes)
        if (key == name)
            return value;
    return String();
}

// Joins the direct text children and skips text nested in other elements: the children "A", an
// element holding "B", and "C" give "AC".
String node_text(const MarkupNode& node) {
    String text;
    for (const MarkupNode& child : node.children)
        if (child.tag == "#text")
            text += child.text;
    return text;
}

// An element counts as within itself. A null element or a null ancestor gives false, so callers
// can pass `hover`, `focus` or `active` without testing them first.
bool is_within(const Element* element, const Element* ancestor) {
    for (; element; element = element->GetParentNode())
        if (element == ancestor)
            return true;
    return false;
}

// The left and top edges belong to the box, the right and bottom ones do not: at x 10 with width
// 20 it covers 10 up to, but not including, 30. Two boxes that touch thus never both claim a
// point.
bool contains_point(const LayoutBox& box, Vector2f point) {
    return box.visible && point.x >= box.position.x && point.y >= box.position.y &&
           point.x < box.position.x + box.size.x && point.y < box.position.y + box.size.y;
}

bool clipped_out(const LayoutBox& box, Vector2f point) {
    return box.clipped && !(point.x >= box.clip_position.x && point.y >= box.clip_position.y &&
                            point.x < box.clip_position.x + box.clip_size.x &&
                            point.y < box.clip_position.y + box.clip_size.y);
}

// The last element in drawing order under the point: later siblings and descendants draw over earlier
// ones, and a higher z-index draws over a lower one among siblings.
Element* hit_test(Element& element, Vector2f point) {
    const LayoutBox& box = element.GetLayoutBox();
    // A text node never answers for itself, so a point over text ends up at the element around it.
    // Leaving here also rules out the whole subtree, not just this element.
    if (element.IsTextNode() || !box.visible || clipped_out(box, point))
        return nullptr;
    std::vector<Element*> order;
    for (int i = 0; i < element.GetNumChildren(); ++i)
        order.push_back(element.GetChild(i));
    // The sort has to be stable, since siblings with equal z-index must keep their tree order.
    // Children A, B and C with z-index 0, 1 and 0 become A, C, B, and the reversed walk below then
    // tries B, C, A.
    std::stable_sort(order.begin(), order.end(), [](const Element* a, const Element* b) {
        return a->GetComputedValues().z_index < b->GetComputedValues().z_index;
    });
    // Added after the sort, so the scrollbar is tried before every child whatever their z-index.
    if (Element* scrollbar = element.GetVerticalScrollbar())
        order.push_back(scrollbar);
    for (auto child = order.rbegin(); child != order.rend(); ++child)
        if (Element* found = hit_test(**child, point))
            return found;
    // The element's own box comes last, and the children were tried without asking whether it
    // holds the point, so a child that sticks out of its parent can still be hit.
    return contains_point(box, point) ? &element : nullptr;
}

// A `disabled` attribute on the element or an ancestor: neither it nor its content takes focus or clicks.
bool is_disabled(const Element& element) {
    // Only the presence of the attribute counts, not its value. The walk starts at the element
    // itself and goes up to the root.
    for (const Element* e = &element; e; e = e->GetParentNode())
        if (e->HasAttribute("disabled"))
            return true;
    return false;
}

// Depends on computed style and on the last layout, so the answer can change after an update even
// if no attribute did.
bool is_focusable(const Element& element) {
    return element.GetComputedValues().tab_index == TabIndex::Auto && element.GetLayoutBox().visible &&
           !is_disabled(element);
}

// Adds an element before its descendants and siblings in tree order, which makes the order of
// `out` the Tab order. The search goes on below elements that cannot take the focus themselves.
void collect_focusable(Element& element, std::vector<Element*>& out) {
    if (is_focusable(element))
        out.push_back(&element);
    for (int i = 0; i < element.GetNumChildren(); ++i)
        collect_focusable(*element.GetChild(i), out);
}

// Gives null for a null element too, because dynamic_cast passes null through; callers hand in
// `focus` unchecked.
ElementFormControlInput* text_field(Element* element) {
    auto* input = dynamic_cast<ElementFormControlInput*>(element);
    return input && input->GetType() == "text" && !input->IsDisabled() ? input : nullptr;
}

} // namespace

Context::Context(const String& context_name, Vector2i context_dimensions, RenderInterface* context_render)
    : name(context_name), dimensions(context_dimensions), render_interface(context_render) {}

Context::~Context() {
    // The raw pointers refer to elements the documents own, so they are dropped first and nothing
    // that runs during the destruction can find them.
    hover = focus = active = nullptr;
    documents.clear();
}

void Context::SetDimensions(Vector2i new_dimensions) {
    if (new_dimensions == dimensions)
        return;
    dimensions = new_dimensions;
    layout_needed = true;
}

void Context::SetDensityIndependentPixelRatio(float ratio) {
    // Written as a negation so that NaN is turned away along with zero and negative ratios; `ratio
    // <= 0` would let it pass.
    if (ratio == dp_ratio || !(ratio > 0))
        return;
    dp_ratio = ratio;
    // Computed lengths already have the ratio multiplied in, so every element's values must be
    // worked out again, not just the layout.
    for (const auto& document : documents)
        StyleEngine::mark_subtree_values_dirty(*document);
    layout_needed = true;
}

ElementDocument* Context::LoadDocument(const String& document_path) {
    FileInterface* files = GetFileInterface();
    String rml;
    if (!files || !files->LoadFile(document_path, rml))
        return nullptr;
    return LoadDocumentFromMemory(rml, document_path);
}

ElementDocument* Context::LoadDocumentFromMemory(const String& rml, const String& source_url) {
    const std::vector<MarkupNode> nodes = parse_markup(rml);
    const MarkupNode* root = find_child(nodes, "rml");
    // Without an rml element the top-level nodes stand in for its children. This and the pointers
    // below refer into `nodes`, which must stay alive and unchanged until the elements are built.
    const std::vector<MarkupNode>& top = root ? root->children : nodes;
    const MarkupNode* head = find_child(top, "head");
    const MarkupNode* body = find_child(top, "body");

    auto document = std::make_unique<ElementDocument>(this);
    document->source_url = source_url;
    String rcss;
    if (head) {
        // Sheets are joined in the order of their links and handed over as one text. Links whose
        // type is anything but text/rcss, or missing, are passed over.
        for (const MarkupNode& node : head->children) {
            if (node.tag == "title") {
                document->title = node_text(node);
            } else if (node.tag == "link" && attribute(node, "type") == "text/rcss") {
                String path;
                if (SystemInterface* system = GetSystemInterface())
                    system->JoinPath(path, source_url, attribute(node, "href"));
                String sheet;
                // A sheet that cannot be read leaves the document unstyled by it, as a browser would.
                if (FileInterface* files = GetFileInterface(); files && files->LoadFile(path, sheet))
                    rcss += sheet + "\n";
            }
        }
    }
    document->SetStyleSheet(rcss);
    if (body) {
        for (const auto& [key, value] : body->attributes)
            document->SetAttribute(key, value);
        build_elements(*document, body->children);
    } else {
        // Markup without a body is read as the body's content.
        std::vector<MarkupNode> content;
        // `head` points into this same vector, so comparing addresses leaves out exactly that
        // node. When there is no head, every node is kept.
        for (const MarkupNode& node : top)
            if (&node != head)
                content.push_back(node);
        build_elements(*document, content);
    }
    // The context owns the document from here on. The vector holds pointers, so the returned
    // address stays valid when more documents are added, until this one is unloaded.
    documents.push_back(std::move(document));
    layout_needed = true;
    return documents.back().get();
}

ElementDocument* Context::CreateDocument(const String& tag) {
    documents.push_back(std::make_unique<ElementDocument>(this, tag));
    layout_needed = true;
    return documents.back().get();
}

void Context::UnloadDocument(ElementDocument* document) {
    const auto found = std::find_if(documents.begin(), documents.end(),
                                    [document](const auto& owned) { return owned.get() == document; });
    if (found == documents.end())
        return;
    // Has to come before the erase: it walks parent links from `hover`, `focus` and `active`,
    // which would dangle once the document is destroyed.
    on_element_removed(document);
    documents.erase(found);
}

ElementDocument* Context::GetDocument(int index) const {
    return index >= 0 && index < GetNumDocuments() ? documents[static_cast<std::size_t>(index)].get()
                                                   : nullptr;
}

// When several documents share an id, the one added first is returned.
ElementDocument* Context::GetDocument(const String& id) const {
    for (const auto& document : documents)
        if (document->GetId() == id)
            return document.get();
    return nullptr;
}

bool Context::Update() {
    SystemInterface* system = GetSystemInterface();
    const double now = system ? system->GetElapsedTime() : 0;
    update_time = now;
    animating = false;
    // Starts from requests made since the last update, such as a new size or a scroll; a style
    // change in any document can then add to it. One document needing layout lays out all the
    // visible ones.
    bool layout = layout_needed;
    for (const auto& document : documents) {
        // Hidden documents get their styles updated as well; only layout skips them.
        const StyleResult result = StyleEngine::update(*document, now, dp_ratio);
        animating = animating || result.animating;
        layout = layout || result.layout_changed;
    }
    // Only a change that moves or resizes something costs a layout; a new colour does not.
    if (layout) {
        for (const auto& document : documents)
            if (document->IsVisible())
                LayoutDocument(*document,
                               {static_cast<float>(dimensions.x), static_cast<float>(dimensions.y)});
        ++layouts;
    }
    layout_needed = false;
    // What lies under a pointer that stood still may have moved, and the hovered element's style changed.
    if (layout && mouse_inside)
        set_hover(
            GetElementAtPoint({static_cast<float>(mouse_position.x), static_cast<float>(mouse_position.y)}));
    // Needed even though set_hover does the same, because set_hover returns early when the hovered
    // element is unchanged, while its `cursor` value may have changed with its style.
    update_cursor();
    return true;
}

// In seconds: 0 asks for an update at once, infinity means nothing is pending. With a text field
// focused and all else at rest, the next caret blink sets the delay.
double Context::GetNextUpdateDelay() const {
    if (animating || layout_needed)
        return 0;
    // Catches changes made after the last update, including those Update makes itself when it
    // moves the hover after the styles are done.
    for (const auto& document : documents)
        if (StyleEngine::is_dirty(*document))
            return 0;
    if (const ElementFormControlInput* field = text_field(focus))
        return field->GetCaretBlinkDelay(update_time);
    return std::numeric_limits<double>::infinity();
}

Element* Context::GetElementAtPoint(Vector2f point) const {
    // Documents later in the list lie over earlier ones, so the search runs backwards and the
    // first hit wins.
    for (auto document = documents.rbegin(); document != documents.rend(); ++document)
        if ((*document)->IsVisible())
            if (Element* found = hit_test(**document, point))
                return found;
    return nullptr;
}

void Context::set_hover(Element* element) {
    if (element == hover)
        return;
    // Only the part of the chain that changes is touched, so moving within a button restyles nothing.
    std::vector<Element*> old_chain, new_chain;
    // Both chains run from the element up to its root. Moving from button A to its sibling B under
    // P gives A, P and B, P: A loses :hover, B gains it, and P keeps it throughout.
    for (Element* e = hover; e; e = e->GetParentNode())
        old_chain.push_back(e);
    for (Element* e = element; e; e = e->GetParentNode())
        new_chain.push_back(e);
    for (Element* e : old_chain)
        if (std::find(new_chain.begin(), new_chain.end(), e) == new_chain.end())
            e->SetPseudoClass(PseudoClass::Hover, false);
    for (Element* e : new_chain)
        e->SetPseudoClass(PseudoClass::Hover, true);
    hover = element;
    update_cursor();
}

void Context::update_cursor() {
    const String next = hover ? hover->GetComputedValues().cursor : String();
    // The system interface is called only when the name differs from the one last set, so this can
    // run on every update.
    if (next == cursor)
        return;
    cursor = next;
    if (SystemInterface* system = GetSystemInterface())
        system->SetMouseCursor(cursor);
}

// Returns whether the element holds the focus as asked. Null clears the focus; an element that
// cannot take it is refused and the current focus stays.
bool Context::set_focus(Element* element) {
    if (element && !is_focusable(*element))
        return false;
    if (element == focus)
        return true;
    Element* previous = focus;
    // Switched before "blur" is sent, so a listener already sees the new focus, and the check
    // after the dispatch can tell whether the listener changed it.
    focus = element;
    if (previous) {
        previous->SetPseudoClass(PseudoClass::Focus, false);
        if (text_field(previous)) {
            if (SystemInterface* system = GetSystemInterface())
                system->DeactivateKeyboard();
            // Without the focus a field shows the start of its value again.
            layout_needed = true;
        }
        previous->DispatchEvent("blur");
    }
    // A blur listener may have removed the element or moved the focus elsewhere.
    if (!element || focus != element)
        return focus == element;
    element->SetPseudoClass(PseudoClass::Focus, true);
    if (auto* field = text_field(element)) {
        // Puts the caret behind the last character. On a mouse press, ProcessMouseButtonDown then
        // moves it to the pointer.
        field->SetCaretOffset(field->GetValue().size());
        if (SystemInterface* system = GetSystemInterface()) {
            // The keyboard is told where the text starts and how tall a line is; the font's
            // metrics are needed because `line-height: normal` takes its height from them.
            const ComputedValues& values = element->GetComputedValues();
            FontEngine& fonts = GetFontEngine();
            const FontMetrics& metrics = fonts.GetMetrics(
                fonts.GetFontFaceHandle(values.font_family, values.font_weight, values.font_size));
            system->ActivateKeyboard(
                element->GetLayoutBox().content_position(),
                values.line_height.resolve(values.font_size, metrics.normal_line_height()));
        }
    }
    element->DispatchEvent("focus");
    return true;
}

// To be called while the element is still attached and alive, since it tests membership through
// parent links. It clears whatever points into the subtree and sends no "blur".
void Context::on_element_removed(Element* element) {
    // The hover moves to the parent, which already had :hover as part of the chain, so only the
    // part going away loses it.
    if (is_within(hover, element))
        set_hover(element->GetParentNode());
    if (is_within(focus, element)) {
        focus->SetPseudoClass(PseudoClass::Focus, false);
        if (text_field(focus))
            if (SystemInterface* system = GetSystemInterface())
                system->DeactivateKeyboard();
        focus = nullptr;
    }
    if (is_within(slider_drag.scroller, element))
        slider_drag = {};
    if (is_within(active, element)) {
        // The walk goes beyond the removed element to the root, because the ancestors that stay
        // were marked :active by the same press.
        for (Element* e = active; e; e = e->GetParentNode())
            e->SetPseudoClass(PseudoClass::Active, false);
        active = nullptr;
    }
}

// As with the other input functions, true means the input is left to the application; here that is
// when no element lies under the pointer.
bool Context::ProcessMouseMove(int x, int y, int) {
    mouse_position = {x, y};
    mouse_inside = true;
    if (scrolling::drag_slider(slider_drag, static_cast<float>(y)))
        layout_needed = true;
    Element* target = GetElementAtPoint({static_cast<float>(x), static_cast<float>(y)});
    set_hover(target);
    if (target)
        target->DispatchEvent("mousemove", {{"mouse_x", std::to_string(x)}, {"mouse_y", std::to_string(y)}});
    // Compared with null only, never followed: a "mousemove" listener may have removed the element
    // by now.
    return target == nullptr;
}

bool Context::ProcessMouseLeave() {
    // Stops Update from looking up the old position again and restoring a hover after the pointer
    // has gone.
    mouse_inside = false;
    set_hover(nullptr);
    return true;
}

// Listeners run inside these dispatches may remove elements; `hover` and `active` are kept valid by
// on_element_removed, so they are read again after every dispatch rather than held in locals.
bool Context::ProcessMouseButtonDown(int button_index, int) {
    // Noted before any listener runs, so the return value describes what the press landed on even
    // if that element is then removed.
    const bool over_document = hover != nullptr;
    if (button_index == 0) {
        // The focus goes to the nearest focusable element at or above the pointer. If there is
        // none, set_focus gets null and the press clears the focus.
        Element* focusable = hover;
        while (focusable && !is_focusable(*focusable))
            focusable = focusable->GetParentNode();
        set_focus(focusable);
        // A press inside the focused text field puts the caret there.
        if (auto* field = text_field(focus); field && is_within(hover, field))
            field->SetCaretFromPoint(static_cast<float>(mouse_position.x));
        // As in a browser, a disabled control and its content are never :active; what holds them still is.
        active = hover;
        for (Element* e = active; e; e = e->GetParentNode())
            if (!is_disabled(*e))
                e->SetPseudoClass(PseudoClass::Active, true);
    }
    if (hover)
        hover->DispatchEvent("mousedown", {{"button", std::to_string(button_index)}});
    if (button_index == 0 && hover) {
        const float y = static_cast<float>(mouse_position.y);
        // Done after "mousedown" has been sent, so a listener that removes the hovered element
        // also decides what is left to grab.
        slider_drag = scrolling::grab_slider(*hover, y);
        if (scrolling::page_track(*hover, y))
            layout_needed = true;
    }
    return !over_document;
}

bool Context::ProcessMouseButtonUp(int button_index, int) {
    const bool over_document = hover != nullptr;
    if (hover)
        hover->DispatchEvent("mouseup", {{"button", std::to_string(button_index)}});
    if (button_index == 0) {
        // Read after "mouseup", so an element removed by a listener is already null here. It is
        // kept in a local because `active` and :active are cleared before the click's listeners
        // run.
        Element* pressed = active;
        slider_drag = {};
        for (Element* e = active; e; e = e->GetParentNode())
            e->SetPseudoClass(PseudoClass::Active, false);
        active = nullptr;
        // A click needs the release over the element that took the press (or inside it).
        if (hover && pressed && is_within(hover, pressed) && !is_disabled(*pressed))
            pressed->Click();
    }
    return !over_document;
}

// Like a browser, the wheel moves the nearest box that can still move that way, so a list at its end passes
// the wheel on to the page around it.
bool Context::ProcessMouseWheel(Vector2f wheel_delta, int) {
    if (!hover)
        return true;
    const bool propagated =
        hover->DispatchEvent("mousescroll", {{"wheel_delta_x", std::to_string(wheel_delta.x)},
                                             {"wheel_delta_y", std::to_string(wheel_delta.y)}});
    Element* scroller = propagated ? scrolling::scrollable_ancestor(hover, wheel_delta.y) : nullptr;
    if (!scroller)
        return true;
    // Rounded so that a fractional wheel delta or pixel ratio still moves the content by whole
    // pixels.
    const float step = std::round(wheel_delta.y * scrolling::wheel_step * dp_ratio);
    if (scrolling::scroll_to(*scroller, scroller->GetLayoutBox().scroll_top + step))
        layout_needed = true;
    return false;
}

bool Context::ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state, bool repeat) {
    if (key_identifier == Input::KI_TAB) {
        // The list is built anew on each Tab, over all visible documents in order, so it reflects
        // the current styles and layout, and Tab passes from one document into the next.
        std::vector<Element*> focusable;
        for (const auto& document : documents)
            if (document->IsVisible())
                collect_focusable(*document, focusable);
        if (focusable.empty())
            return true;
        const auto current = std::find(focusable.begin(), focusable.end(), focus);
        const bool backwards = (key_modifier_state & Input::KM_SHIFT) != 0;
        std::size_t index = 0;
        // With no focus yet, or a focus no longer in the list, Tab starts at the first element and
        // Shift+Tab at the last.
        if (current == focusable.end())
            index = backwards ? focusable.size() - 1 : 0;
        else if (backwards)
            index = (static_cast<std::size_t>(current - focusable.begin()) + focusable.size() - 1) %
                    focusable.size();
        else
            index = (static_cast<std::size_t>(current - focusable.begin()) + 1) % focusable.size();
        set_focus(focusable[index]);
        return false;
    }
    if (!focus)
        return true;
    if (auto* field = text_field(focus)) {
        // Ctrl+V and Shift+Insert both paste. This is tested before the field sees the key, as the
        // clipboard is fetched here and goes in the same way as typed text.
        const bool paste = (key_identifier == Input::KI_V && (key_modifier_state & Input::KM_CTRL)) ||
                           (key_identifier == Input::KI_INSERT && (key_modifier_state & Input::KM_SHIFT));
        if (paste) {
            String clipboard;
            if (SystemInterface* system = GetSystemInterface())
                system->GetClipboardText(clipboard);
            field->InsertText(clipboard);
            return false;
        }
        // Keys the field has no use for (Return, Escape...) are left to the application.
        return !field->ProcessEditKey(key_identifier);
    }
    const bool presses = key_identifier == Input::KI_RETURN || key_identifier == Input::KI_NUMPADENTER ||
                         key_identifier == Input::KI_SPACE;
    // Enabled text fields have returned above, so this reaches the other input controls.
    if (presses && dynamic_cast<ElementFormControlInput*>(focus) && !is_disabled(*focus)) {
        // A held key acts once, on its press: its repetitions would press the button again and again.
        if (!repeat)
            focus->Click();
        // Repeats count as handled too, so the application does not receive a held key whose first
        // press went to the control.
        return false;
    }
    return true;
}

bool Context::ProcessTextInput(const String& text) {
    auto* field = text_field(focus);
    // Text is taken only by a focused, enabled text field; otherwise, or when it is empty, it is
    // left to the application.
    if (!field || text.empty())
        return true;
    field->InsertText(text);
    return false;
}

} // namespace Rml
