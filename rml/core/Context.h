// A context: a surface of given pixel dimensions and dp ratio holding documents. Update runs animations by
// the system interface's clock, the style pass and layout; the Process* entry points take platform input.
// Pairs with Core.h (which creates contexts) and ElementDocument.h.
#pragma once

#include "rml/core/ElementScroll.h"
#include "rml/core/Input.h"
#include "rml/core/Types.h"

#include <memory>
#include <vector>

namespace Rml {

class Element;
class ElementDocument;
class ElementGeometry;
class GlyphAtlas;
class RenderInterface;

class Context {
public:
    // Use Rml::CreateContext; `render_interface` null means the one installed with SetRenderInterface.
    Context(const String& name, Vector2i dimensions, RenderInterface* render_interface);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const String& GetName() const { return name; }
    void SetDimensions(Vector2i new_dimensions);
    Vector2i GetDimensions() const { return dimensions; }
    // dp lengths are multiplied by this ratio; changing it restyles every document.
    void SetDensityIndependentPixelRatio(float ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio; }

    // Reads the document through the file interface; null when it cannot be read.
    ElementDocument* LoadDocument(const String& document_path);
    ElementDocument* LoadDocumentFromMemory(const String& rml, const String& source_url = "[from memory]");
    // An empty document whose root has the given tag, for documents built through the element API.
    ElementDocument* CreateDocument(const String& tag = "body");
    void UnloadDocument(ElementDocument* document);
    int GetNumDocuments() const { return static_cast<int>(documents.size()); }
    ElementDocument* GetDocument(int index) const;
    ElementDocument* GetDocument(const String& id) const;

    // Advances animations to the system interface's clock, restyles what changed and lays out the shown
    // documents.
    bool Update();
    // How many times Update has laid the documents out; what a reader took from the boxes still holds while
    // the count stays.
    std::uint64_t GetLayoutCount() const { return layouts; }
    // Seconds until the next Update is needed: 0 while something animates or a change waits for its style
    // pass; while a text field has the focus, at most the time until its caret next blinks; otherwise
    // std::numeric_limits<double>::infinity() ("never": nothing will change until input or an API call).
    double GetNextUpdateDelay() const;

    // Draws the shown documents as the last Update laid them out, through the render interface: between the
    // renderer's begin and end of a frame; the focused text field's caret as it blinks at that Update.
    // Geometry is compiled once per element and rebuilt only when its style or layout changes.
    void Render();

    RenderInterface* GetRenderInterface() const { return render_interface; }

    // Input. Coordinates are in context pixels. Each returns true when the event was not consumed by the
    // documents (i.e. the application may handle it).
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    bool ProcessMouseWheel(Vector2f wheel_delta, int key_modifier_state);
    bool ProcessMouseLeave();
    // `repeat`: the key is held and this is the keyboard's automatic repetition of it. A repetition moves the
    // focus (Tab) and edits a text field as the press does, but never presses a button.
    bool ProcessKeyDown(Input::KeyIdentifier key_identifier, int key_modifier_state, bool repeat = false);
    bool ProcessTextInput(const String& text);

    Element* GetHoverElement() const { return hover; }
    Element* GetFocusElement() const { return focus; }
    // The topmost laid-out element under a point, or null.
    Element* GetElementAtPoint(Vector2f point) const;

private:
    friend class Element;
    friend class ElementDocument;
    friend class ElementFormControlInput;

    // Keeps hover, focus and active pointers valid when a subtree leaves its document.
    void on_element_removed(Element* element);
    bool set_focus(Element* element);
    void set_hover(Element* element);
    // Tells the system interface the hovered element's `cursor` when it differs from the last one told.
    void update_cursor();

    String name;
    Vector2i dimensions;
    float dp_ratio = 1;
    RenderInterface* render_interface;
    // Declared before the documents, so that it outlives the geometry that refers to its pages.
    std::unique_ptr<GlyphAtlas> glyph_atlas;
    std::vector<std::unique_ptr<ElementDocument>> documents;
    Element* hover = nullptr;
    Element* focus = nullptr;
    Element* active = nullptr;
    Vector2i mouse_position;
    bool mouse_inside = false; // between a mouse move and a mouse leave
    String cursor;
    scrolling::SliderDrag slider_drag;
    double update_time = 0; // the system interface's clock at the last Update
    bool animating = false;
    bool layout_needed = true;
    // How many layouts Update has run; drawing keeps what it measured of the boxes for one of them.
    std::uint64_t layouts = 0;
    // The element's drawing record, made on first use; for the drawing's helpers in ContextRender.cpp.
    static ElementGeometry& drawing_record(Element& element, RenderInterface& render);
    friend struct DrawingRecords;
};

} // namespace Rml
