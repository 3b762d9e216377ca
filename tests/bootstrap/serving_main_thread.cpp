// A worker thread beside a served main-thread queue; pairs with serving_main_thread.h.
#include "tests/bootstrap/serving_main_thread.h"

#include "ui/main_thread_tasks.h"

#include <atomic>
#include <stdexcept>
#include <thread>

namespace quorvel_test {

// Runs the work on a second thread while the caller keeps draining the main-thread queue, so work
// that waits for a task queued there can finish instead of blocking forever.
std::optional<std::string> run_while_serving(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::optional<std::string> failure;
    std::thread worker([&] {
        try {
            work();
        } catch (const std::runtime_error& error) {
            failure = error.what();
        }
        // Comes last, so the outcome is stored before the loop sees the flag.
        done = true;
    });
    while (!done) {
        quorvel_ui::main_thread_tasks().run_pending();
        std::this_thread::yield();
    }
    worker.join();
    return failure;
}

} // namespace quorvel_test
