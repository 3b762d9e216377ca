// Clicks and changes on the launcher document turned into window actions, website pages and the folder
// choice; runs on the main thread inside the engine's input processing. Pairs with ui/window_impl.h and
// the session, which attaches it to the document.
#include "ui/window_impl.h"

#include "official_website.h"
#include "platform/window_services.h"
#include "rml/core/Element.h"
#include "rml/core/Event.h"
#include "ui/utf8.h"

#include <SDL.h>

#include <array>
#include <exception>
#include <string_view>
#include <utility>

namespace quorvel_ui {
namespace {

// Turns document events into launcher actions. A change to the folder field refreshes the space
// note; other events climb from their target through its parents until handle_click accepts one.
// The play button leads to press_action_button, which picks an action from the current status and
// passes it to start. The browse button leads to choose_folder, which writes into the same field
// that play later reads. This table maps element ids to website paths, which are opened through
// the browser hand-off.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> website_pages{{
    {"website", "/"},
    {"read-news", "/"},
    {"account", "/Account/"},
    {"support", "/Support/"},
    {"terms", "/Terms.asp"},
}};

} // namespace

void Window::Impl::ProcessEvent(Rml::Event& event) {
    Rml::Element* target = event.GetTargetElement();
    if (!target)
        return;
    if (event.GetType() == "change") {
        if (target->GetId() == "install-path")
            update_install_space();
        return;
    }
    // The target may be an element nested inside a button, so the id that matters can belong to an
    // ancestor.
    for (Rml::Element* current = target; current; current = current->GetParentNode())
        if (handle_click(*current))
            return;
}

void Window::Impl::OnAttach(Rml::Element*) {}

void Window::Impl::OnDetach(Rml::Element*) {}

bool Window::Impl::handle_click(Rml::Element& clicked) {
    const std::string& id = clicked.GetId();
    if (id == "close") {
        request_close();
        return true;
    }
    if (id == "minimise") {
        SDL_MinimizeWindow(window);
        return true;
    }
    // With any other status this click is not consumed, and the climb continues to the parents.
    if (id == "install-browse" && current_kind == StatusKind::ChooseFolder) {
        choose_folder();
        return true;
    }
    if (id == "play") {
        press_action_button();
        return true;
    }
    if (id.starts_with("news-toggle-")) {
        toggle_article(id);
        return true;
    }
    for (const auto& [page_id, path] : website_pages) {
        if (id == page_id) {
            browser.open(std::string(official_website_origin) + std::string(path));
            return true;
        }
    }
    if (id.starts_with("news-open-"))
        return open_article(id);
    return false;
}

void Window::Impl::press_action_button() {
    if (busy)
        return;
    // Stays in force for every status not matched below.
    Action action = Action::Check;
    if (current_kind == StatusKind::ReadyToInstall) {
        action = Action::Install;
    } else if (current_kind == StatusKind::ChooseFolder) {
        std::wstring chosen = from_utf8(element("install-path")->GetAttribute("value"));
        // Guards installation_path only; the lock ends with this branch, so start is called
        // without it.
        const std::lock_guard lock(window_mutex);
        installation_path = std::move(chosen);
        action = Action::Install;
    } else if (current_kind == StatusKind::ReadyToPlay) {
        action = Action::Play;
    }
    start(action);
}

void Window::Impl::choose_folder() {
    Rml::Element* field = element("install-path");
    try {
        const std::wstring chosen = choose_install_folder(window, from_utf8(field->GetAttribute("value")));
        // An empty result leaves the field and any earlier error text as they were.
        if (chosen.empty())
            return;
        field->SetAttribute("value", to_utf8(chosen));
        text("install-error", L"");
        update_install_space();
    } catch (const std::exception& error) {
        text("install-error", from_utf8(error.what()));
    }
}

} // namespace quorvel_ui
