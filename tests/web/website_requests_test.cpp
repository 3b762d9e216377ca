// Tests of the website requests (web/website_requests.h): the address policy, refused before any connection,
// and fetch against a real HTTPS server answering as the official host on port 443.
#include "web/website_requests.h"

#include "official_website.h"
#include "tests/support/time_bounds.h"
#include "tests/web/web_test_support.h"
#include "ui/utf8.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <semaphore>
#include <thread>

namespace quorvel_ui {
namespace {

using quorvel_test::http_response;
using quorvel_test::HttpConnection;
using quorvel_test::HttpRequest;
using quorvel_test::TlsTestServer;

constexpr const char* not_official = "Request must use the official HTTPS website.";
constexpr const char* unavailable = "Website is temporarily unavailable.";
constexpr const char* too_large = "Website response is too large.";

using quorvel_test::message_of;

// Widens each char on its own without decoding, which is right for ASCII text such as a host name
// and wrong for multi-byte UTF-8.
std::wstring wide(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

const std::wstring origin(official_website_origin_wide);
const std::wstring host = wide(official_website_host);

// Gives each test a server that answers as the official host. Members are destroyed in reverse
// order: the server goes first, while the `answer` it calls still exists, and the seam's settings
// are restored last. A test assigns `answer` before its first request, because calling an empty
// std::function throws.
class WebsiteTest : public ::testing::Test {
protected:
    quorvel_test::SeamSettings seam;
    std::function<void(const HttpRequest&, HttpConnection&)> answer;
    // The handler looks `answer` up at each request, so a test can change the reply without a new
    // server.
    TlsTestServer server{
        [this](const HttpRequest& request, HttpConnection& connection) { answer(request, connection); }};

    // The port to redirect to is known only once the server member has been constructed.
    void SetUp() override { seam.use_official_host(server); }

    // Drops the body of a fetch that succeeds and gives no_failure for it, so one comparison
    // covers both outcomes.
    std::string failure(std::uint64_t limit, const std::wstring& address = origin + L"/launcher/x") {
        return message_of([&] { fetch(address, limit, "text/plain"); });
    }
};

TEST_F(WebsiteTest, RefusesEveryAddressOutsideTheOfficialWebsite) {
    // The server would answer any of these requests with a good page, so an address that slipped
    // past the policy would show up as no_failure.
    answer = [](const HttpRequest&, HttpConnection& connection) {
        connection.write(http_response(200, "ok"));
    };
    const std::wstring refused[] = {
        L"http://" + host + L"/a",
        L"HTTPS://" + host + L"/a",
        L"https://other.example/a",
        L"https://" + host + L".evil.example/a",
        L"https://user@" + host + L"/a",
        L"https://@" + host + L"/a",
        L"https://user:secret@" + host + L"/a",
        L"https://:secret@" + host + L"/a",
        origin + L"/a#top",
        origin + L"/a#",
        L"https://" + host + L":8443/a",
        L"https://" + host + L":/a",
        origin + L"/a?x=\\y",
        origin + L"/a\tb",
        origin + L"/a\nb",
        origin + L"/a\rb",
        origin + L"/a b",
        L"",
        L"not an address",
    };
    for (const auto& address : refused) {
        SCOPED_TRACE(to_utf8(address));
        EXPECT_EQ(message_of([&] { fetch(address, 256, "text/plain"); }), not_official);
    }
    // Text that is no Unicode fails in its conversion, with the conversion's own error.
    EXPECT_THROW(fetch(origin + L"/" + wchar_t(0xD800), 256, "text/plain"), std::range_error);
    // None of the refusals above opened a connection, the failed conversion included.
    EXPECT_EQ(server.connections(), 0u);

    // Naming the default port is allowed. This also proves that the server could be reached all
    // along, so the count of zero above was the policy's doing.
    EXPECT_EQ(fetch(L"https://" + host + L":443/a", 256, "text/plain"), "ok");
    EXPECT_EQ(server.connections(), 1u);
}

TEST_F(WebsiteTest, ReturnsTheBodyWithOrWithoutAnAnnouncedLength) {
    // The length is given because the text holds a NUL, where a plain C string would end: 6 bytes
    // for `line\r\n`, 1 for the NUL, 6 for `binary` and 1 for 0xff make 14.
    const std::string body = std::string("line\r\n\0binary\xff", 14);
    bool announce = true;
    // Captured by reference, so that changing `announce` between the two fetches changes the next
    // reply.
    answer = [&](const HttpRequest&, HttpConnection& connection) {
        connection.write(http_response(200, body, {}, announce));
    };
    EXPECT_EQ(fetch(origin + L"/launcher/news.asp?page=1", 1024, "application/json"), body);
    announce = false;
    EXPECT_EQ(fetch(origin + L"/launcher/news.asp?page=1", 1024, "application/json"), body);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/launcher/news.asp?page=1");
    // The redirection changes only where the connection goes: the request still names the official
    // host, not the loopback address.
    EXPECT_EQ(requests[0].headers.at("host"), to_utf8(host));
    EXPECT_EQ(requests[0].headers.at("user-agent"), "TessarynLauncher/1.0");
    EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
    EXPECT_EQ(requests[0].headers.count("cookie"), 0u);
    // Two fetches make two connections; none is kept for the next request.
    EXPECT_EQ(server.connections(), 2u);
}

// Anyone on the path can end the TCP connection: a body is whole only when its length was announced, its
// chunks ended, or the server closed TLS with its close_notify alert.
TEST_F(WebsiteTest, RefusesABodyThatMayHaveBeenCutShort) {
    // One reply and the way its connection ends; `whole` says whether fetch must return the body
    // or fail.
    struct Case {
        const char* name;
        std::string response;
        bool close_notify;
        bool whole;
    };
    // One chunk of 4 bytes without the closing chunk of size 0; the case that ends properly
    // appends `0\r\n\r\n`.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nfeed\r\n";
    // Only the first two rows turn on close_notify, because nothing else marks the end of their
    // body. In the others the announced length or the chunks decide: a complete body is accepted
    // without the alert, and a cut one is refused even with it.
    const Case cases[] = {
        {"ended by the connection, closed cleanly", http_response(200, "feed", {}, false), true, true},
        {"ended by the connection, closed without close_notify", http_response(200, "feed", {}, false), false,
         false},
        {"announced length, closed without close_notify", http_response(200, "feed"), false, true},
        {"announced length, cut short", http_response(200, "feed").substr(0, 50), false, false},
        {"announced length, cut short, closed cleanly", http_response(200, "feed").substr(0, 50), true,
         false},
        {"chunks ended, closed without close_notify", chunked + "0\r\n\r\n", false, true},
        {"chunks cut short", chunked, false, false},
        {"chunks cut short, closed cleanly", chunked, true, false},
    };
    for (const Case& served : cases) {
        SCOPED_TRACE(served.name);
        // The client can be done while the previous case's handler still drops its connection.
        server.wait_until_idle();
        // Assigned only after the wait above, since the server's handler calls this same
        // std::function and must not be running while it is replaced.
        answer = [&](const HttpRequest&, HttpConnection& connection) {
            connection.write(served.response);
            if (!served.close_notify)
                connection.drop();
        };
        EXPECT_EQ(failure(256), served.whole ? quorvel_test::no_failure : "Website request failed.");
    }
}

TEST_F(WebsiteTest, RefusesEveryStatusButOkWithoutFollowingRedirects) {
    int status = 0;
    // Each status carries a Location on the official website itself, which the address policy
    // would let through. A client that followed it would show up below as a request for
    // /elsewhere.
    answer = [&](const HttpRequest&, HttpConnection& connection) {
        connection.write(http_response(status, status == 204 ? "" : "page",
                                       {"Location: " + std::string(official_website_origin) + "/elsewhere"}));
    };
    // 204 and 206 belong to the success class too, yet are refused: only 200 promises the complete
    // content.
    for (int refused : {204, 206, 301, 302, 303, 307, 404, 500}) {
        SCOPED_TRACE(refused);
        status = refused;
        EXPECT_EQ(failure(256), unavailable);
    }
    for (const auto& request : server.requests())
        EXPECT_EQ(request.target, "/launcher/x");
}

TEST_F(WebsiteTest, HoldsTheByteLimit) {
    // Atomic because the handler sets it while the test's own thread reads it.
    std::atomic<bool> body_sent{false};
    std::size_t size = 0;
    bool announce = true;
    bool head_only = false;
    answer = [&](const HttpRequest&, HttpConnection& connection) {
        // The body is the last `size` bytes of the response, so cutting that many from the end
        // leaves exactly the head, which still announces the full length.
        const std::string response = http_response(200, std::string(size, 's'), {}, announce);
        if (head_only) {
            // The head alone: a client that waited for the body would never finish.
            connection.write(std::string_view(response).substr(0, response.size() - size));
            connection.wait_for_stop(std::chrono::minutes(5));
            return;
        }
        // Set before the write, so the flag is up even when the client hangs up during the body.
        body_sent = true;
        connection.write(response);
    };

    // An announced 300 against a limit of 256 has to be refused from the head alone, before a byte
    // of the body exists.
    size = 300;
    head_only = true;
    EXPECT_EQ(failure(256), too_large);
    EXPECT_FALSE(body_sent);
    head_only = false;

    // With no length announced, the limit can only be held by counting what arrives: 256 bytes are
    // exactly the limit and pass, 257 fail.
    announce = false;
    size = 256;
    EXPECT_EQ(fetch(origin + L"/s", 256, "text/plain"), std::string(256, 's'));
    size = 257;
    EXPECT_EQ(failure(256), too_large);

    announce = true;
    // fetch_news_image takes no limit from its caller; a body of 2 * 1024 * 1024 = 2097152 bytes
    // must still come through it whole.
    size = 2097152;
    EXPECT_EQ(fetch_news_image(origin + L"/launcher/images/hero.jpg"), std::string(2097152, 's'));
    EXPECT_EQ(server.requests().back().headers.at("accept"), "image/jpeg, image/png");
}

TEST_F(WebsiteTest, EntryPointsAskForTheirKindOfContent) {
    const std::string feed = R"({"schema_version": 1, "articles": []})";
    // The status is served with a UTF-8 byte order mark, a leading space and a trailing newline,
    // all of which the reader has to ignore to find Online.
    answer = [&](const HttpRequest& request, HttpConnection& connection) {
        connection.write(http_response(
            200, request.target == "/launcher/server_status.asp" ? "\xef\xbb\xbf Online\n" : feed));
    };
    EXPECT_EQ(fetch_server_status(), ServerState::Online);
    EXPECT_TRUE(fetch_news(DefaultNewsUrl).empty());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.at("accept"), "text/plain");
    EXPECT_EQ(requests[1].target, "/launcher/news.asp");
    EXPECT_EQ(requests[1].headers.at("accept"), "application/json");

    // This call gives no articles and makes no request: the connection count stays at 2.
    EXPECT_TRUE(fetch_news(L"").empty());
    EXPECT_EQ(server.connections(), 2u);
}

TEST_F(WebsiteTest, AServerThatNeverAnswersEndsTheRequest) {
    // Half the real time-outs: the transfer's own (5 s) still ends it before the caller's wait (6 s).
    test_seam::settings().time_scale = 0.5;
    // The handler writes nothing and holds the connection far longer than the client's time-outs,
    // so only the client can end the request.
    answer = [](const HttpRequest&, HttpConnection& connection) {
        connection.wait_for_stop(std::chrono::minutes(5));
    };
    EXPECT_EQ(failure(256), "Website request failed.");
}

// The window sets its stop flag when it closes: a request in flight ends at once, not at its time-out, and
// one asked for afterwards makes no connection.
TEST_F(WebsiteTest, AStopEndsARequestToAServerThatNeverAnswers) {
    // Released by the handler once the request has arrived, so the stop is certain to fall into a
    // request in flight and not before its connection.
    std::binary_semaphore requested{0};
    answer = [&](const HttpRequest&, HttpConnection& connection) {
        requested.release();
        connection.wait_for_stop(std::chrono::minutes(5));
    };
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point stopped_at;
    std::thread stopper([&] {
        requested.acquire();
        // Gives the client time to settle into waiting for the reply before the flag is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Written before `stop` is set: once fetch has seen the flag, this time can be read below
        // even though the thread is joined only afterwards.
        stopped_at = std::chrono::steady_clock::now();
        stop = true;
    });
    EXPECT_EQ(message_of([&] { fetch_news_image(origin + L"/uploads/a.jpg", &stop); }),
              "Website request failed.");
    const auto waited = std::chrono::steady_clock::now() - stopped_at;
    stopper.join();
    // The transfer's own time-out is 10 s; a stop is seen within milliseconds.
    EXPECT_LT(waited, quorvel_test::scaled(std::chrono::milliseconds(500)));
    // The stopped request was not tried again on a second connection.
    EXPECT_EQ(server.connections(), 1u);

    // `stop` is still set, so both entry points fail at their start and the count remains 1.
    EXPECT_EQ(message_of([&] { fetch_server_status(&stop); }), "Website request failed.");
    EXPECT_EQ(message_of([&] { fetch_news(DefaultNewsUrl, &stop); }), "Website request failed.");
    EXPECT_EQ(server.connections(), 1u);
}

// Signed by an authority the client does not trust, or by the trusted one for another host: no request
// reaches the server.
TEST_F(WebsiteTest, AServerItMustNotBelieveFails) {
    for (const auto* certificates :
         {&quorvel_test::TestCertificates::untrusted(), &quorvel_test::TestCertificates::for_another_host()}) {
        // The impostor would answer with a good page, so a client that accepted its certificate
        // would return `ok` and fail the comparison.
        TlsTestServer impostor(
            [](const HttpRequest&, HttpConnection& connection) { connection.write(http_response(200, "ok")); },
            *certificates);
        // Replaces the redirection made in SetUp, so that the official host now leads to the
        // impostor.
        seam.use_official_host(impostor);
        EXPECT_EQ(failure(256), "Website request failed.");
        // Shows that the client got as far as connecting; otherwise an unreachable server would
        // pass for a refused certificate.
        EXPECT_GE(impostor.connections(), 1u);
        EXPECT_TRUE(impostor.requests().empty()) << certificates->certificate_file;
    }
}

} // namespace
} // namespace quorvel_ui
