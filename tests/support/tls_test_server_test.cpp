// The loopback HTTPS fixture itself: trusted by a client given the test authority, refused otherwise, and
// able to drop a connection mid-body.
#include "tests/support/tls_test_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

using namespace quorvel_test;

// Drives the server with libcurl as the client: get() makes one request, trusting the given
// authority, and returns curl's code, the HTTP status and the body received. The tests cover a
// full exchange, a refused certificate, a body cut short and a shutdown while a handler is still
// waiting.
struct Result {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

Result get(const std::string& url, const std::string& ca_file) {
    Result result;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            // Any other count would make curl abort the transfer with a write error.
            return size * count;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);
    return result;
}

TEST(TlsTestServer, ServesTheHandlersBytesToAClientThatTrustsTheTestAuthority) {
    TlsTestServer server([](const HttpRequest& request, HttpConnection& connection) {
        // The key is lower case because the server stores header names that way.
        connection.write(
            http_response(200, request.method + " " + request.target + " " + request.headers.at("host")));
    });
    const Result result = get(server.url("/file?x=1"), TestCertificates::trusted().ca_file);
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "GET /file?x=1 localhost:" + std::to_string(server.port()));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.connections(), 1u);
}

TEST(TlsTestServer, IsRefusedByAClientThatTrustsAnotherAuthority) {
    TlsTestServer server(
        [](const HttpRequest&, HttpConnection& connection) { connection.write(http_response(200, "x")); },
        TestCertificates::untrusted());
    // The client gives up during the handshake, so no request head arrives and the handler does
    // not run.
    EXPECT_EQ(get(server.url("/"), TestCertificates::trusted().ca_file).code, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(server.requests().empty());
}

TEST(TlsTestServer, DropsAConnectionMidBody) {
    TlsTestServer server([](const HttpRequest&, HttpConnection& connection) {
        // Announces 100 bytes but sends four, so curl keeps "half" and must still report a
        // failure.
        connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf");
        connection.drop();
    });
    const Result result = get(server.url("/"), TestCertificates::trusted().ca_file);
    EXPECT_NE(result.code, CURLE_OK);
    EXPECT_EQ(result.body, "half");
}

TEST(TlsTestServer, StopsWhileAHandlerWaitsForever) {
    auto server = std::make_unique<TlsTestServer>([](const HttpRequest&, HttpConnection& connection) {
        connection.wait_for_stop(std::chrono::hours(1));
    });
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, server->url("/").c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, TestCertificates::trusted().ca_file.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 300L);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OPERATION_TIMEDOUT);
    curl_easy_cleanup(curl);
    // Destruction has to wake the handler; otherwise joining its thread would hold the test for
    // the rest of the hour.
    server.reset();
}

} // namespace
