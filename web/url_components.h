// Addresses taken apart into their components and put back together; pairs with url_components.cpp. Both
// address rules of the web layer judge the parts this parser reports, so a part that is absent is told from
// one that is present but empty.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_ui {

struct UrlComponents {
    std::optional<std::string> scheme;   // as written, without the ':'
    std::optional<std::string> user;     // present only with an authority
    std::optional<std::string> password; // present only with a user
    std::optional<std::string> host;     // present exactly when the address has an authority ("//")
    std::optional<std::string> port;     // the digits as written, possibly empty
    std::string path;                    // always present, possibly empty
    std::optional<std::string> query;    // without the '?'
    std::optional<std::string> fragment; // without the '#'
};

// Longest address text the parser looks at; anything longer is refused.
inline constexpr std::size_t max_url_length = 65536;

// Parses an absolute address or a relative reference in the generic syntax. Only the characters that syntax
// allows are accepted, in the parts that allow them, with percent escapes well formed; any other text
// (white space, control or non-ASCII bytes, a backslash, a malformed authority) gives no components.
std::optional<UrlComponents> parse_url(std::string_view text);

// The address text the parts make, or nothing when they cannot form one (a scheme or host with characters
// those parts do not allow, a path that would be read differently, a password without a user).
std::optional<std::string> build_url(const UrlComponents& parts);

// The target of `reference` (for example a redirect's Location value) read against the absolute address
// `base`. Dot segments are kept as written: they never change the scheme, the host or the credentials.
std::optional<UrlComponents> resolve_url(const UrlComponents& base, const UrlComponents& reference);

} // namespace quorvel_ui
