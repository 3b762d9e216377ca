// The server status token against the bodies the website may send; exercises content/server_status.cpp.
#include "content/server_status.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel_ui {
namespace {

// Passes raw response bodies to parse_server_status() and expects one of three states; text that
// is not exactly one known word gives Unavailable instead of an error.
struct StatusCase {
    std::string body;
    ServerState expected;
};

TEST(ParseServerStatus, MapsEveryBodyToOneState) {
    using enum ServerState;
    const std::string bom = "\xEF\xBB\xBF";
    // One byte order mark is dropped first, then ASCII white space at both ends. A mark after a
    // space, a second mark, a no-break space or a NUL stays in the text and spoils the match.
    const StatusCase cases[] = {
        {"online", Online},
        {"offline", Offline},
        {"ONLINE\r\n", Online},
        {"OfFlInE\t", Offline},
        {" \t\n\v\f\ronline \t\n\v\f\r", Online},
        {bom + "Offline", Offline},
        {bom + " online", Online},
        {bom + "\r\noffline\n", Offline},
        {"", Unavailable},
        {bom, Unavailable},
        {" \t\r\n", Unavailable},
        {"on line", Unavailable},
        {"online.", Unavailable},
        {"online1", Unavailable},
        {"onlin", Unavailable},
        {"offline offline", Unavailable},
        {"unknown", Unavailable},
        {bom + bom + "online", Unavailable},
        {" " + bom + "online", Unavailable},
        {"\xEF\xBB"
         "online",
         Unavailable},
        {"\xC2\xA0online\xC2\xA0", Unavailable},
        {std::string("online\0", 7), Unavailable},
    };
    for (const auto& [body, expected] : cases) {
        // PrintToString escapes control bytes, which keeps blank-looking bodies apart in a
        // failure.
        SCOPED_TRACE(testing::PrintToString(body));
        EXPECT_EQ(parse_server_status(body), expected);
    }
}

} // namespace
} // namespace quorvel_ui
