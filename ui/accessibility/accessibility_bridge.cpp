// The bridge between the launcher document and the accessibility bus: the nodes kept in step with the
// document on every pass (created, updated with their events, and retired as defunct), the requests of
// clients carried out one a pass, and atk-bridge started and ended; pairs with accessibility_bridge.h.
#include "ui/accessibility/accessibility_bridge.h"

#include "rml/core/Context.h"
#include "rml/core/ElementDocument.h"
#include "ui/accessibility/atk_accessibles.h"
#include "ui/accessibility/atk_toolkit.h"
#include "ui/accessibility/document_mirror.h"
#include "ui/accessibility/glib_context_watch.h"

#include <SDL.h>
#include <atk-bridge.h>
#include <atk/atk.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quorvel_ui {
namespace {

// A variable that is set but empty counts as not set.
bool set_in_environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Pairs a bit of the nodes' states with an ATK state. A bit may appear in several rows: a change
// of state_enabled signals both ENABLED and SENSITIVE, and one of state_showing both SHOWING and
// VISIBLE.
struct StateBit {
    std::uint32_t bit;
    AtkStateType state;
};

// The states whose changes are signalled; `focused` is signalled apart, the old focus losing it first.
constexpr StateBit signalled_states[] = {
    {state_enabled, ATK_STATE_ENABLED},     {state_enabled, ATK_STATE_SENSITIVE},
    {state_focusable, ATK_STATE_FOCUSABLE}, {state_showing, ATK_STATE_SHOWING},
    {state_showing, ATK_STATE_VISIBLE},     {state_indeterminate, ATK_STATE_INDETERMINATE},
    {state_active, ATK_STATE_ACTIVE},       {state_editable, ATK_STATE_EDITABLE},
};

// ATK counts text in characters, not bytes: `é` is two bytes in UTF-8 and counts as 1.
gint character_count(const std::string& text) {
    return static_cast<gint>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
}

void discard_library_line(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Standard error carries the program's own messages only. ATK, atk-bridge and libatspi log through GLib, and
// say so when a session has no accessibility bus after all ("AT-SPI: Error retrieving accessibility bus
// address" from a session bus without one, "Couldn't connect to accessibility bus"): for the life of the
// bridge such lines go nowhere, as SDL's do.
class DiscardedLibraryLog {
public:
    // The default handler is one for the whole process, so the earlier one is kept and put back by
    // the destructor.
    DiscardedLibraryLog() : earlier(g_log_set_default_handler(discard_library_line, nullptr)) {}
    ~DiscardedLibraryLog() { g_log_set_default_handler(earlier, nullptr); }
    DiscardedLibraryLog(const DiscardedLibraryLog&) = delete;
    DiscardedLibraryLog& operator=(const DiscardedLibraryLog&) = delete;

private:
    GLogFunc earlier;
};

} // namespace

// Holds the nodes and the queue of requests. It can't be copied, because nodes point back to it as
// their owner and the application and frame nodes are linked by address.
struct AccessibilityBridge::Impl final : AccessibleOwner {
    // `element` may be gone by the time the request is carried out. Until it has been found among
    // `nodes`, it serves only as a key and must not be dereferenced.
    struct Request {
        enum class Kind : std::uint8_t { Click, Focus, Text } kind;
        Rml::Element* element;
        std::string text;
    };

    explicit Impl(SDL_Window* window) : window(window) {}
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    ScreenBox screen_box(const AccessibleNode& node) const override;
    // This and the next two only queue the request; perform_request carries it out later in the
    // pass, so a client's call never changes the document while it is being answered.
    void request_click(const AccessibleNode& node) override {
        requests.push_back({Request::Kind::Click, node.element, {}});
    }
    void request_focus(const AccessibleNode& node) override {
        requests.push_back({Request::Kind::Focus, node.element, {}});
    }
    void request_text(const AccessibleNode& node, std::string text) override {
        requests.push_back({Request::Kind::Text, node.element, std::move(text)});
    }

    // Each returns true when it signalled a change.
    bool sync(Rml::ElementDocument& document);
    bool sync_frame();
    bool sync_tree(Rml::ElementDocument& document);
    // The showing states after the boxes alone moved; none, having done nothing, when one of the nodes'
    // elements is no longer laid out, which only a read of the whole document can follow.
    std::optional<bool> sync_showing();
    bool update_node(AccessibleNode& node, MirroredElement& mirrored);
    bool set_states(AccessibleNode& node, std::uint32_t states);
    bool set_children(AccessibleNode& parent, const std::vector<AccessibleNode*>& children);
    // Carries out the oldest request whose element is still mirrored; true when one was.
    bool perform_request();

    // First, so that it is the last to go: atk-bridge's cleanup may still log.
    DiscardedLibraryLog discarded_log;
    SDL_Window* window;
    // Set once atk-bridge has started, so that the destructor ends only what was begun.
    bool bridge_started = false;
    // Filled as the last step of opening; update() relies on it being there.
    std::optional<GlibContextWatch> glib;
    // The application and the frame stand for the program and its window, not for elements, so
    // they are kept outside `nodes` and are never retired.
    AccessibleNode application;
    AccessibleNode frame;
    // Nodes are held by pointer so that their addresses survive the move into a new map in
    // sync_tree; parents, children and `focused` refer to them by address.
    std::unordered_map<Rml::Element*, std::unique_ptr<AccessibleNode>> nodes;
    // The node last signalled as focused, or null. It is not owned, and sync_tree clears it before
    // that node is destroyed.
    AccessibleNode* focused = nullptr;
    std::deque<Request> requests;
    MirrorSchedule schedule;
};

// The order matters: atk-bridge is ended while the nodes it may ask about still exist, and the
// root is withdrawn before its accessible is released. Each accessible is detached from its node
// before the unref, because another holder's reference can keep it alive after the node is gone.
AccessibilityBridge::Impl::~Impl() {
    if (bridge_started)
        atk_bridge_adaptor_cleanup();
    glib.reset();
    set_atk_root(nullptr);
    for (auto& [element, node] : nodes) {
        detach_accessible(node->accessible);
        g_object_unref(node->accessible);
    }
    for (AccessibleNode* node : {&frame, &application}) {
        if (node->accessible) {
            detach_accessible(node->accessible);
            g_object_unref(node->accessible);
        }
    }
}

ScreenBox AccessibilityBridge::Impl::screen_box(const AccessibleNode& node) const {
    ScreenBox window_box;
    SDL_GetWindowPosition(window, &window_box.x, &window_box.y);
    SDL_GetWindowSize(window, &window_box.width, &window_box.height);
    // A node without an element, such as the frame, takes the box of the whole window.
    if (!node.element)
        return window_box;
    // An element that isn't laid out gets an empty box at the window's corner in place of its last
    // position.
    const Rml::LayoutBox& layout = node.element->GetLayoutBox();
    if (!layout.visible)
        return {window_box.x, window_box.y, 0, 0};
    // The document is laid out in drawable pixels, the window placed in screen coordinates.
    int pixel_width = 0, pixel_height = 0;
    SDL_GL_GetDrawableSize(window, &pixel_width, &pixel_height);
    // For a window 800 wide with a drawable of 1600 the scale is 0.5: an element at x = 100 in a
    // window at x = 300 is reported at 300 + 50 = 350. The width's scale serves both axes, and a
    // drawable of width 0 falls back to 1 to avoid dividing by zero.
    const float scale =
        pixel_width > 0 ? static_cast<float>(window_box.width) / static_cast<float>(pixel_width) : 1;
    const auto at = [scale](float pixels) { return static_cast<int>(std::lround(pixels * scale)); };
    return {window_box.x + at(layout.position.x), window_box.y + at(layout.position.y), at(layout.size.x),
            at(layout.size.y)};
}

// The XOR leaves exactly the bits that differ, and only these are signalled. The new states are
// stored first, so a listener that reads the node during the signal sees them. The result is true
// for any changed bit, including one without a row in signalled_states.
bool AccessibilityBridge::Impl::set_states(AccessibleNode& node, std::uint32_t states) {
    const std::uint32_t changed = node.states ^ states;
    node.states = states;
    for (const StateBit& signalled : signalled_states)
        if (changed & signalled.bit)
            atk_object_notify_state_change(node.accessible, signalled.state, (states & signalled.bit) != 0);
    return changed != 0;
}

bool AccessibilityBridge::Impl::sync_frame() {
    bool signalled = false;
    const char* title = SDL_GetWindowTitle(window);
    if (frame.name != title) {
        frame.name = title;
        atk_object_set_name(frame.accessible, title);
        signalled = true;
    }
    const Uint32 flags = SDL_GetWindowFlags(window);
    std::uint32_t states = state_enabled;
    // A minimized window may still carry the shown flag, so the hidden and minimized flags are
    // checked as well.
    if ((flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)))
        states |= state_showing;
    if (flags & SDL_WINDOW_INPUT_FOCUS)
        states |= state_active;
    // Read before set_states overwrites the old states; the comparison below needs both.
    const bool was_active = frame.states & state_active;
    if (set_states(frame, states)) {
        signalled = true;
        // Screen readers follow the window's own activate and deactivate events, which are sent in
        // addition to the change of the ACTIVE state.
        if (was_active != ((states & state_active) != 0))
            g_signal_emit_by_name(frame.accessible, was_active ? "deactivate" : "activate");
    }
    return signalled;
}

// Compares the node with what was just read and signals only the differences. Changed names and
// texts are moved out of `mirrored`, so its strings must not be used afterwards.
bool AccessibilityBridge::Impl::update_node(AccessibleNode& node, MirroredElement& mirrored) {
    bool signalled = false;
    if (node.name != mirrored.name) {
        node.name = std::move(mirrored.name);
        atk_object_set_name(node.accessible, node.name.c_str());
        signalled = true;
    }
    if (node.text != mirrored.text) {
        // A changed text is signalled as all of the old removed and all of the new inserted: `ab`
        // becoming `abc` gives a removal of 2 characters at 0 and an insertion of 3 at 0. An empty
        // side sends nothing.
        const std::string old = std::exchange(node.text, std::move(mirrored.text));
        if (!old.empty())
            g_signal_emit_by_name(node.accessible, "text-remove::system", 0, character_count(old),
                                  old.c_str());
        if (!node.text.empty())
            g_signal_emit_by_name(node.accessible, "text-insert::system", 0, character_count(node.text),
                                  node.text.c_str());
        // A status line is spoken as it changes, wherever the reader's focus is.
        if (mirrored.live && !node.text.empty())
            g_signal_emit_by_name(node.accessible, "announcement", node.text.c_str());
        signalled = true;
    }
    if (node.value != mirrored.value) {
        node.value = mirrored.value;
        g_object_notify(G_OBJECT(node.accessible), "accessible-value");
        signalled = true;
    }
    node.live = mirrored.live;
    // The focused bit is carried over from the node, because sync_tree moves the focus itself, in
    // order. set_states stands before the `||` so that it runs even when something was already
    // signalled.
    return set_states(node, (mirrored.states & ~state_focused) | (node.states & state_focused)) || signalled;
}

bool AccessibilityBridge::Impl::set_children(AccessibleNode& parent,
                                             const std::vector<AccessibleNode*>& children) {
    if (parent.children == children)
        return false;
    const std::unordered_set<AccessibleNode*> kept(children.begin(), children.end());
    // Removals go from the last to the first so that each index still fits the list the client
    // holds: taking A and C out of A, B, C signals 2 and then 0.
    for (std::size_t i = parent.children.size(); i-- > 0;)
        if (!kept.contains(parent.children[i]))
            g_signal_emit_by_name(parent.accessible, "children-changed::remove", static_cast<guint>(i),
                                  parent.children[i]->accessible);
    const std::unordered_set<AccessibleNode*> had(parent.children.begin(), parent.children.end());
    // Stored before the additions are signalled, so that a client asking for the child at the
    // signalled index finds it.
    parent.children = children;
    // Additions go upwards, so the children before an index are already in place when it is
    // signalled: X and Y put before B are added at 0 and then 1.
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (had.contains(children[i]))
            continue;
        children[i]->parent = &parent;
        atk_object_set_parent(children[i]->accessible, parent.accessible);
        g_signal_emit_by_name(parent.accessible, "children-changed::add", static_cast<guint>(i),
                              children[i]->accessible);
    }
    return true;
}

// The frame is compared on every pass, as the window's title, visibility and focus change without
// the document. The schedule then decides how much of the document is read; a showing-only read
// that gives up falls through to the whole one.
bool AccessibilityBridge::Impl::sync(Rml::ElementDocument& document) {
    bool signalled = sync_frame();
    switch (schedule.next(document)) {
    case MirrorSchedule::Read::Nothing:
        return signalled;
    case MirrorSchedule::Read::Showing:
        if (const std::optional<bool> showing = sync_showing())
            return *showing || signalled;
        break;
    case MirrorSchedule::Read::Whole:
        break;
    }
    return sync_tree(document) || signalled;
}

// Looks at the elements through the pointers kept in `nodes`, so every mirrored element must still
// be alive when this is called.
std::optional<bool> AccessibilityBridge::Impl::sync_showing() {
    // All elements are checked before any state is changed, so that giving up leaves nothing half
    // signalled.
    for (const auto& [element, node] : nodes)
        if (!element->GetLayoutBox().visible)
            return std::nullopt;
    bool signalled = false;
    for (const auto& [element, node] : nodes) {
        const std::uint32_t showing = is_showing(*element) ? state_showing : 0u;
        // Replaces the showing bit alone and leaves the others as the last whole read set them.
        signalled = set_states(*node, (node->states & ~state_showing) | showing) || signalled;
    }
    return signalled;
}

// Matches a fresh reading of the document with the nodes by element, in a fixed order: nodes are
// updated or made, children relinked, leftovers retired, and the focus moved last, when both its
// old and new node are settled.
bool AccessibilityBridge::Impl::sync_tree(Rml::ElementDocument& document) {
    bool signalled = false;
    const Rml::Context* context = document.GetContext();
    std::vector<MirroredElement> mirrored =
        mirror_document(document, context ? context->GetFocusElement() : nullptr);

    // Nodes whose element left the document, or now plays another part, are retired once their parents'
    // children have been updated, so that the removals can still name them.
    std::vector<std::unique_ptr<AccessibleNode>> retired;
    std::unordered_map<Rml::Element*, std::unique_ptr<AccessibleNode>> kept;
    std::vector<AccessibleNode*> resolved;
    resolved.reserve(mirrored.size());
    AccessibleNode* now_focused = nullptr;
    for (MirroredElement& element : mirrored) {
        std::unique_ptr<AccessibleNode> node;
        // Each node found is taken out of `nodes`, so what remains there after the loop belongs to
        // elements that are no longer mirrored.
        if (const auto found = nodes.find(element.element); found != nodes.end()) {
            node = std::move(found->second);
            nodes.erase(found);
            // A changed role needs a new accessible. Moving the node to `retired` leaves `node`
            // null, so the branch below makes a fresh one for the same element.
            if (node->role != element.role)
                retired.push_back(std::move(node));
        }
        const bool focus = element.states & state_focused;
        if (node) {
            signalled = update_node(*node, element) || signalled;
        } else {
            node = std::make_unique<AccessibleNode>();
            node->role = element.role;
            node->element = element.element;
            node->owner = this;
            node->name = std::move(element.name);
            node->text = std::move(element.text);
            node->value = element.value;
            // A new node starts without the focused bit; the end of this function sets it together
            // with its signal.
            node->states = element.states & ~state_focused;
            node->live = element.live;
            node->accessible = make_accessible(*node);
        }
        if (focus)
            now_focused = node.get();
        resolved.push_back(node.get());
        kept[element.element] = std::move(node);
    }
    for (auto& [element, node] : nodes)
        retired.push_back(std::move(node));
    nodes = std::move(kept);

    // Turns the parent indexes into lists of children in document order; a negative index means
    // that the frame is the parent.
    std::unordered_map<AccessibleNode*, std::vector<AccessibleNode*>> children;
    for (std::size_t i = 0; i < mirrored.size(); ++i)
        children[mirrored[i].parent < 0 ? &frame : resolved[static_cast<std::size_t>(mirrored[i].parent)]]
            .push_back(resolved[i]);
    signalled = set_children(frame, children[&frame]) || signalled;
    // Looking up a node without children creates an empty list, which is what signals the removals
    // when a node has lost its last child.
    for (AccessibleNode* node : resolved)
        signalled = set_children(*node, children[node]) || signalled;

    for (const auto& node : retired) {
        // The node is destroyed when `retired` goes out of scope, so the pointer to it has to be
        // dropped here. The focus comparison below then sends no loss of focus for it.
        if (focused == node.get())
            focused = nullptr;
        // Detached before DEFUNCT is signalled, so that a client reacting to the signal no longer
        // reaches the node. The unref gives up only the bridge's own reference.
        detach_accessible(node->accessible);
        atk_object_notify_state_change(node->accessible, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(node->accessible);
        signalled = true;
    }
    // Compares node pointers, so moving the focus from A to B signals the loss on A and then the
    // gain on B, while an unchanged focus signals nothing.
    if (now_focused != focused) {
        if (focused) {
            focused->states &= ~state_focused;
            atk_object_notify_state_change(focused->accessible, ATK_STATE_FOCUSED, FALSE);
        }
        if (now_focused) {
            now_focused->states |= state_focused;
            atk_object_notify_state_change(now_focused->accessible, ATK_STATE_FOCUSED, TRUE);
        }
        focused = now_focused;
        signalled = true;
    }
    return signalled;
}

// Carries out one request at most, because a click or a change can rework the document and leave
// `nodes` out of step until the next sync. Requests that can't be carried out are dropped, and the
// loop goes on to the next.
bool AccessibilityBridge::Impl::perform_request() {
    while (!requests.empty()) {
        Request request = std::move(requests.front());
        requests.pop_front();
        // The pointer is only compared here; an element no longer mirrored isn't found, and its
        // request is skipped without being touched.
        const auto found = nodes.find(request.element);
        if (found == nodes.end())
            continue;
        Rml::Element& element = *request.element;
        switch (request.kind) {
        case Request::Kind::Click:
            // A click on a disabled element is dropped; `continue` goes on with the loop around
            // the switch, so a later request can still be served in this pass.
            if (!(found->second->states & state_enabled))
                continue;
            element.Click();
            break;
        case Request::Kind::Focus:
            element.Focus();
            break;
        case Request::Kind::Text:
            // The attribute is set first, so that listeners of the change event already read the
            // new value.
            element.SetAttribute("value", request.text);
            element.DispatchEvent("change", {});
            break;
        }
        return true;
    }
    return false;
}

AccessibilityBridge::AccessibilityBridge(std::unique_ptr<Impl> bridge) : impl(std::move(bridge)) {}

AccessibilityBridge::~AccessibilityBridge() = default;

// Gives null when there can be no bus, when atk-bridge doesn't start or when the GLib watch can't
// be made; the Impl's destructor then undoes whatever had been set up. The window is kept as a
// plain pointer and must outlive the bridge.
std::unique_ptr<AccessibilityBridge>
AccessibilityBridge::open(SDL_Window* window, const std::string& application, std::function<void()> wake) {
    if (!accessibility_bus_may_exist())
        return nullptr;
    prepare_accessible_types();
    // On the heap from the start: the links made below hold the addresses of its nodes, which stay
    // valid when the unique_ptr is moved.
    auto impl = std::make_unique<Impl>(window);
    impl->application.role = AccessibleRole::Application;
    impl->application.name = application;
    // Linked by hand and not through set_children, as nobody is listening yet.
    impl->application.children = {&impl->frame};
    impl->application.accessible = make_accessible(impl->application);
    impl->frame.role = AccessibleRole::Frame;
    impl->frame.owner = impl.get();
    impl->frame.parent = &impl->application;
    impl->frame.name = SDL_GetWindowTitle(window);
    impl->frame.accessible = make_accessible(impl->frame);
    atk_object_set_parent(impl->frame.accessible, impl->application.accessible);
    // The root has to be in place before atk-bridge starts, since it asks ATK for the root when it
    // registers the program.
    set_atk_root(impl->application.accessible);
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0)
        return nullptr;
    // Set before the watch is made, so that a failure there still ends atk-bridge.
    impl->bridge_started = true;
    try {
        impl->glib.emplace(std::move(wake));
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    return std::unique_ptr<AccessibilityBridge>(new AccessibilityBridge(std::move(impl)));
}

// The nodes are brought up to date first, so that clients served next see the current document,
// and then one request is carried out. True asks for another pass: the request may have changed
// the document, or more are waiting.
bool AccessibilityBridge::update(Rml::ElementDocument& document) {
    const bool signalled = impl->sync(document);
    impl->glib->serve(signalled);
    const bool performed = impl->perform_request();
    return performed || !impl->requests.empty();
}

// A cheap look for signs of a bus without connecting to one; true is no promise that an
// accessibility bus answers.
bool accessibility_bus_may_exist() {
    // Only the exact value `1` turns the bridge off; `0` or `true` doesn't.
    if (const char* disabled = std::getenv("NO_AT_BRIDGE"); disabled && std::string_view(disabled) == "1")
        return false;
    if (set_in_environment("AT_SPI_BUS_ADDRESS") || set_in_environment("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path is ignored, as it would depend on the current directory.
    if (!runtime || runtime[0] != '/')
        return false;
    struct stat status {};
    // With XDG_RUNTIME_DIR at /run/user/1000 this looks for /run/user/1000/bus; a plain file or a
    // folder of that name doesn't count.
    return stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

} // namespace quorvel_ui
