// SIGINT, SIGTERM and SIGHUP through a self-pipe: the handler only writes the signal's number to a pipe
// (write is async-signal-safe), and a watching thread does the rest. Pairs with platform/stop_signals.h.
#include "platform/stop_signals.h"

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace quorvel_ui {
namespace {

constexpr std::array stop_signals{SIGINT, SIGTERM, SIGHUP};
// Written by the destructor: no signal has the number 0.
constexpr unsigned char quit_watching = 0;

// A signal handler has no argument to find its pipe by, so the write end lives here; -1 while no
// StopSignals lives.
std::atomic<int> signal_pipe{-1};

extern "C" void write_signal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the watcher has yet to read; this one can be dropped.
    [[maybe_unused]] const ssize_t written = write(signal_pipe.load(), &number, 1);
    errno = saved;
}

// The next byte from the pipe, or none when `timeout_ms` (-1: no limit) passed first.
int next_byte(int pipe, int timeout_ms) {
    pollfd watched{pipe, POLLIN, 0};
    for (;;) {
        const int ready = poll(&watched, 1, timeout_ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        unsigned char byte = 0;
        const ssize_t got = read(pipe, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

} // namespace

struct StopSignals::State {
    int read_end = -1;
    int write_end = -1;
    std::array<struct sigaction, stop_signals.size()> earlier{};
    std::thread watcher;
};

StopSignals::StopSignals(std::function<void(int signal)> on_stop, std::chrono::milliseconds grace)
    : state(std::make_unique<State>()) {
    assert(signal_pipe.load() == -1);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category());
    state->read_end = ends[0];
    state->write_end = ends[1];
    fcntl(state->write_end, F_SETFL, O_NONBLOCK);
    signal_pipe = state->write_end;

    const int grace_ms = static_cast<int>(grace.count());
    state->watcher = std::thread([read_end = state->read_end, on_stop = std::move(on_stop), grace_ms] {
        const int first = next_byte(read_end, -1);
        if (first <= 0)
            return;
        on_stop(first);
        // The orderly end had its time: whatever still holds the process up (an installer being waited for,
        // a transfer that does not end) is left behind.
        if (next_byte(read_end, grace_ms) != quit_watching)
            _exit(status_for(first));
    });

    struct sigaction action {};
    action.sa_handler = write_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : stop_signals)
        sigaddset(&action.sa_mask, signal);
    // A signal ignored from the start stays ignored (nohup, a background job of a script).
    for (std::size_t k = 0; k < stop_signals.size(); ++k)
        if (sigaction(stop_signals[k], nullptr, &state->earlier[k]) == 0 &&
            state->earlier[k].sa_handler != SIG_IGN)
            sigaction(stop_signals[k], &action, nullptr);
}

StopSignals::~StopSignals() {
    for (std::size_t k = 0; k < stop_signals.size(); ++k)
        sigaction(stop_signals[k], &state->earlier[k], nullptr);
    // A handler already running when its disposition was put back still finds the pipe open.
    const unsigned char quit = quit_watching;
    while (write(state->write_end, &quit, 1) < 0 && errno == EINTR) {
    }
    state->watcher.join();
    signal_pipe = -1;
    close(state->read_end);
    close(state->write_end);
}

} // namespace quorvel_ui
