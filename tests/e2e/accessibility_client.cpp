// libatspi seen through small value types; pairs with accessibility_client.h.
#include "tests/e2e/accessibility_client.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorvel_test {
namespace {

using namespace std::chrono_literals;

std::string taken(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// dbus-run-session ends its bus once its command ends; the command waits for this process to end, so the
// bus outlives every test here and goes with the process however it ends. The accessibility bus that the
// session activates (at-spi-bus-launcher) listens at $XDG_RUNTIME_DIR/at-spi/bus, or ~/.cache/at-spi/bus
// without one: the same path for every session of the user, so the newest launcher of any other run (a
// parallel test, a benchmark) takes the path over and the window under test, reaching for the bus by it,
// lands on that other bus. Each session here has a runtime folder of its own, removed once it is over. And
// a launcher started with a display names its bus on that X server's root window (AT_SPI_BUS), which
// libatspi and atk-bridge read before they ask the session bus: so the address is handed over outright
// (AT_SPI_BUS_ADDRESS, read before either).
struct SessionBuses {
    std::string session;
    std::string accessibility;
};

SessionBuses start_session_bus() {
    char runtime[] = "/tmp/quorvel-accessibility-XXXXXX";
    if (!mkdtemp(runtime))
        throw std::runtime_error("cannot make the session's runtime folder");
    const std::string address_file = std::string(runtime) + "/session-bus";
    std::vector<std::string> arguments = {
        "env",
        "-u",
        "DISPLAY",
        "XDG_RUNTIME_DIR=" + std::string(runtime),
        "dbus-run-session",
        "--",
        "sh",
        "-c",
        "{ echo \"$DBUS_SESSION_BUS_ADDRESS\" && dbus-send --session --print-reply=literal "
        "--dest=org.a11y.Bus "
        "/org/a11y/bus org.a11y.Bus.GetAddress; } > \"$0.new\" && mv \"$0.new\" \"$0\"; "
        "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; rm -rf \"$XDG_RUNTIME_DIR\"",
        address_file,
        std::to_string(getpid())};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t bus = -1;
    const int failed = posix_spawnp(&bus, "env", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start dbus-run-session");
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream file(address_file);
        SessionBuses buses;
        if (std::getline(file, buses.session) && std::getline(file, buses.accessibility)) {
            buses.accessibility.erase(0, buses.accessibility.find_first_not_of(' '));
            if (!buses.session.empty() && !buses.accessibility.empty())
                return buses;
        }
        std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error("dbus-run-session gave no bus addresses");
}

} // namespace

Accessible::Accessible(const Accessible& other) : object(ATSPI_ACCESSIBLE(g_object_ref(other.object))) {}

Accessible& Accessible::operator=(const Accessible& other) {
    if (this != &other) {
        g_object_ref(other.object);
        g_object_unref(object);
        object = other.object;
    }
    return *this;
}

Accessible::~Accessible() {
    g_object_unref(object);
}

std::string Accessible::name() const {
    return taken(atspi_accessible_get_name(object, nullptr));
}

std::string Accessible::role() const {
    return taken(atspi_accessible_get_role_name(object, nullptr));
}

bool Accessible::has(AtspiStateType state) const {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool contained = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return contained;
}

std::vector<Accessible> Accessible::children() const {
    std::vector<Accessible> result;
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count; ++i)
        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr))
            result.emplace_back(child);
    return result;
}

std::vector<Accessible> Accessible::all(const std::string& wanted) const {
    std::vector<Accessible> found;
    if (role() == wanted)
        found.push_back(*this);
    for (const Accessible& child : children())
        for (Accessible& below : child.all(wanted))
            found.push_back(std::move(below));
    return found;
}

std::optional<Accessible> Accessible::find(const std::string& wanted, const std::string& named) const {
    for (Accessible& candidate : all(wanted))
        if (candidate.name() == named)
            return candidate;
    return std::nullopt;
}

std::optional<std::string> Accessible::text() const {
    AtspiText* text = atspi_accessible_get_text_iface(object);
    if (!text)
        return std::nullopt;
    std::string content = taken(atspi_text_get_text(text, 0, -1, nullptr));
    g_object_unref(text);
    return content;
}

std::optional<double> Accessible::value() const {
    AtspiValue* value = atspi_accessible_get_value_iface(object);
    if (!value)
        return std::nullopt;
    const double current = atspi_value_get_current_value(value, nullptr);
    g_object_unref(value);
    return current;
}

bool Accessible::act() const {
    AtspiAction* action = atspi_accessible_get_action_iface(object);
    if (!action)
        return false;
    const bool done = atspi_action_do_action(action, 0, nullptr);
    g_object_unref(action);
    return done;
}

AtspiRect Accessible::extents() const {
    AtspiRect box{};
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component)
        return box;
    if (AtspiRect* found = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
        box = *found;
        g_free(found);
    }
    g_object_unref(component);
    return box;
}

namespace {

const SessionBuses& buses() {
    static const SessionBuses started = [] {
        SessionBuses addresses = start_session_bus();
        setenv("DBUS_SESSION_BUS_ADDRESS", addresses.session.c_str(), 1);
        setenv("AT_SPI_BUS_ADDRESS", addresses.accessibility.c_str(), 1);
        return addresses;
    }();
    return started;
}

} // namespace

std::string AccessibilityClient::session_bus() {
    return buses().session;
}

std::string AccessibilityClient::accessibility_bus() {
    return buses().accessibility;
}

// What the tests hear, and what keeps libatspi's cache of names in step with the tree. That cache, and the
// one of states, stays on: libatspi handles an event that comes in the middle of another call of its own, and
// when that handling has to ask the application for states (which an uncached state set, or a cached list of
// children, makes it do) libdbus deadlocks. For the same reason nothing is asked while an event is taken.
// Children are read afresh each time, so that the tests follow the desktop and the tree as they change.
constexpr AtspiCache children_read_afresh =
    static_cast<AtspiCache>(ATSPI_CACHE_DEFAULT & ~ATSPI_CACHE_CHILDREN);
constexpr const char* heard_events[] = {"object:state-changed:focused", "object:text-changed:insert",
                                        "object:announcement", "object:property-change:accessible-name"};

AccessibilityClient::AccessibilityClient() {
    session_bus();
    if (atspi_init() > 1)
        throw std::runtime_error("libatspi cannot reach the accessibility bus");
    listener = atspi_event_listener_new(on_event, this, nullptr);
    for (const char* type : heard_events)
        atspi_event_listener_register(listener, type, nullptr);
}

AccessibilityClient::~AccessibilityClient() {
    for (const char* type : heard_events)
        atspi_event_listener_deregister(listener, type, nullptr);
    g_object_unref(listener);
}

void AccessibilityClient::on_event(AtspiEvent* event, void* client) {
    if (event->source) {
        std::string text;
        if (G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data))
            text = g_value_get_string(&event->any_data);
        static_cast<AccessibilityClient*>(client)->reported.push_back(
            {event->type ? event->type : "", Accessible(ATSPI_ACCESSIBLE(g_object_ref(event->source))),
             event->detail1, std::move(text)});
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

std::optional<Accessible> AccessibilityClient::application_of(pid_t process,
                                                              std::chrono::milliseconds limit) {
    std::optional<Accessible> found;
    wait_until(
        [&] {
            const Accessible desktop(atspi_get_desktop(0));
            atspi_accessible_set_cache_mask(desktop.get(), children_read_afresh);
            for (Accessible& application : desktop.children())
                if (atspi_accessible_get_process_id(application.get(), nullptr) ==
                    static_cast<guint>(process)) {
                    atspi_accessible_set_cache_mask(application.get(), children_read_afresh);
                    found = application;
                    return true;
                }
            return false;
        },
        limit);
    return found;
}

bool AccessibilityClient::wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace quorvel_test
