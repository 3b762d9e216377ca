// ATK's toolkit functions for this program; pairs with atk_toolkit.h.
#include "ui/accessibility/atk_toolkit.h"

#include <atk/atk.h>

#include <map>

namespace quorvel_ui {
namespace {

// ATK asks for its root and registers its listeners through class functions without any context, so what
// they answer lives here; the main thread alone touches it.
struct Toolkit {
    AtkObject* root = nullptr;
    struct Hook {
        guint signal;
        gulong hook;
    };
    std::map<guint, Hook> listeners;
    guint last_listener = 0;
};

Toolkit& toolkit() {
    static Toolkit instance;
    return instance;
}

// An event type names "toolkit:type:signal" with an optional ":detail"; the toolkit part is not ours to
// check. Other forms (the older "window:create") name nothing this program emits.
guint add_global_event_listener(GSignalEmissionHook listener, const gchar* event_type) {
    gchar** parts = g_strsplit(event_type, ":", 4);
    guint id = 0;
    if (g_strv_length(parts) >= 3) {
        const GType type = g_type_from_name(parts[1]);
        const guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            const GQuark detail = parts[3] ? g_quark_from_string(parts[3]) : 0;
            const gulong hook = g_signal_add_emission_hook(signal, detail, listener, nullptr, nullptr);
            id = ++toolkit().last_listener;
            toolkit().listeners[id] = {signal, hook};
        }
    }
    g_strfreev(parts);
    return id;
}

void remove_global_event_listener(guint id) {
    const auto found = toolkit().listeners.find(id);
    if (found == toolkit().listeners.end())
        return;
    g_signal_remove_emission_hook(found->second.signal, found->second.hook);
    toolkit().listeners.erase(found);
}

AtkObject* get_root() {
    return toolkit().root;
}

const gchar* get_toolkit_name() {
    return "Quorvel";
}

const gchar* get_toolkit_version() {
    return "1.0";
}

} // namespace

void set_atk_root(AtkObject* root) {
    static const bool installed = [] {
        // Held for the life of the process, so that the class functions set here stay.
        auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
        util->add_global_event_listener = add_global_event_listener;
        util->remove_global_event_listener = remove_global_event_listener;
        util->get_root = get_root;
        util->get_toolkit_name = get_toolkit_name;
        util->get_toolkit_version = get_toolkit_version;
        return true;
    }();
    static_cast<void>(installed);
    toolkit().root = root;
}

} // namespace quorvel_ui
