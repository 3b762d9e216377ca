// The private side of the launcher window: the slots the facade fills from any thread, the worker threads,
// the session state and the presenters that keep the launcher document in step with it. Pairs with
// ui/window.h and ui/window.cpp (facade), the *_presenter.cpp files, ui/markup_text.cpp and
// ui/news_panel.cpp; only the window's own parts include it.
#pragma once

#include "content/news_item.h"
#include "content/server_status.h"
#include "ui/window.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct SDL_Window;

namespace Rml {
class Context;
class Element;
class ElementDocument;
} // namespace Rml

namespace quorvel_ui {

struct Window::Impl {
    // An installation offered through offer_installation, waiting to be shown.
    struct Installation {
        std::wstring path;
        std::wstring error;
        std::uint64_t installed_bytes = 0;
        std::uint64_t installer_bytes = 0;
        bool repair = false;
    };

    Impl(Window& owner, std::wstring version, bool installer, std::wstring news_url);
    // Stops and joins the workers.
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Sets `stopping`, wakes both condition variables and joins the server, action and news workers, in that
    // order, each only if it was started.
    void stop_workers();

    // The document element with that id; every id the presenters name exists in the launcher document.
    Rml::Element* element(const std::string& id) const;
    // "&", "<", ">" and the double quote as entities; every other byte unchanged.
    static std::string escape(std::string_view text);
    // Shows `text` literally as the element's content: markup characters in it are never interpreted.
    void text(const std::string& id, std::wstring_view text);

    // Main thread only. Applies one footer state: busy and kind, panels, texts, button, progress, title.
    void status(const Status& shown);
    // Fills the installation panel from an offered installation and asks for a folder.
    void show_installation(const Installation& offered);
    // Words the free-space note under the folder field for the folder it names now.
    void update_install_space();
    void show_server_state(ServerState state);
    // Replaces the teaser or the previous articles with `items`; an empty list changes nothing.
    void show_news(std::vector<NewsItem> items);
    // A click on "news-toggle-<index>": opens or closes that article's body. Always handled.
    bool toggle_article(std::string_view id);
    // A click on "news-open-<index>": opens the article's page; handled only for a stored article.
    bool open_article(std::string_view id);

    Window* owner;
    std::wstring version;
    std::wstring news_url;
    bool installer;
    SDL_Window* window = nullptr;
    bool running = true;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
    Handler handler;

    std::thread action_worker;
    std::thread news_worker;
    std::thread server_worker;

    // Guards every pending slot and the stored installation path.
    mutable std::mutex window_mutex;
    std::condition_variable server_wake;
    std::condition_variable images_drained;
    std::atomic<bool> stopping{false};

    std::optional<Status> pending_status;
    std::optional<Installation> pending_installation;
    std::wstring installation_path;
    // Of the last shown installation; both 0 until one was shown.
    std::uint64_t installed_bytes = 0;
    std::uint64_t installer_bytes = 0;
    // The articles shown in the news panel, in feed order, and which of their bodies are open.
    std::vector<NewsItem> news_items;
    std::vector<bool> expanded;
    StatusKind current_kind = StatusKind::Checking;

    std::atomic<bool> finished{false};
    // Atomic as well, so that two threads calling finish at once do not race; the flag orders it for run.
    std::atomic<std::int32_t> exit_code{0};
    bool busy = false;
};

} // namespace quorvel_ui
