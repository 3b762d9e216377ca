// The retry budget, back-off and order of addresses; pairs with retry_schedule.h.
#include "web/retry_schedule.h"

#include "web/https_transfer.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quorvel_ui {

namespace {

// Without a byte in this run the network is probably absent (offline, an unknown host): say so soon.
// Once bytes have come, a long outage (a laptop asleep, a train in a tunnel) is still worth waiting for.
constexpr double budget_before_any_byte = 30;
constexpr double budget_after_bytes = 600;
constexpr std::array<double, 6> backoff_seconds = {1, 2, 4, 8, 16, 30};
constexpr double longest_retry_after = 120;
// A host that keeps dropping the connection without any progress gives way to the next one.
constexpr int failures_before_moving_on = 3;

bool rules_out_address(AttemptEnd end) {
    return end == AttemptEnd::Missing || end == AttemptEnd::Untrusted;
}

// Failures another host may not share.
bool belongs_to_host(AttemptEnd end) {
    return rules_out_address(end) || end == AttemptEnd::Stalled || end == AttemptEnd::Unreachable ||
           end == AttemptEnd::Busy;
}

bool can_be_mended(AttemptEnd end) {
    return belongs_to_host(end) || end == AttemptEnd::Dropped;
}

} // namespace

RetrySchedule::RetrySchedule(std::size_t addresses, std::uint64_t kept, Clock::time_point now)
    : ruled_out(std::max<std::size_t>(addresses, 1), false), failed(ruled_out.size(), false), kept(kept),
      furthest(kept), last_progress(now) {}

void RetrySchedule::reached(std::uint64_t total, Clock::time_point now) {
    // Any change of the file means that bytes came in this run (a fresh start empties it first).
    if (!any_byte && total != kept) {
        any_byte = true;
        renew(now);
    }
    if (total > furthest) {
        furthest = total;
        renew(now);
    }
}

void RetrySchedule::renew(Clock::time_point now) {
    last_progress = now;
    progressed = true;
    backoff_step = 0;
    failures_here = 0;
    std::fill(failed.begin(), failed.end(), false);
}

void RetrySchedule::move_on() {
    for (std::size_t step = 1; step <= ruled_out.size(); ++step) {
        const std::size_t next = (current + step) % ruled_out.size();
        if (!ruled_out[next]) {
            if (next != current)
                failures_here = 0;
            current = next;
            return;
        }
    }
}

RetrySchedule::Clock::duration RetrySchedule::backoff() {
    const double seconds = backoff_seconds[std::min<std::size_t>(backoff_step, backoff_seconds.size() - 1)];
    backoff_step = std::min<int>(backoff_step + 1, static_cast<int>(backoff_seconds.size()));
    return web_seconds(seconds);
}

std::optional<RetrySchedule::Clock::duration> RetrySchedule::after(const AttemptOutcome& outcome,
                                                                   Clock::time_point now) {
    if (!can_be_mended(outcome.end))
        return std::nullopt;
    const auto deadline = last_progress + web_seconds(any_byte ? budget_after_bytes : budget_before_any_byte);
    if (now >= deadline)
        return std::nullopt;

    // Only a failure that brought nothing counts towards giving the host up: one that made progress
    // before it broke says the host still serves the file.
    const bool brought_bytes = std::exchange(progressed, false);
    failed[current] = true;
    if (!brought_bytes)
        ++failures_here;
    if (rules_out_address(outcome.end))
        ruled_out[current] = true;
    if (std::find(ruled_out.begin(), ruled_out.end(), false) == ruled_out.end())
        return std::nullopt;
    const std::size_t before = current;
    if (ruled_out[current] || (ruled_out.size() > 1 &&
                               (belongs_to_host(outcome.end) || failures_here >= failures_before_moving_on)))
        move_on();

    // A transfer that brought bytes and broke, or another host that has not failed since the last
    // progress, is tried at once; otherwise the back-off, or as long as the server asked, runs first.
    const bool at_once = brought_bytes || (current != before && !failed[current]);
    Clock::duration wait{};
    if (outcome.retry_after && current == before)
        wait = web_seconds(std::min(*outcome.retry_after, longest_retry_after));
    else if (!at_once)
        wait = backoff();
    return std::min(wait, deadline - now);
}

} // namespace quorvel_ui
