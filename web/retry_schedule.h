// When a download tries again after a failed attempt, at which of its addresses, and when it gives up: the
// retry budget, the back-off between attempts and the order of the addresses. It knows nothing of HTTP or
// files; the download tells it how each attempt ended and how far the file has come. Pairs with
// retry_schedule.cpp; used by the installer download.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvel_ui {

// How one attempt at one address ended.
enum class AttemptEnd {
    Complete,    // the whole file arrived
    Final,       // a failure that no later attempt mends
    Stopped,     // the caller asked to stop
    Dropped,     // the connection ended mid-body, or the request's own time limit came
    Stalled,     // nothing arrived within the idle limit
    Unreachable, // no connection: the name did not resolve, the connection or its TLS handshake failed
    Busy,        // the server answered 5xx or 429
    Missing,     // the server answered 404: this address will not have the file in this run
    Untrusted,   // the host's certificate could not be verified: neither will this one
};

struct AttemptOutcome {
    AttemptEnd end = AttemptEnd::Final;
    // Seconds the server asked to wait (Retry-After), when it did.
    std::optional<double> retry_after;
};

class RetrySchedule {
public:
    using Clock = std::chrono::steady_clock;

    // `addresses` in order of preference, at least one; `kept` bytes of the file are there before the
    // first attempt, which starts `now`.
    RetrySchedule(std::size_t addresses, std::uint64_t kept, Clock::time_point now);

    // The address the next attempt uses.
    std::size_t address() const { return current; }

    // The file has `total` bytes now; passing the furthest point of this run is progress, which renews
    // the budget and the back-off.
    void reached(std::uint64_t total, Clock::time_point now);

    // After a failed attempt that a later one may mend: the time to wait before the next one (at
    // `address()`), or nothing when the budget is spent or no address is left.
    std::optional<Clock::duration> after(const AttemptOutcome& outcome, Clock::time_point now);

private:
    void renew(Clock::time_point now);
    void move_on();
    Clock::duration backoff();

    std::size_t current = 0;
    // Addresses that cannot serve the file in this run (404, an unverifiable certificate).
    std::vector<bool> ruled_out;
    // Addresses that failed since the last progress; an untried one is used without waiting.
    std::vector<bool> failed;
    // Consecutive failures of the current address without progress.
    int failures_here = 0;
    int backoff_step = 0;
    // Whether bytes came since the last failure: a transfer that ran and broke is tried again at once.
    bool progressed = false;
    bool any_byte = false;
    std::uint64_t kept;
    std::uint64_t furthest;
    Clock::time_point last_progress;
};

} // namespace quorvel_ui
