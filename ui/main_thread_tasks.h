// Work that other threads hand to the main (user-interface) thread, which runs it whenever it serves the
// queue; the window's frame loop serves the process's queue whenever it is woken. Pairs with
// main_thread_tasks.cpp.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace quorvel_ui {

class MainThreadTasks {
public:
    using Task = std::function<void()>;

    // Any thread. Tasks run in the order they were posted; a task is expected not to throw. Calls the wake
    // set by the serving thread, if any.
    void post(Task task);
    // The serving thread: `wake` is called after every post (on the posting thread, with the queue locked,
    // so it must not post or run tasks) until it is replaced; an empty one stops the calls. Once this
    // returns, the previous wake is no longer being called.
    void set_wake(std::function<void()> wake);
    // The serving thread: runs every task posted so far (not those the tasks themselves post) and returns
    // how many ran.
    std::size_t run_pending();

private:
    std::mutex mutex;
    std::vector<Task> tasks;
    std::function<void()> wake;
};

// The queue of this process's main thread.
MainThreadTasks& main_thread_tasks();

} // namespace quorvel_ui
