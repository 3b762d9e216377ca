// The Xft.dpi resource of X resource database text; pairs with x_resources.h.
#include "platform/linux/x_resources.h"

#include <charconv>
#include <cmath>

namespace quorvel_ui {
namespace {

// Returns a view into the same characters, so it lives no longer than `text`. Blanks inside the
// text stay, and a carriage return does not count as one.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A decimal number written out in full: digits with an optional fraction, nothing else.
std::optional<float> decimal(std::string_view text) {
    // Requiring a leading digit refuses "-96", "inf" and "nan", which from_chars would accept, as
    // well as ".5".
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    float value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Parsing stops at the first character that does not fit, so "96dpi" gives 96 with `end` at
    // the 'd' and is refused here.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<float> xft_dpi(std::string_view resources) {
    std::optional<float> dpi;
    while (!resources.empty()) {
        const auto line_end = resources.find('\n');
        const std::string_view line = resources.substr(0, line_end);
        // Without a final newline the rest is the last line, and emptying the view ends the loop.
        resources = line_end == std::string_view::npos ? std::string_view{} : resources.substr(line_end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi")
            continue;
        const auto value = decimal(trimmed(line.substr(colon + 1)));
        // A later bad value also discards an earlier good one: "Xft.dpi: 96" followed by "Xft.dpi:
        // 0" gives none.
        dpi = value && *value > 0 ? value : std::nullopt;
    }
    return dpi;
}

} // namespace quorvel_ui
