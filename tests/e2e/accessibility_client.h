// A screen reader's view of the bootstrapper, through libatspi: a session bus of this process's own (started
// once with dbus-run-session, without the X display, so that the accessibility bus it activates leaves the
// shared X server's root window alone), the applications on its accessibility bus, their trees, and the
// events they send. Pairs with accessibility_client.cpp.
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel_test {

// One object of an application's tree, read afresh on every call.
class Accessible {
public:
    explicit Accessible(AtspiAccessible* object) : object(object) {}
    Accessible(const Accessible& other);
    Accessible& operator=(const Accessible& other);
    ~Accessible();

    std::string name() const;
    // AT-SPI's role name: "push button", "label", "progress bar", "list item"...
    std::string role() const;
    bool has(AtspiStateType state) const;
    std::vector<Accessible> children() const;
    // This object and every one below it, depth first, that has `role`.
    std::vector<Accessible> all(const std::string& role) const;
    // The first one of `role` named `name`, or none.
    std::optional<Accessible> find(const std::string& role, const std::string& name) const;
    // The text interface's whole text; none without that interface.
    std::optional<std::string> text() const;
    std::optional<double> value() const;
    // The first action ("click"); false when there is none or it was refused.
    bool act() const;
    // Extents on the screen.
    AtspiRect extents() const;
    AtspiAccessible* get() const { return object; }

private:
    AtspiAccessible* object;
};

struct ReportedEvent {
    std::string type;
    Accessible source;
    int detail = 0;
    // What a text change inserted.
    std::string text;
};

class AccessibilityClient {
public:
    // Starts this process's session bus the first time, then registers for focus and text events.
    AccessibilityClient();
    ~AccessibilityClient();
    AccessibilityClient(const AccessibilityClient&) = delete;
    AccessibilityClient& operator=(const AccessibilityClient&) = delete;

    // The session bus's address and its accessibility bus's, for the programs under test.
    static std::string session_bus();
    static std::string accessibility_bus();

    // The application of that process on the desktop, once it is there.
    std::optional<Accessible> application_of(pid_t process, std::chrono::milliseconds limit);
    // Receives events until `done` holds or the limit passes; true when it held.
    bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
    std::vector<ReportedEvent> events() const { return reported; }

private:
    static void on_event(AtspiEvent* event, void* client);
    AtspiEventListener* listener = nullptr;
    std::vector<ReportedEvent> reported;
};

} // namespace quorvel_test
