// Content-Range and validator checks of a continued download; pairs with range_response.h. The parser walks
// a cursor over the value and fails rather than return a partial result.
#include "web/range_response.h"

#include <limits>

namespace quorvel_ui {

namespace {

// Reads one decimal number at the cursor; leading zeros are allowed, an overflow is not.
std::optional<std::uint64_t> read_number(std::string_view& rest) {
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        const auto digit = static_cast<std::uint64_t>(rest[digits] - '0');
        // Tested before the multiplication, so value * 10 + digit cannot wrap. With value
        // 1844674407370955161 a digit of 5 gives exactly the 64-bit maximum and passes; a digit of
        // 6 lowers the bound to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
        ++digits;
    }
    // An unknown total "*" ends here. The cursor moves only when a number was read.
    if (digits == 0)
        return std::nullopt;
    rest.remove_prefix(digits);
    return value;
}

bool skip(std::string_view& rest, char expected) {
    if (rest.empty() || rest.front() != expected)
        return false;
    rest.remove_prefix(1);
    return true;
}

bool is_unit_bytes(std::string_view unit) {
    constexpr std::string_view bytes = "bytes";
    if (unit.size() != bytes.size())
        return false;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        char c = unit[i];
        // Folds ASCII letters only, so "Bytes" matches whatever the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != bytes[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
    const auto space = value.find(' ');
    if (space == std::string_view::npos || !is_unit_bytes(value.substr(0, space)))
        return std::nullopt;
    std::string_view rest = value.substr(space + 1);
    ContentRange range;
    const auto first = read_number(rest);
    if (!first || !skip(rest, '-'))
        return std::nullopt;
    const auto last = read_number(rest);
    if (!last || !skip(rest, '/'))
        return std::nullopt;
    const auto total = read_number(rest);
    // Text left after the total is refused. Because last is inclusive it must stay below total:
    // "bytes 0-99/100" passes and "bytes 0-100/100" fails, as does any total of 0.
    if (!total || !rest.empty() || *first > *last || *last >= *total)
        return std::nullopt;
    range.first = *first;
    range.last = *last;
    range.total = *total;
    return range;
}

bool is_strong_etag(std::string_view value) {
    // The size test keeps a lone quote from counting as both ends and size() - 2 from wrapping. A
    // weak tag fails because it starts with W.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return false;
    for (const char c : value.substr(1, value.size() - 2)) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so bytes from 0x80 up pass; as negative chars they would fall
        // under the 0x20 limit.
        if (byte == '"' || byte <= 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

bool is_sendable_date(std::string_view value) {
    if (value.empty())
        return false;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Refusing control bytes keeps a CR or LF from ending the header line early.
        if (byte < 0x20 || byte >= 0x7f)
            return false;
    }
    return true;
}

} // namespace quorvel_ui
