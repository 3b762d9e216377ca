// What a long transfer tells its user: the bytes received of the whole, the rate smoothed over the last
// seconds and, once that rate is steady, the time left; e.g. "312 MB of 1.5 GB · 24.1 MB/s · about 1 min
// left". The received size rounds down and the whole up, so that the two read the same exactly when every
// byte has arrived, as the progress bar then reads 100 %. Pairs with download_progress.cpp; used by the
// installer download for the window and verify mode.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace quorvel_ui {

// Sizes in decimal units: megabytes below a gigabyte (one decimal below 100 MB), then gigabytes as
// space_gb gives them.
std::wstring decimal_size(std::uint64_t bytes, bool round_up);
// A rate in bytes a second: kilobytes a second below a megabyte a second (one decimal below 100 kB/s), then
// as decimal_size gives sizes, rounded down; e.g. "640 kB/s", "24.1 MB/s".
std::wstring decimal_rate(double bytes_per_second);

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressLine(std::uint64_t total);

    // Whether a new line is due at `now`: the first, then at most four a second.
    bool due(Clock::time_point now) const;
    // The line for `received` bytes at `now`; feeds the rate.
    std::wstring update(Clock::time_point now, std::uint64_t received);

private:
    std::optional<double> rate() const;
    bool rate_is_steady() const;

    std::uint64_t total;
    std::deque<std::pair<Clock::time_point, std::uint64_t>> samples;
    std::optional<Clock::time_point> last_line;
    bool steady = false;
};

} // namespace quorvel_ui
