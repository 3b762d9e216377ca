// The private side of the launcher window: the slots the facade fills from any thread, the worker threads
// and the session state. Pairs with ui/window.h and ui/window.cpp; only the window's own parts include it.
#pragma once

#include "ui/window.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

    Window* owner;
    std::wstring version;
    std::wstring news_url;
    bool installer;
    bool running = true;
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

    std::atomic<bool> finished{false};
    // Atomic as well, so that two threads calling finish at once do not race; the flag orders it for run.
    std::atomic<std::int32_t> exit_code{0};
};

} // namespace quorvel_ui
