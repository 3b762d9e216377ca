// The launcher window on the desktop's accessibility bus (AT-SPI), through ATK and atk-bridge: an
// application named after the game, a frame named as the window's title, and the launcher document mirrored
// beneath it (ui/accessibility/document_mirror.h) as it changes, with the events a screen reader announces.
// The window session creates it once the document is loaded and feeds it on every pass of the frame loop;
// the bus is served on the main thread then, woken by ui/accessibility/glib_context_watch.h. Pairs with
// accessibility_bridge.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace Rml {
class ElementDocument;
}

namespace quorvel_ui {

class AccessibilityBridge {
public:
    // Main thread. Null when the session has no accessibility bus (no session bus, none on it, or
    // NO_AT_BRIDGE=1); nothing else changes then. `application` names the application object; `wake` wakes
    // the frame loop from another thread.
    static std::unique_ptr<AccessibilityBridge> open(SDL_Window* window, const std::string& application,
                                                     std::function<void()> wake);
    ~AccessibilityBridge();
    AccessibilityBridge(const AccessibilityBridge&) = delete;
    AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;

    // Main thread, on each pass of the frame loop: brings the tree in step with the document, serves the
    // bus, then carries out the clicks, focus moves and text changes that clients asked for. True when one
    // of those reached the document.
    bool update(Rml::ElementDocument& document);

    struct Impl;

private:
    explicit AccessibilityBridge(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

// Whether the session may have an accessibility bus: its address is in the environment, or a session bus is
// (its address, or the user's bus socket in $XDG_RUNTIME_DIR). Without one the bridge is not started, so
// that no D-Bus library starts a bus of its own.
bool accessibility_bus_may_exist();

} // namespace quorvel_ui
