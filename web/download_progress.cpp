// The progress line of a transfer; pairs with download_progress.h. The rate is the slope over the samples of
// the last five seconds; an estimate appears once both halves of that window agree within a half, and then
// stays, so that it does not flicker.
#include "web/download_progress.h"

#include "ui/disk_space.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quorvel_ui {

namespace {

constexpr auto line_interval = std::chrono::milliseconds(250);
constexpr auto rate_window = std::chrono::seconds(5);
constexpr auto steady_span = std::chrono::seconds(3);
constexpr double steady_ratio = 1.5;

double seconds_between(ProgressLine::Clock::time_point from, ProgressLine::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::wstring fixed(double value, int decimals) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.*f", decimals, value);
    return text;
}

std::wstring time_left(double seconds) {
    if (seconds < 30)
        return L"less than a minute left";
    // Rounded to whole minutes before the split into hours, so the minutes part stays within 0 to
    // 59: 3570 seconds become 60 minutes and read "about 1 h 0 min left".
    const auto minutes = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(seconds / 60)));
    if (minutes < 60)
        return L"about " + std::to_wstring(minutes) + L" min left";
    return L"about " + std::to_wstring(minutes / 60) + L" h " + std::to_wstring(minutes % 60) + L" min left";
}

} // namespace

// 12,345,678 bytes read 12.3 MB rounded down and 12.4 MB rounded up; from 100 MB the decimal is
// dropped.
std::wstring decimal_size(std::uint64_t bytes, bool round_up) {
    if (bytes >= 1'000'000'000)
        return space_gb(bytes, round_up);
    const double megabytes = static_cast<double>(bytes) / 1e6;
    if (megabytes < 100) {
        // Rounded here because the formatting rounds to nearest and would print 12.36 as 12.4 even
        // when rounding down.
        const double tenths = round_up ? std::ceil(megabytes * 10) : std::floor(megabytes * 10);
        return fixed(tenths / 10, 1) + L" MB";
    }
    return fixed(round_up ? std::ceil(megabytes) : std::floor(megabytes), 0) + L" MB";
}

std::wstring decimal_rate(double bytes_per_second) {
    // To whole bytes first, so that a rate measured a hair under a step does not read a step lower.
    const auto bytes = static_cast<std::uint64_t>(std::llround(std::max(0.0, bytes_per_second)));
    if (bytes >= 1'000'000)
        return decimal_size(bytes, false) + L"/s";
    const double kilobytes = static_cast<double>(bytes) / 1e3;
    if (kilobytes < 100)
        return fixed(std::floor(kilobytes * 10) / 10, 1) + L" kB/s";
    return fixed(std::floor(kilobytes), 0) + L" kB/s";
}

ProgressLine::ProgressLine(std::uint64_t total) : total(total) {}

bool ProgressLine::due(Clock::time_point now) const {
    return !last_line || now - *last_line >= line_interval;
}

std::wstring ProgressLine::update(Clock::time_point now, std::uint64_t received) {
    last_line = now;
    if (!samples.empty() && received < samples.back().second)
        samples.clear(); // the transfer started again from zero
    samples.emplace_back(now, received);
    while (samples.size() > 2 && now - samples[1].first >= rate_window)
        samples.pop_front();
    steady = steady || rate_is_steady();

    // Rounded down, the received size could stay a step short of the whole, rounded up, once all has arrived.
    const std::wstring whole = decimal_size(total, true);
    std::wstring line = (received >= total ? whole : decimal_size(received, false)) + L" of " + whole;
    const auto bytes_per_second = rate();
    if (!bytes_per_second || *bytes_per_second <= 0)
        return line;
    line += L" \u00b7 " + decimal_rate(*bytes_per_second);
    if (steady && received <= total)
        line += L" \u00b7 " + time_left(static_cast<double>(total - received) / *bytes_per_second);
    return line;
}

std::optional<double> ProgressLine::rate() const {
    if (samples.size() < 2)
        return std::nullopt;
    const double span = seconds_between(samples.front().first, samples.back().first);
    if (span < 1)
        return std::nullopt;
    return static_cast<double>(samples.back().second - samples.front().second) / span;
}

bool ProgressLine::rate_is_steady() const {
    if (samples.size() < 3 || samples.back().first - samples.front().first < steady_span)
        return false;
    const auto middle_time = samples.front().first + (samples.back().first - samples.front().first) / 2;
    // Ends at the first sample at or past the middle time, but never at the first or last one, so
    // both halves have two ends: samples at 0, 1, 2, 3 and 4 s give index 2.
    std::size_t middle = 1;
    while (middle + 1 < samples.size() && samples[middle].first < middle_time)
        ++middle;
    const auto slope = [&](std::size_t from, std::size_t to) {
        const double span = seconds_between(samples[from].first, samples[to].first);
        return span > 0 ? static_cast<double>(samples[to].second - samples[from].second) / span : 0.0;
    };
    const double older = slope(0, middle);
    const double newer = slope(middle, samples.size() - 1);
    // Rates of 2 and 3 MB/s give 1.5 and pass; 2 and 3.2 give 1.6 and do not. A half without
    // progress fails before the division.
    return older > 0 && newer > 0 && std::max(older, newer) / std::min(older, newer) <= steady_ratio;
}

} // namespace quorvel_ui
