// The GObject types of the accessibility tree and their ATK interfaces, answering from the nodes the bridge
// keeps; pairs with atk_accessibles.h. Every answer is read from the node as the last mirroring left it, on
// the main thread, while the bridge serves the bus.
#include "ui/accessibility/atk_accessibles.h"

#include <atk/atk.h>

#include <algorithm>
#include <string>

namespace quorvel_ui {
namespace {

// Answers ATK's calls for the accessibility tree through GObject types derived from AtkObject,
// each instance holding the address of one AccessibleNode. make_accessible picks the type for a
// role through kind_of and stores that address; the callbacks then fetch the node with node_of and
// read it afresh on each call, keeping no copy between calls. Clicks, focus moves and edits go the
// other way, as requests to the node's owner. detach_accessible clears the address, which is why
// callbacks that read the node test it for null and fall back to an empty answer.
struct QuorvelAccessible {
    AtkObject parent;
    AccessibleNode* node;
};
struct QuorvelAccessibleClass {
    AtkObjectClass parent_class;
};

// The cast serves AtkObject, AtkComponent, AtkText and the other interface pointers alike, since
// GObject interfaces share the instance's address. It relies on each kind's struct beginning with
// QuorvelAccessible, so that `node` sits at the same offset in all of them. The result is null
// once the object is detached.
AccessibleNode* node_of(gpointer object) {
    return reinterpret_cast<QuorvelAccessible*>(object)->node;
}

// Character offsets into UTF-8 text, as ATK counts them.
gint character_count(const std::string& text) {
    return static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

// Copies the characters from start up to, not including, end; the caller frees the result with
// g_free. A negative end means the end of the text. The offsets are turned into byte positions
// first: in "Größe", 1 to 3 covers bytes 1 to 4 and gives "rö".
gchar* characters(const std::string& text, gint start, gint end) {
    const gint count = character_count(text);
    if (end < 0 || end > count)
        end = count;
    // The end is already within 0 and count here, which std::clamp needs of its upper bound. A
    // start past the end gives an empty string.
    start = std::clamp(start, 0, end);
    const gchar* from = g_utf8_offset_to_pointer(text.c_str(), start);
    const gchar* to = g_utf8_offset_to_pointer(text.c_str(), end);
    return g_strndup(from, static_cast<gsize>(to - from));
}

// --- AtkObject

gint get_n_children(AtkObject* object) {
    const AccessibleNode* node = node_of(object);
    return node ? static_cast<gint>(node->children.size()) : 0;
}

// The caller receives a reference of its own. Each node in `children` must already have its
// `accessible` set, since it is used here without a test.
AtkObject* ref_child(AtkObject* object, gint index) {
    const AccessibleNode* node = node_of(object);
    if (!node || index < 0 || static_cast<std::size_t>(index) >= node->children.size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(node->children[static_cast<std::size_t>(index)]->accessible));
}

gint get_index_in_parent(AtkObject* object) {
    const AccessibleNode* node = node_of(object);
    // A frame without a parent node still reports index 0, as the first child of the application;
    // other nodes without a parent, and detached ones, report -1.
    if (!node || !node->parent)
        return node && node->role == AccessibleRole::Frame ? 0 : -1;
    const auto& siblings = node->parent->children;
    const auto found = std::find(siblings.begin(), siblings.end(), node);
    return found == siblings.end() ? -1 : static_cast<gint>(found - siblings.begin());
}

AtkStateSet* ref_state_set(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    const AccessibleNode* node = node_of(object);
    // A client may hold its reference long after the node is gone; DEFUNCT as the sole state tells
    // it so.
    if (!node) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    // One bit can stand for two ATK states. A button with enabled, focusable and showing has 1 + 2
    // + 8 = 11 and yields ENABLED, SENSITIVE, FOCUSABLE, VISIBLE and SHOWING.
    const std::uint32_t bits = node->states;
    const auto add_if = [states, bits](std::uint32_t bit, AtkStateType state) {
        if (bits & bit)
            atk_state_set_add_state(states, state);
    };
    add_if(state_enabled, ATK_STATE_ENABLED);
    add_if(state_enabled, ATK_STATE_SENSITIVE);
    add_if(state_focusable, ATK_STATE_FOCUSABLE);
    add_if(state_focused, ATK_STATE_FOCUSED);
    add_if(state_showing, ATK_STATE_VISIBLE);
    add_if(state_showing, ATK_STATE_SHOWING);
    add_if(state_indeterminate, ATK_STATE_INDETERMINATE);
    add_if(state_active, ATK_STATE_ACTIVE);
    add_if(state_editable, ATK_STATE_EDITABLE);
    // The states from here on follow from the role alone and have no bit in the node.
    if (node->role == AccessibleRole::Entry)
        atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
    if (node->role == AccessibleRole::Frame)
        atk_state_set_add_state(states, ATK_STATE_RESIZABLE);
    if (node->role == AccessibleRole::Label || node->role == AccessibleRole::Heading)
        atk_state_set_add_state(states, ATK_STATE_MULTI_LINE);
    return states;
}

// Name and value are duplicated and the entry comes from g_malloc, because ATK frees a whole
// attribute set with g_free. Prepending returns a new list head, so the caller has to keep the
// result.
AtkAttributeSet* attribute(AtkAttributeSet* set, const char* name, const char* value) {
    auto* added = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    added->name = g_strdup(name);
    added->value = g_strdup(value);
    return g_slist_prepend(set, added);
}

AtkAttributeSet* get_attributes(AtkObject* object) {
    const AccessibleNode* node = node_of(object);
    AtkAttributeSet* set = attribute(nullptr, "toolkit", "Quorvel");
    if (node && node->live) {
        set = attribute(set, "live", "polite");
        set = attribute(set, "container-live", "polite");
    }
    if (node && node->role == AccessibleRole::Heading)
        set = attribute(set, "level", "1");
    return set;
}

// --- AtkComponent

void get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    // A detached object leaves the box at its defaults and reports zeros.
    const AccessibleNode* node = node_of(component);
    ScreenBox box;
    if (node && node->owner) {
        box = node->owner->screen_box(*node);
        // Window coordinates count from the frame, parent coordinates from the parent.
        const AccessibleNode* origin = nullptr;
        if (coords == ATK_XY_PARENT)
            origin = node->parent;
        else if (coords == ATK_XY_WINDOW)
            for (origin = node; origin && origin->role != AccessibleRole::Frame;)
                origin = origin->parent;
        // Only the position is shifted; the size is the same in all coordinate systems. With the
        // frame at (100, 50) and a button at (140, 90), window coordinates are (40, 40). Without
        // an origin, as for screen coordinates or a node with no parent, the screen position
        // stands.
        if (origin) {
            const ScreenBox from = node->owner->screen_box(*origin);
            box.x -= from.x;
            box.y -= from.y;
        }
    }
    // Callers may pass null for the parts they don't want.
    if (x)
        *x = box.x;
    if (y)
        *y = box.y;
    if (width)
        *width = box.width;
    if (height)
        *height = box.height;
}

// TRUE means that the request was handed to the owner, not that the focus has moved. The mirror
// gives state_focusable to enabled buttons and fields only, so a disabled one is refused here.
gboolean grab_focus(AtkComponent* component) {
    const AccessibleNode* node = node_of(component);
    if (!node || !node->owner || !(node->states & state_focusable))
        return FALSE;
    node->owner->request_focus(*node);
    return TRUE;
}

void component_init(AtkComponentIface* iface) {
    iface->get_extents = get_extents;
    iface->grab_focus = grab_focus;
}

// --- AtkAction

gint get_n_actions(AtkAction*) {
    return 1;
}

// The one action has index 0. As with grab_focus, TRUE only says that the click was passed on; a
// disabled or detached button answers FALSE.
gboolean do_action(AtkAction* action, gint index) {
    const AccessibleNode* node = node_of(action);
    if (index != 0 || !node || !node->owner || !(node->states & state_enabled))
        return FALSE;
    node->owner->request_click(*node);
    return TRUE;
}

const gchar* get_action_name(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}

// The action's name is not translated, so one function serves for both the plain and the localized
// name.
void action_init(AtkActionIface* iface) {
    iface->get_n_actions = get_n_actions;
    iface->do_action = do_action;
    iface->get_name = get_action_name;
    iface->get_localized_name = get_action_name;
}

// --- AtkText

gchar* get_text(AtkText* text, gint start, gint end) {
    const AccessibleNode* node = node_of(text);
    return node ? characters(node->text, start, end) : g_strdup("");
}

gint get_character_count(AtkText* text) {
    const AccessibleNode* node = node_of(text);
    return node ? character_count(node->text) : 0;
}

gunichar get_character_at_offset(AtkText* text, gint offset) {
    const AccessibleNode* node = node_of(text);
    // An offset equal to the count is refused too: it points behind the last character. The test
    // has to come first, because g_utf8_offset_to_pointer does not check the range itself.
    if (!node || offset < 0 || offset >= character_count(node->text))
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(node->text.c_str(), offset));
}

// The node carries no caret position, so a field reports the end of its text: 5 for "Ready".
// Labels and headings have no caret and report -1, as does a detached object.
gint get_caret_offset(AtkText* text) {
    const AccessibleNode* node = node_of(text);
    return node && node->role == AccessibleRole::Entry ? character_count(node->text) : -1;
}

// A single character, or else the whole text: the labels are short and read whole.
gchar* get_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                            gint* end) {
    const AccessibleNode* node = node_of(text);
    // The conditional makes a temporary string in both cases, and binding it to the reference
    // keeps it alive to the end of the function.
    const std::string& shown = node ? node->text : std::string();
    const gint count = character_count(shown);
    // In "Play", offset 2 gives 2 to 3 and "a"; offset 9 is clamped to 4 and gives an empty string
    // from 4 to 4. The range is written out before characters reads it back below.
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        *start = std::clamp(offset, 0, count);
        *end = std::min(*start + 1, count);
    } else {
        *start = 0;
        *end = count;
    }
    return characters(shown, *start, *end);
}

void text_init(AtkTextIface* iface) {
    iface->get_text = get_text;
    iface->get_character_count = get_character_count;
    iface->get_character_at_offset = get_character_at_offset;
    iface->get_caret_offset = get_caret_offset;
    iface->get_string_at_offset = get_string_at_offset;
}

// --- AtkEditableText

void change_text(AtkEditableText* text, std::string changed) {
    // The interface's edit functions return nothing, so an edit of a disabled or detached field is
    // dropped without an answer. node->text is not touched here; it changes with a later mirroring
    // of the document.
    const AccessibleNode* node = node_of(text);
    if (node && node->owner && (node->states & state_editable))
        node->owner->request_text(*node, std::move(changed));
}

// Null contents empty the field.
void set_text_contents(AtkEditableText* text, const gchar* contents) {
    change_text(text, contents ? contents : "");
}

// The owner takes whole texts only, so an insertion is put together from the part before the
// position, the new piece and the part after it.
void insert_text(AtkEditableText* text, const gchar* inserted, gint length, gint* position) {
    const AccessibleNode* node = node_of(text);
    if (!node || !inserted || !position)
        return;
    const std::string& shown = node->text;
    gchar* before = characters(shown, 0, *position);
    gchar* after = characters(shown, *position, -1);
    // `length` counts bytes, while `position` counts characters. A negative length means that the
    // piece ends at its terminating null.
    const std::string piece =
        length < 0 ? std::string(inserted) : std::string(inserted, static_cast<std::size_t>(length));
    // Inserting "er" at 2 in "Play" requests "Pl" + "er" + "ay", and the position moves on to 4,
    // behind the new piece.
    change_text(text, std::string(before) + piece + after);
    *position += character_count(piece);
    g_free(before);
    g_free(after);
}

void delete_text(AtkEditableText* text, gint start, gint end) {
    const AccessibleNode* node = node_of(text);
    if (!node)
        return;
    // What lies outside the range is kept: deleting 1 to 3 from "Player" leaves "P" + "yer". Both
    // halves are copies to be freed below.
    gchar* before = characters(node->text, 0, start);
    gchar* after = characters(node->text, end, -1);
    change_text(text, std::string(before) + after);
    g_free(before);
    g_free(after);
}

void editable_text_init(AtkEditableTextIface* iface) {
    iface->set_text_contents = set_text_contents;
    iface->insert_text = insert_text;
    iface->delete_text = delete_text;
}

// --- AtkValue

double value_of(gpointer object) {
    const AccessibleNode* node = node_of(object);
    return node ? node->value : 0;
}

// g_value_init expects a GValue with no type set yet; the getters for the bounds rely on the same.
void get_current_value(AtkValue* object, GValue* value) {
    g_value_init(value, G_TYPE_DOUBLE);
    g_value_set_double(value, value_of(object));
}

void get_minimum_value(AtkValue*, GValue* value) {
    g_value_init(value, G_TYPE_DOUBLE);
    g_value_set_double(value, 0);
}

// The mirror's percentage() caps values at 100, so the current value stays within these bounds.
void get_maximum_value(AtkValue*, GValue* value) {
    g_value_init(value, G_TYPE_DOUBLE);
    g_value_set_double(value, 100);
}

// A null text tells the client that there is no description to read in place of the number.
void get_value_and_text(AtkValue* object, gdouble* value, gchar** text) {
    if (value)
        *value = value_of(object);
    if (text)
        *text = nullptr;
}

// The range is a new object that passes to the caller.
AtkRange* get_range(AtkValue*) {
    return atk_range_new(0, 100, nullptr);
}

void value_init(AtkValueIface* iface) {
    iface->get_current_value = get_current_value;
    iface->get_minimum_value = get_minimum_value;
    iface->get_maximum_value = get_maximum_value;
    iface->get_value_and_text = get_value_and_text;
    iface->get_range = get_range;
}

// AtkWindow consists of signals alone, so there is no function to fill in; implementing it is what
// lets the frame emit them.
void window_init(AtkWindowIface*) {}

} // namespace
} // namespace quorvel_ui

// The types. GObject's macros name them in C's style; each kind adds its interfaces to the common one.
using quorvel_ui::QuorvelAccessible;
using quorvel_ui::QuorvelAccessibleClass;

// The macro defines quorvel_accessible_get_type and refers to the two init functions below by
// name, so their names must match. The component interface is added here, on the common type, and
// the kinds inherit it.
G_DEFINE_TYPE_WITH_CODE(QuorvelAccessible, quorvel_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, quorvel_ui::component_init))

static void quorvel_accessible_init(QuorvelAccessible* accessible) {
    // Until make_accessible sets the node, the object answers like a detached one.
    accessible->node = nullptr;
}

// GObject copies the parent's class structure into each derived class, so the kinds get these
// functions with empty class_init functions of their own. What is not set here keeps AtkObject's
// default.
static void quorvel_accessible_class_init(QuorvelAccessibleClass* type) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(type);
    object->get_n_children = quorvel_ui::get_n_children;
    object->ref_child = quorvel_ui::ref_child;
    object->get_index_in_parent = quorvel_ui::get_index_in_parent;
    object->ref_state_set = quorvel_ui::ref_state_set;
    object->get_attributes = quorvel_ui::get_attributes;
}

// Each kind adds its interfaces to the common type and nothing to its instance or class; most add one.
#define QUORVEL_ACCESSIBLE_KIND_TYPES(Name)                                                                  \
    struct Name {                                                                                            \
        QuorvelAccessible parent;                                                                            \
    };                                                                                                       \
    struct Name##Class {                                                                                     \
        QuorvelAccessibleClass parent_class;                                                                 \
    };
// Takes exactly one interface, which is why the entry, with two, is written out below.
#define QUORVEL_ACCESSIBLE_KIND(Name, name, interface, interface_init)                                       \
    QUORVEL_ACCESSIBLE_KIND_TYPES(Name)                                                                      \
    G_DEFINE_TYPE_WITH_CODE(Name, name, quorvel_accessible_get_type(),                                       \
                            G_IMPLEMENT_INTERFACE(interface, interface_init))                                \
    static void name##_init(Name*) {}                                                                        \
    static void name##_class_init(Name##Class*) {}

QUORVEL_ACCESSIBLE_KIND(QuorvelButton, quorvel_button, ATK_TYPE_ACTION, quorvel_ui::action_init)
QUORVEL_ACCESSIBLE_KIND(QuorvelLabel, quorvel_label, ATK_TYPE_TEXT, quorvel_ui::text_init)
QUORVEL_ACCESSIBLE_KIND(QuorvelProgress, quorvel_progress, ATK_TYPE_VALUE, quorvel_ui::value_init)
QUORVEL_ACCESSIBLE_KIND(QuorvelFrame, quorvel_frame, ATK_TYPE_WINDOW, quorvel_ui::window_init)

QUORVEL_ACCESSIBLE_KIND_TYPES(QuorvelEntry)
G_DEFINE_TYPE_WITH_CODE(QuorvelEntry, quorvel_entry, quorvel_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, quorvel_ui::text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, quorvel_ui::editable_text_init))
static void quorvel_entry_init(QuorvelEntry*) {}
static void quorvel_entry_class_init(QuorvelEntryClass*) {}

namespace quorvel_ui {
namespace {

struct KindOfRole {
    GType type;
    AtkRole role;
};

// Several roles share a type: headings are labels with another ATK role, and the application,
// lists and list items need nothing beyond the common type. The switch has no default, so
// compilers can warn when a new role is missing; the return after it serves values outside the
// enumeration.
KindOfRole kind_of(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::Application:
        return {quorvel_accessible_get_type(), ATK_ROLE_APPLICATION};
    case AccessibleRole::Frame:
        return {quorvel_frame_get_type(), ATK_ROLE_FRAME};
    case AccessibleRole::PushButton:
        return {quorvel_button_get_type(), ATK_ROLE_PUSH_BUTTON};
    case AccessibleRole::Label:
        return {quorvel_label_get_type(), ATK_ROLE_LABEL};
    case AccessibleRole::Heading:
        return {quorvel_label_get_type(), ATK_ROLE_HEADING};
    case AccessibleRole::ProgressBar:
        return {quorvel_progress_get_type(), ATK_ROLE_PROGRESS_BAR};
    case AccessibleRole::List:
        return {quorvel_accessible_get_type(), ATK_ROLE_LIST};
    case AccessibleRole::ListItem:
        return {quorvel_accessible_get_type(), ATK_ROLE_LIST_ITEM};
    case AccessibleRole::Entry:
        return {quorvel_entry_get_type(), ATK_ROLE_ENTRY};
    }
    return {quorvel_accessible_get_type(), ATK_ROLE_UNKNOWN};
}

} // namespace

// The get_type calls register the type names and g_type_class_ref runs the class setup.
// add_global_event_listener looks up both type and signal by name and returns 0, with no hook set,
// when either is unknown. A new kind has to be added to this list as well.
void prepare_accessible_types() {
    // Held for the life of the process: the classes stay initialised.
    for (const GType type :
         {quorvel_accessible_get_type(), quorvel_button_get_type(), quorvel_label_get_type(),
          quorvel_entry_get_type(), quorvel_progress_get_type(), quorvel_frame_get_type()})
        g_type_class_ref(type);
}

// The object keeps the node's address, so the node must not move in memory until
// detach_accessible. Storing the result in node.accessible, where ref_child looks for it, is left
// to the caller.
AtkObject* make_accessible(AccessibleNode& node) {
    const KindOfRole kind = kind_of(node.role);
    auto* accessible = static_cast<QuorvelAccessible*>(g_object_new(kind.type, nullptr));
    // Set before the ATK calls below, so that a callback they cause already finds its node.
    accessible->node = &node;
    AtkObject* object = ATK_OBJECT(accessible);
    atk_object_initialize(object, nullptr);
    atk_object_set_role(object, kind.role);
    // No callback here reads node.name, so a later change of name must be set on the object as
    // well.
    atk_object_set_name(object, node.name.c_str());
    return object;
}

// Has to run before the node is destroyed, or node_of would return a dangling pointer. It releases
// no reference; that remains with whoever holds one.
void detach_accessible(AtkObject* accessible) {
    reinterpret_cast<QuorvelAccessible*>(accessible)->node = nullptr;
}

} // namespace quorvel_ui
