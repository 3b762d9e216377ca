// Tests of the address parser and builder (web/url_components.h): parts told apart from empty ones, refused
// texts, relative references, and the build that must give back exactly the text parsed.
#include "web/url_components.h"

#include <gtest/gtest.h>

namespace quorvel_ui {
namespace {

using Part = std::optional<std::string>;

// One row of the parse table. A part given as {} must come back absent, while "" means its
// delimiter was in the text with nothing behind it. The path is no optional, since a text without
// one has an empty path.
struct Parsed {
    const char* text;
    Part scheme, user, password, host, port;
    const char* path;
    Part query, fragment;
};

const Parsed parsed_cases[] = {
    {"https://host/a/b?q=1#f", "https", {}, {}, "host", {}, "/a/b", "q=1", "f"},
    {"https://@host/", "https", "", {}, "host", {}, "/", {}, {}},
    {"https://:@host/", "https", "", "", "host", {}, "/", {}, {}},
    {"https://u:p:q@host:8443", "https", "u", "p:q", "host", "8443", "", {}, {}},
    {"https://host:/", "https", {}, {}, "host", "", "/", {}, {}},
    {"https://host/#", "https", {}, {}, "host", {}, "/", {}, ""},
    {"https://host/?", "https", {}, {}, "host", {}, "/", "", {}},
    {"https:///path", "https", {}, {}, "", {}, "/path", {}, {}},
    {"HTTPS://Host.Example/%41", "HTTPS", {}, {}, "Host.Example", {}, "/%41", {}, {}},
    {"https://[::1]:9/x", "https", {}, {}, "[::1]", "9", "/x", {}, {}},
    {"https:host/x", "https", {}, {}, {}, {}, "host/x", {}, {}},
    {"/only/a/path?x", {}, {}, {}, {}, {}, "/only/a/path", "x", {}},
    {"//other.example/x", {}, {}, {}, "other.example", {}, "/x", {}, {}},
    {"relative/path", {}, {}, {}, {}, {}, "relative/path", {}, {}},
    {"", {}, {}, {}, {}, {}, "", {}, {}},
};

TEST(UrlComponents, ParsesEachPartAndTellsAbsentFromEmpty) {
    for (const auto& expected : parsed_cases) {
        SCOPED_TRACE(expected.text);
        const auto parts = parse_url(expected.text);
        // Stops the test on a refused text, because the lines below read through the optional.
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->scheme, expected.scheme);
        EXPECT_EQ(parts->user, expected.user);
        EXPECT_EQ(parts->password, expected.password);
        EXPECT_EQ(parts->host, expected.host);
        EXPECT_EQ(parts->port, expected.port);
        EXPECT_EQ(parts->path, expected.path);
        EXPECT_EQ(parts->query, expected.query);
        EXPECT_EQ(parts->fragment, expected.fragment);
        EXPECT_EQ(build_url(*parts), std::string(expected.text));
    }
}

TEST(UrlComponents, RefusesTextOutsideTheSyntax) {
    const char* refused[] = {
        "https://host/a b",
        "https://host/a\tb",
        "https://host/\n",
        "https://host/a\\b",
        "https://host/?a\\b",
        "https://ho st/",
        "https://a@b@host/",
        "https://host:44a/",
        "https://host:65536/",
        "https://host/%4",
        "https://host/%zz",
        "https://[::1/",
        "https://[::1]x/",
        "https://host/\xc3\xa9",
        "https://host/<x>",
        "https://ho%st/",
        "1ab:rest",
        "a:b/c\"d",
        "https://host/#a#b",
        "https://host/{x}",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_url(text));
    }
    EXPECT_FALSE(parse_url(std::string("https://host/a\0b", 16)));
    // The prefix has 13 characters, so this text is 13 over the limit and the next one exactly at
    // it, which is still accepted.
    EXPECT_FALSE(parse_url("https://host/" + std::string(max_url_length, 'a')));
    EXPECT_TRUE(parse_url("https://host/" + std::string(max_url_length - 13, 'a')));
}

TEST(UrlComponents, BuildRefusesPartsThatFormNoAddress) {
    UrlComponents no_slash;
    no_slash.scheme = "https";
    no_slash.host = "host";
    no_slash.path = "path";
    UrlComponents password_alone = *parse_url("https://host/");
    password_alone.password = "secret";
    UrlComponents user_without_host;
    user_without_host.scheme = "https";
    user_without_host.user = "u";
    UrlComponents looks_like_authority;
    looks_like_authority.scheme = "https";
    looks_like_authority.path = "//host/x";
    UrlComponents bad_scheme = *parse_url("https://host/");
    bad_scheme.scheme = "ht tps";
    UrlComponents bad_host = *parse_url("https://host/");
    bad_host.host = "host/evil";
    // Without a scheme, "a:b" would read back as scheme "a" and path "b".
    UrlComponents colon_segment;
    colon_segment.path = "a:b";
    for (const auto& parts : {no_slash, password_alone, user_without_host, looks_like_authority, bad_scheme,
                              bad_host, colon_segment})
        EXPECT_FALSE(build_url(parts));
}

TEST(UrlComponents, ResolvesReferencesAgainstABase) {
    const auto base = *parse_url("https://host:8443/dir/file?old");
    // A reference keeps what it does not name: "?new" keeps the path, "#frag" the query too, and
    // "//other/x" only the scheme, so port 8443 is gone. "next" replaces what follows the last
    // slash, and "../up" is joined without collapsing the dots.
    const std::pair<const char*, const char*> cases[] = {
        {"https://other/x", "https://other/x"},     {"http://other/x", "http://other/x"},
        {"//other/x", "https://other/x"},           {"/abs?q", "https://host:8443/abs?q"},
        {"next", "https://host:8443/dir/next"},     {"../up", "https://host:8443/dir/../up"},
        {"?new", "https://host:8443/dir/file?new"}, {"#frag", "https://host:8443/dir/file?old#frag"},
        {"", "https://host:8443/dir/file?old"},     {"//u@other/", "https://u@other/"},
    };
    for (const auto& [reference, expected] : cases) {
        SCOPED_TRACE(reference);
        const auto target = resolve_url(base, *parse_url(reference));
        ASSERT_TRUE(target);
        EXPECT_EQ(build_url(*target), std::string(expected));
    }
    // The base path is empty, so the slash between host and "x" has to be added by the resolving.
    EXPECT_EQ(build_url(*resolve_url(*parse_url("https://host"), *parse_url("x"))), "https://host/x");
    EXPECT_FALSE(resolve_url(*parse_url("/no/scheme"), *parse_url("x")));
}

} // namespace
} // namespace quorvel_ui
