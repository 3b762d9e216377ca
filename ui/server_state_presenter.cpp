// Shows the game server's state in the title bar of the launcher document; pairs with ui/window_impl.h.
#include "ui/window_impl.h"

#include "rml/core/Element.h"

namespace quorvel_ui {

void Window::Impl::show_server_state(ServerState state) {
    Rml::Element* indicator = element("server-status");
    indicator->SetClass("online", state == ServerState::Online);
    indicator->SetClass("offline", state == ServerState::Offline);
    element("server-label")
        ->SetInnerRML(state == ServerState::Online    ? "SERVER ONLINE"
                      : state == ServerState::Offline ? "SERVER OFFLINE"
                                                      : "SERVER STATUS UNAVAILABLE");
}

} // namespace quorvel_ui
