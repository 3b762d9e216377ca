// The thread-safe operations of the launcher window and the lifetime of its workers; pairs with ui/window.h
// and ui/window_impl.h.
#include "ui/window.h"

#include "ui/window_impl.h"

#include <utility>

namespace quorvel_ui {

Window::Impl::Impl(Window& owner, std::wstring version, bool installer, std::wstring news_url)
    : owner(&owner), version(std::move(version)), news_url(std::move(news_url)), installer(installer) {}

Window::Impl::~Impl() {
    stop_workers();
}

void Window::Impl::begin_stopping() {
    const std::lock_guard lock(window_mutex);
    // Changed under the lock although it is atomic: a worker that tests it with window_mutex held,
    // just before waiting, could otherwise miss the notification and sleep on.
    stopping.exchange(true);
    server_wake.notify_all();
    images_drained.notify_all();
}

void Window::Impl::stop_workers() {
    begin_stopping();
    // Joined outside the lock: a worker may still need it to leave its last result.
    if (server_worker.joinable())
        server_worker.join();
    join_action_worker();
    if (news_worker.joinable())
        news_worker.join();
}

Window::Window(std::wstring version, bool installer, std::wstring news_url)
    : impl(std::make_unique<Impl>(*this, std::move(version), installer, std::move(news_url))) {}

// Defined here because unique_ptr needs the complete Impl to destroy it; Impl's own destructor
// then joins the workers.
Window::~Window() = default;

std::int32_t Window::run(Handler handler) {
    return impl->run(std::move(handler));
}

void Window::publish(Status status) {
    {
        const std::lock_guard lock(impl->window_mutex);
        impl->pending_status = std::move(status);
    }
    // Woken after the lock is released, so the loop does not run straight into a held mutex.
    impl->loop_wake.wake();
}

void Window::offer_installation(std::wstring path, std::wstring error, std::uint64_t installed_bytes,
                                std::uint64_t installer_bytes, bool repair) {
    // Built before locking, so that only a move happens under the mutex.
    Impl::Installation offered{std::move(path), std::move(error), installed_bytes, installer_bytes, repair};
    {
        const std::lock_guard lock(impl->window_mutex);
        impl->pending_installation = std::move(offered);
    }
    impl->loop_wake.wake();
}

std::wstring Window::installation_path() const {
    const std::lock_guard lock(impl->window_mutex);
    // The copy is complete before the lock is released.
    return impl->installation_path;
}

void Window::finish(std::int32_t code) {
    // The code goes first: a thread that sees the flag set then finds a code already stored.
    impl->exit_code.store(code);
    impl->finished.exchange(true);
    impl->loop_wake.wake();
}

void Window::stop(std::int32_t code) {
    // Takes window_mutex, so the caller must not hold it. It only signals; joining is left to the
    // end of the session or the destructor.
    impl->begin_stopping();
    finish(code);
}

void Window::bring_to_front() {
    impl->come_forward = true;
    impl->loop_wake.wake();
}

bool Window::stopping() const {
    return impl->stopping.load();
}

Window::Impl& Window::implementation() const {
    return *impl;
}

} // namespace quorvel_ui
