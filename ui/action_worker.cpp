// One action of the launcher window: the busy status applied at once, the handler run on a worker thread,
// its failure shown as "Unable to continue". Pairs with ui/window_impl.h and ui/frame_loop.cpp.
#include "ui/window_impl.h"

#include "ui/main_thread_tasks.h"
#include "ui/utf8.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>

namespace quorvel_ui {
namespace {

// A message that is not valid UTF-8 is shown as the conversion's own message rather than ending the process.
std::wstring readable(const char* message) {
    try {
        return from_utf8(message);
    } catch (const std::range_error& error) {
        return from_utf8(error.what());
    }
}

void run_action(Window::Impl& impl, Action action) {
    try {
        impl.handler(*impl.owner, action);
    } catch (const std::exception& error) {
        impl.owner->publish({StatusKind::Failed, L"Unable to continue", readable(error.what()), 0, L""});
    }
}

} // namespace

void Window::Impl::join_action_worker() {
    if (!action_worker.joinable())
        return;
    // The frame loop's pace: the handler's tasks still run about once a frame.
    while (action_running)
        if (main_thread_tasks().run_pending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
    action_worker.join();
}

void Window::Impl::start(Action action) {
    if (busy)
        return;
    join_action_worker();
    busy = true;
    status({action == Action::Play ? StatusKind::Opening : StatusKind::Checking, L"Preparing your adventure",
            L"Please wait...", -1, L""});
    action_running = true;
    try {
        action_worker = std::thread([this, action] {
            run_action(*this, action);
            action_running = false;
        });
    } catch (...) {
        action_running = false;
        throw;
    }
}

} // namespace quorvel_ui
