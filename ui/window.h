// The launcher window as the rest of the program sees it: built once, run on the main thread, and talked to
// from worker threads only through publish, offer_installation, installation_path and finish.
#pragma once

#include "ui/status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quorvel_ui {

class Window {
public:
    using Handler = std::function<void(Window&, Action)>;

    // Touches no SDL, OpenGL or document state. `version` follows "TESSARYN · LAUNCHER " in the footer unless
    // `installer` is true; an empty `news_url` means no news is fetched.
    Window(std::wstring version, bool installer, std::wstring news_url);
    // Stops and joins every worker; blocks until a running handler has returned.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Main thread, once: opens the window, calls `handler` on a worker thread for every action and returns
    // the code given to finish (0 by default). Throws std::runtime_error when the window cannot be set up.
    std::int32_t run(Handler handler);

    // Thread-safe; each replaces what the window has not yet shown (the last writer wins).
    void publish(Status status);
    void offer_installation(std::wstring path, std::wstring error, std::uint64_t installed_bytes,
                            std::uint64_t installer_bytes, bool repair);
    std::wstring installation_path() const;
    // Ends the session: the frame loop stops at its next pass and run returns `code`.
    void finish(std::int32_t code);
    // Ends the session at once even while busy (a logout or Ctrl-C, not a user's close): stopping turns true,
    // so long work of a handler stops, and run returns `code` once the window is gone. Thread-safe.
    void stop(std::int32_t code);
    // Thread-safe: the running window comes to the front (restored if minimised); nothing outside a session.
    void bring_to_front();
    // Thread-safe. True once the session is ending (the window is closing or being destroyed): long work of
    // a handler, such as a download, stops when it turns true.
    bool stopping() const;

    struct Impl;
    // For the window's own parts (session, presenters, workers) and their tests.
    Impl& implementation() const;

private:
    std::unique_ptr<Impl> impl;
};

} // namespace quorvel_ui
