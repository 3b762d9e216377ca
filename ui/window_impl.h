// The private side of the launcher window: the slots the facade fills from any thread, the worker threads,
// the session state and the presenters that keep the launcher document in step with it. Pairs with
// ui/window.h and ui/window.cpp (facade), ui/window_session.cpp, ui/frame_loop.cpp, ui/action_worker.cpp,
// ui/window_hit_test.cpp, ui/event_handling.cpp, ui/background_workers.cpp, the *_presenter.cpp files,
// ui/markup_text.cpp and ui/news_panel.cpp; only the window's own parts include it.
#pragma once

#include "content/news_item.h"
#include "content/server_status.h"
#include "ui/browser_hand_off.h"
#include "rml/core/EventListener.h"
#include "ui/loop_wake.h"
#include "ui/window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct SDL_Window;
struct SDL_Point;

namespace Rml {
class Context;
class Element;
class ElementDocument;
} // namespace Rml

namespace quorvel_ui {

class AccessibilityBridge;
class Renderer;

struct Window::Impl : Rml::EventListener {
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
    ~Impl() override;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Sets `stopping` under window_mutex and wakes both condition variables; any thread.
    void begin_stopping();
    // begin_stopping, then joins the server, action and news workers, in that order, each only if it was
    // started.
    void stop_workers();

    // Main thread, once: sets the window up, runs the frame loop and tears everything down again. Returns
    // the code given to finish (0 by default); throws std::runtime_error when the setup fails.
    std::int32_t run(Handler handler);
    // Passes of the frame loop until finish was called or a close was accepted.
    void frame_loop();
    // Applies what the workers and the facade left in the slots; window_mutex is held by the caller.
    // True when something was applied or is pending, so that the frame is drawn.
    bool apply_slots();
    // Begins one action unless the window is busy: a busy status at once, then the handler on a worker.
    void start(Action action);
    // Joins the last action worker, running the tasks posted to the main thread meanwhile: the handler
    // may be waiting for one of them (the hand-off to the launcher does).
    void join_action_worker();
    // Closes the window unless it is busy with work that cannot stop at once; then explains in the footer why
    // it stays open, for a few seconds even while progress goes on.
    void request_close();
    // Sets `status-detail`: the refusal while it is shown, otherwise the detail of the shown status.
    void show_detail();
    // SDL's hit-test callback (SDL_HitTestResult values) for a point in window coordinates; `impl` is the
    // Window::Impl. Main thread, while SDL pumps events.
    static int hit_test(SDL_Window* window, const SDL_Point* point, void* impl);

    // The two background workers and the main-thread side of their results.
    void start_server_worker();
    void start_news_worker();
    void apply_worker_results();
    void apply_news_picture(std::uint64_t index, std::vector<unsigned char> texture);

    // Clicks and changes that reach the document.
    void ProcessEvent(Rml::Event& event) override;
    void OnAttach(Rml::Element* element) override;
    void OnDetach(Rml::Element* element) override;
    // One element of a click's path, the target first; false when the click goes on to the parent.
    bool handle_click(Rml::Element& element);
    void press_action_button();
    void choose_folder();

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

    // How long a refused close stays readable in `status-detail` while new statuses arrive.
    static constexpr std::chrono::seconds refusal_shown_for{4};

    Window* owner;
    std::wstring version;
    std::wstring news_url;
    bool installer;
    SDL_Window* window = nullptr;
    // The SDL_GLContext of the window.
    void* gl_context = nullptr;
    bool running = true;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
    Handler handler;
    // The session's renderer, holding the news pictures; null outside a session.
    Renderer* renderer = nullptr;
    // The window on the accessibility bus; null outside a session and when the desktop has no such bus.
    AccessibilityBridge* accessibility = nullptr;

    std::thread action_worker;
    // True from the start of an action worker until its handler has returned.
    std::atomic<bool> action_running{false};
    std::thread news_worker;
    std::thread server_worker;
    // The website buttons' and article links' addresses on their way to the browser.
    BrowserHandOff browser;

    // Guards every pending slot and the stored installation path.
    mutable std::mutex window_mutex;
    std::condition_variable server_wake;
    std::condition_variable images_drained;
    std::atomic<bool> stopping{false};

    std::optional<ServerState> pending_server_state;
    // Downloaded news pictures, decoded by the news worker but not yet made textures, in arrival order:
    // (article index, 64 by 64 pixels as news_picture_texture makes them).
    std::vector<std::pair<std::uint64_t, std::vector<unsigned char>>> pending_images;
    std::optional<Status> pending_status;
    std::optional<std::vector<NewsItem>> pending_news;
    std::optional<Installation> pending_installation;
    std::wstring installation_path;
    // Of the last shown installation; both 0 until one was shown.
    std::uint64_t installed_bytes = 0;
    std::uint64_t installer_bytes = 0;
    // The articles shown in the news panel, in feed order, and which of their bodies are open.
    std::vector<NewsItem> news_items;
    std::vector<bool> expanded;
    StatusKind current_kind = StatusKind::Checking;
    // The detail of the last applied status, and a refusal shown in its place until `refusal_ends`.
    std::wstring shown_detail;
    std::wstring refusal;
    std::chrono::steady_clock::time_point refusal_ends;

    // Wakes the frame loop from any thread; every slot, task and flag the loop serves calls it.
    LoopWake loop_wake;
    // Set by bring_to_front, taken by the frame loop.
    std::atomic<bool> come_forward{false};

    std::atomic<bool> finished{false};
    // Atomic as well, so that two threads calling finish at once do not race; the flag orders it for run.
    std::atomic<std::int32_t> exit_code{0};
    bool busy = false;
    // Set from the shown status: the busy work only waits, so a close is accepted (request_close).
    bool closable_while_busy = false;
};

} // namespace quorvel_ui
