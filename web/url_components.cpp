// The address parser and builder behind both address rules of the web layer; pairs with url_components.h.
// It walks one cursor over the text, accepts only what the generic syntax allows in each part and fails
// rather than guess, so that the parts judged are the parts libcurl will use.
#include "web/url_components.h"

#include <algorithm>
#include <cstdint>

namespace quorvel_ui {

namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_unreserved(char c) {
    return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool is_sub_delim(char c) {
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

enum class Part { User, Password, Host, Path, QueryOrFragment };

// Adds to the common characters only those that cannot be taken for a delimiter in that part. A
// ':' would end a user or a host, but not a password, because the first colon has already split
// the two. '%' is left to valid_part.
bool allowed_in(Part part, char c) {
    if (is_unreserved(c) || is_sub_delim(c))
        return true;
    switch (part) {
    case Part::User:
    case Part::Host:
        return false;
    case Part::Password:
        return c == ':';
    case Part::Path:
        return c == ':' || c == '@' || c == '/';
    case Part::QueryOrFragment:
        return c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

// True when every character is allowed in the part or starts a well-formed percent escape.
bool valid_part(std::string_view text, Part part) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both hex digits must lie inside the text: "%41" passes, while "%4" stops here before
            // the read beyond its end.
            if (i + 2 >= text.size())
                return false;
            if (!is_hex(text[i + 1]) || !is_hex(text[i + 2]))
                return false;
            i += 2;
        } else if (!allowed_in(part, text[i])) {
            return false;
        }
    }
    return true;
}

bool valid_scheme(std::string_view text) {
    if (text.empty() || !is_alpha(text.front()))
        return false;
    for (char c : text)
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

bool valid_port(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) {
        if (!is_digit(c))
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checking after each digit keeps the value at 65535 or less before the next
        // multiplication, so a long run of digits cannot overflow. Leading zeros pass, and so does
        // an empty port.
        if (value > 65535)
            return false;
    }
    return true;
}

// A bracketed literal ("[v6]") or a registered name; an empty host is allowed by the syntax.
bool valid_host(std::string_view text) {
    if (!text.empty() && text.front() == '[') {
        // Three characters are the least a literal can have, so "[]" is refused.
        if (text.size() < 3 || text.back() != ']')
            return false;
        // The password set is borrowed because it is the one that adds just ':', which an IPv6
        // literal needs.
        return valid_part(text.substr(1, text.size() - 2), Part::Password);
    }
    return valid_part(text, Part::Host);
}

// A path without an authority must not look like one, and without a scheme its first segment must not
// look like a scheme.
bool valid_path(const UrlComponents& parts) {
    if (!valid_part(parts.path, Part::Path))
        return false;
    // Without the leading '/', the path would run into the host when printed: host "a.example" and
    // path "x" would read as "a.examplex".
    if (parts.host)
        return parts.path.empty() || parts.path.front() == '/';
    // Printed without a host, "//x" would be read back as the authority x.
    if (parts.path.starts_with("//"))
        return false;
    if (!parts.scheme) {
        const auto segment_end = parts.path.find('/');
        // "a:b/c" is refused because it would be read back with the scheme a; "a/b:c" passes,
        // since its colon comes after the first slash.
        if (parts.path.substr(0, segment_end).find(':') != std::string::npos)
            return false;
    }
    return true;
}

// The common gate of parse_url, build_url and resolve_url. It checks how the parts depend on each
// other as well as their characters, because a caller can fill the struct by hand.
bool valid_components(const UrlComponents& parts) {
    if (parts.scheme && !valid_scheme(*parts.scheme))
        return false;
    // build_url prints these parts only inside an authority, so without a host they would be lost
    // silently.
    if (!parts.host && (parts.user || parts.password || parts.port))
        return false;
    if (parts.password && !parts.user)
        return false;
    if (parts.user && !valid_part(*parts.user, Part::User))
        return false;
    if (parts.password && !valid_part(*parts.password, Part::Password))
        return false;
    if (parts.host && !valid_host(*parts.host))
        return false;
    if (parts.port && !valid_port(*parts.port))
        return false;
    if (parts.query && !valid_part(*parts.query, Part::QueryOrFragment))
        return false;
    if (parts.fragment && !valid_part(*parts.fragment, Part::QueryOrFragment))
        return false;
    return valid_path(parts);
}

// Splits "userinfo@host:port" into its parts.
bool parse_authority(std::string_view authority, UrlComponents& parts) {
    // Splits at the first '@'. A second one stays in the host or port, where validation refuses
    // it: "a@b@c" leaves the host "b@c".
    const auto at = authority.find('@');
    if (at != std::string_view::npos) {
        const auto userinfo = authority.substr(0, at);
        // Only the first colon separates, so "u:p:q@h" gives user u and password "p:q". Without a
        // colon the password stays absent, which differs from the empty one in "u:@h".
        const auto colon = userinfo.find(':');
        parts.user = std::string(userinfo.substr(0, colon));
        if (colon != std::string_view::npos)
            parts.password = std::string(userinfo.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }
    std::size_t host_end = authority.size();
    if (!authority.empty() && authority.front() == '[') {
        // Colons inside the brackets belong to the literal, so the port is looked for only after
        // ']': "[::1]:443" has host_end 5 and port "443". Anything but ':' after the bracket is
        // malformed.
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host_end = close + 1;
        if (host_end < authority.size() && authority[host_end] != ':')
            return false;
    } else {
        host_end = std::min(authority.find(':'), authority.size());
    }
    parts.host = std::string(authority.substr(0, host_end));
    // "h:" gives a port that is present but empty, so build_url can print the colon again.
    if (host_end < authority.size())
        parts.port = std::string(authority.substr(host_end + 1));
    return true;
}

} // namespace

std::optional<UrlComponents> parse_url(std::string_view text) {
    if (text.size() > max_url_length)
        return std::nullopt;
    UrlComponents parts;
    std::string_view rest = text;

    std::size_t cursor = 0;
    // Scans for a scheme, whose first character must be a letter. It counts only if ':' stops the
    // scan, so "example.com:443/x" has the scheme "example.com" and the path "443/x".
    while (cursor < rest.size() &&
           (is_alpha(rest[cursor]) || (cursor > 0 && (is_digit(rest[cursor]) || rest[cursor] == '+' ||
                                                      rest[cursor] == '-' || rest[cursor] == '.'))))
        ++cursor;
    if (cursor > 0 && cursor < rest.size() && rest[cursor] == ':') {
        parts.scheme = std::string(rest.substr(0, cursor));
        rest.remove_prefix(cursor + 1);
    }

    // The fragment is cut off first because it may contain '?': "a#b?c" has the fragment "b?c" and
    // no query. Both must be gone before the authority is measured, or "//h?x/y" would yield the
    // authority "h?x" instead of "h".
    const auto hash = rest.find('#');
    if (hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    const auto question = rest.find('?');
    if (question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto authority_end = std::min(rest.find('/'), rest.size());
        if (!parse_authority(rest.substr(0, authority_end), parts))
            return std::nullopt;
        rest.remove_prefix(authority_end);
    }
    parts.path = std::string(rest);

    // Up to here the parts are raw slices of the text; this check is what refuses forbidden
    // characters and broken escapes.
    if (!valid_components(parts))
        return std::nullopt;
    return parts;
}

std::optional<std::string> build_url(const UrlComponents& parts) {
    if (!valid_components(parts))
        return std::nullopt;
    std::string text;
    if (parts.scheme)
        text += *parts.scheme + ':';
    if (parts.host) {
        text += "//";
        if (parts.user) {
            text += *parts.user;
            if (parts.password)
                text += ':' + *parts.password;
            text += '@';
        }
        text += *parts.host;
        if (parts.port)
            text += ':' + *parts.port;
    }
    text += parts.path;
    if (parts.query)
        text += '?' + *parts.query;
    if (parts.fragment)
        text += '#' + *parts.fragment;
    return text;
}

std::optional<UrlComponents> resolve_url(const UrlComponents& base, const UrlComponents& reference) {
    if (!base.scheme)
        return std::nullopt;
    if (reference.scheme)
        return reference;
    // Starts from the reference, so its fragment is kept and the base's fragment is never
    // inherited.
    UrlComponents target = reference;
    target.scheme = base.scheme;
    // A reference with its own host, such as "//other/x", takes only the scheme; the base's
    // credentials and port do not follow it to another host.
    if (!reference.host) {
        target.user = base.user;
        target.password = base.password;
        target.host = base.host;
        target.port = base.port;
        if (reference.path.empty()) {
            target.path = base.path;
            if (!reference.query)
                target.query = base.query;
        } else if (reference.path.front() != '/') {
            // Replaces everything after the base path's last slash: "/a/b" with "c" gives "/a/c".
            // A base with a host but an empty path gets a '/' in front, as valid_path requires.
            const auto slash = base.path.rfind('/');
            if (slash != std::string::npos)
                target.path = base.path.substr(0, slash + 1) + reference.path;
            else if (base.host)
                target.path = '/' + reference.path;
        }
    }
    // The merged parts are checked together because the base has not been validated in this
    // function.
    if (!valid_components(target))
        return std::nullopt;
    return target;
}

} // namespace quorvel_ui
