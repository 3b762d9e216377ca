// One object of the window's accessibility tree as the ATK objects read it: its role, the document element it
// stands for, its texts, value and states, and its place in the tree. The bridge
// (ui/accessibility/accessibility_bridge.cpp) owns the nodes and keeps them in step with the document; the
// ATK objects (ui/accessibility/atk_accessibles.cpp) answer the accessibility bus from them. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _AtkObject AtkObject;

namespace Rml {
class Element;
}

namespace quorvel_ui {

enum class AccessibleRole : std::uint8_t {
    Application,
    Frame,
    PushButton,
    Label,
    Heading,
    ProgressBar,
    List,
    ListItem,
    Entry,
};

// The states a node can be in, as bits of AccessibleNode::states.
enum AccessibleState : std::uint32_t {
    state_enabled = 1u << 0,
    state_focusable = 1u << 1,
    state_focused = 1u << 2,
    state_showing = 1u << 3,
    state_indeterminate = 1u << 4,
    state_active = 1u << 5,
    state_editable = 1u << 6,
};

struct AccessibleNode;

// A screen rectangle in pixels.
struct ScreenBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// What the ATK objects ask of the bridge that owns their nodes. The requests that change the document are
// carried out after the bus has been served, outside the engine's own processing.
class AccessibleOwner {
public:
    virtual ScreenBox screen_box(const AccessibleNode& node) const = 0;
    virtual void request_click(const AccessibleNode& node) = 0;
    virtual void request_focus(const AccessibleNode& node) = 0;
    virtual void request_text(const AccessibleNode& node, std::string text) = 0;

protected:
    ~AccessibleOwner() = default;
};

struct AccessibleNode {
    AccessibleRole role = AccessibleRole::Label;
    // Null for the application and the frame.
    Rml::Element* element = nullptr;
    AccessibleOwner* owner = nullptr;
    // The ATK object answering for this node; it holds a pointer back, cleared when the node goes.
    AtkObject* accessible = nullptr;
    AccessibleNode* parent = nullptr;
    std::vector<AccessibleNode*> children;
    // A label's, heading's or field's text (UTF-8); a button's name is `name`.
    std::string name;
    std::string text;
    // A progress bar's percentage.
    double value = 0;
    std::uint32_t states = 0;
    // Changes of the text are announced as they happen (a status line).
    bool live = false;
};

} // namespace quorvel_ui
