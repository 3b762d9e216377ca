// Wakes the launcher window's frame loop while it waits for SDL events: any thread that leaves work for the
// main thread (a status, a worker's result, a task, a request to end or to come forward) calls wake. Pairs
// with ui/loop_wake.cpp and ui/frame_loop.cpp.
#pragma once

#include <cstdint>
#include <mutex>

namespace quorvel_ui {

class LoopWake {
public:
    // Main thread, while SDL's events run: wakes go to events of `event_type` from now on.
    void open(std::uint32_t event_type);
    // Main thread, before SDL's events shut down: later wakes do nothing.
    void close();
    // Any thread. At most one wake event waits in SDL's queue at a time, so a download's progress reports
    // cannot fill it.
    void wake();
    // Main thread: the wake event was taken from the queue; the next wake posts a new one.
    void taken();
    // The type of the wake events; 0 while closed.
    std::uint32_t event_type() const;

private:
    mutable std::mutex mutex;
    std::uint32_t type = 0;
    bool posted = false;
};

} // namespace quorvel_ui
