// Work that other threads hand to the main (user-interface) thread, which runs it whenever it serves the
// queue; the window's frame loop serves the process's queue on every pass. Pairs with main_thread_tasks.cpp.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace quorvel_ui {

class MainThreadTasks {
public:
    using Task = std::function<void()>;

    // Any thread. Tasks run in the order they were posted; a task is expected not to throw.
    void post(Task task);
    // The serving thread: runs every task posted so far (not those the tasks themselves post) and returns
    // how many ran.
    std::size_t run_pending();

private:
    std::mutex mutex;
    std::vector<Task> tasks;
};

// The queue of this process's main thread.
MainThreadTasks& main_thread_tasks();

} // namespace quorvel_ui
