// Ending the program in order on SIGINT, SIGTERM and SIGHUP (Ctrl-C, a kill, a logout), with a deadline;
// implemented per operating system (platform/linux/stop_signals.cpp).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace quorvel_ui {

// While one lives, SIGINT, SIGTERM and SIGHUP call `on_stop` with the signal's number on a thread of its
// own; one that was ignored when it was made stays ignored. When the process is still running `grace`
// after the first of them, or a second one comes, the process ends at once with status_for(the first
// signal). One at a time per process.
class StopSignals {
public:
    StopSignals(std::function<void(int signal)> on_stop, std::chrono::milliseconds grace);
    // Puts the earlier handling of the three signals back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // 128 plus the signal's number, the status a shell reports for a process that the signal ended.
    static int status_for(int signal) { return 128 + signal; }

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace quorvel_ui
