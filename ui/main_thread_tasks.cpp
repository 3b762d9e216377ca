// The main thread's task queue; pairs with main_thread_tasks.h.
#include "ui/main_thread_tasks.h"

#include <utility>

namespace quorvel_ui {

void MainThreadTasks::post(Task task) {
    const std::lock_guard lock(mutex);
    tasks.push_back(std::move(task));
    if (wake)
        wake();
}

void MainThreadTasks::set_wake(std::function<void()> given) {
    const std::lock_guard lock(mutex);
    wake = std::move(given);
}

std::size_t MainThreadTasks::run_pending() {
    std::vector<Task> ready;
    {
        // Tasks run outside the lock, so that they may post again without waiting for themselves.
        const std::lock_guard lock(mutex);
        ready.swap(tasks);
    }
    for (auto& task : ready)
        task();
    return ready.size();
}

MainThreadTasks& main_thread_tasks() {
    static MainThreadTasks queue;
    return queue;
}

} // namespace quorvel_ui
