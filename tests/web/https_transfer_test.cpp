// Tests of what every HTTPS transfer shares (web/https_transfer.h) that the download and website tests cannot
// see, since their own rules act first: the transfer itself speaks HTTPS only, hands every redirect to its
// owner instead of following it, and never sends the user's stored credentials.
#include "web/https_transfer.h"

#include "tests/platform/bundle_fixture.h"
#include "tests/web/web_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace quorvel_ui {
namespace {

using quorvel_test::http_response;
using quorvel_test::HttpConnection;
using quorvel_test::HttpRequest;
using quorvel_test::TlsTestServer;

class CollectedResponse : public TransferEvents {
public:
    bool on_head(const ResponseHead& response) override {
        head = response;
        return true;
    }
    bool on_body(std::string_view chunk) override {
        body += chunk;
        return true;
    }
    std::optional<ResponseHead> head;
    std::string body;
};

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name))
            saved = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> saved;
};

class HttpsTransferTest : public ::testing::Test {
protected:
    quorvel_test::SeamSettings seam;
    TlsTestServer server{[this](const HttpRequest& request, HttpConnection& connection) {
        if (request.target == "/moved")
            connection.write(http_response(302, "moved", {"Location: " + server.url("/page")}));
        else
            connection.write(http_response(200, "page"));
    }};
    HttpsTransfer transfer{TransferSettings{"QuorvelBootstrap test", {}, 5, 30, 0}};

    void SetUp() override { seam.use_official_host(server); }
};

TEST_F(HttpsTransferTest, SpeaksHttpsOnlyAndContactsNothingElse) {
    // A file of the test's own, watched for opens: a transfer that read it would hand nothing on, since no
    // response head comes before its bytes, so only the watch tells whether the file was opened at all.
    const quorvel_test::TemporaryFolder folder;
    const auto file = folder.path() / "page";
    std::ofstream(file) << "page";
    const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(inotify_add_watch(opens, file.c_str(), IN_OPEN), 0);

    const std::string port = std::to_string(server.port());
    for (const std::string& address :
         std::vector<std::string>{"http://127.0.0.1:" + port + "/page", "ftp://127.0.0.1:" + port + "/page",
                                  "file://" + file.string(), "gopher://127.0.0.1:" + port + "/page",
                                  "dict://127.0.0.1:" + port + "/page"}) {
        SCOPED_TRACE(address);
        CollectedResponse response;
        EXPECT_FALSE(transfer.perform(address, response));
        EXPECT_FALSE(response.head);
        EXPECT_EQ(response.body, "");
    }
    EXPECT_EQ(server.connections(), 0u);
    alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
    const ssize_t read_bytes = read(opens, events, sizeof events);
    const int read_error = errno;
    EXPECT_EQ(read_bytes, -1) << "the transfer opened " << file;
    EXPECT_EQ(read_error, EAGAIN);
    close(opens);

    CollectedResponse response;
    EXPECT_TRUE(transfer.perform(server.url("/page"), response));
    EXPECT_EQ(response.body, "page");
}

TEST_F(HttpsTransferTest, HandsARedirectToItsOwnerWithoutFollowingIt) {
    CollectedResponse response;
    EXPECT_TRUE(transfer.perform(server.url("/moved"), response));
    ASSERT_TRUE(response.head);
    EXPECT_EQ(response.head->status, 302);
    EXPECT_EQ(response.head->location, server.url("/page"));
    EXPECT_EQ(response.body, "moved");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/moved");
}

TEST_F(HttpsTransferTest, NeverSendsTheCredentialsOfTheUsersNetrc) {
    const quorvel_test::TemporaryFolder home;
    std::ofstream(home.path() / ".netrc") << "machine localhost login player password secret\n"
                                          << "machine 127.0.0.1 login player password secret\n"
                                          << "default login player password secret\n";
    const ScopedVariable variable("HOME", home.path().string());
    CollectedResponse response;
    ASSERT_TRUE(transfer.perform(server.url("/page"), response));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].headers.count("authorization"), 0u);
}

} // namespace
} // namespace quorvel_ui
