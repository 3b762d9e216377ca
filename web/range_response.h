// What a continued download reads from a response: the byte range a 206 answer carries (Content-Range) and
// whether a validator may be sent back in If-Range. Pairs with range_response.cpp; used by the installer
// download.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel_ui {

struct ContentRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0; // inclusive
    std::uint64_t total = 0;
};

// "bytes first-last/total" with first <= last < total; an unknown total ("*"), an unsatisfied range
// ("bytes */total"), another unit or anything malformed gives nothing.
std::optional<ContentRange> parse_content_range(std::string_view value);

// A strong entity tag: a quoted string of visible characters, not marked weak ("W/").
bool is_strong_etag(std::string_view value);

// A Last-Modified value that can travel back in a header: non-empty, visible characters and spaces only.
bool is_sendable_date(std::string_view value);

} // namespace quorvel_ui
