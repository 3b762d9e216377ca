// Tests of the installer download (web/installer_download.h) against a real HTTPS server on loopback: the
// address rule, the release checks, the cached file, redirects, statuses, sizes, digests, broken transfers,
// an untrusted server, a file system that refuses the bytes, and the progress the footer is given.
#include "web/installer_download.h"

#include "tests/support/time_bounds.h"
#include "tests/web/web_test_support.h"
#include "ui/window.h"
#include "ui/window_impl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace quorvel_bootstrap {
namespace {

using quorvel_test::http_response;
using quorvel_test::HttpConnection;
using quorvel_test::HttpRequest;
using quorvel_test::TlsTestServer;

// The messages are spelled out here in full and compared exactly, so a change of wording in the
// download code fails these tests. This one is expected both from `https` on its own and from
// `download` when its first address is refused.
constexpr const char* unsafe_address =
    "Installer download must use a direct HTTPS address without credentials.";
// An address refused in a Location header has its own message, apart from the one for the address
// the caller passed in.
constexpr const char* unsafe_redirect = "The installer download redirected to an unsafe address.";
// Expected for a final answer whose status is not 200, which includes a 301 or 302 that names no
// Location to go to.
constexpr const char* unavailable = "The installer download is unavailable. Please try again later.";
// Covers a body that is too short as well as one with the wrong digest. A body that is too long is
// reported by a different message.
constexpr const char* failed_check =
    "The installer failed its integrity check. Select Retry to download a fresh copy.";

using quorvel_test::message_of;

// An accepted address must come back unchanged, character for character. A refused one ends in an
// error, which `message_of` turns into text that can be compared.
TEST(InstallerAddress, AcceptsOnlyDirectHttpsAddresses) {
    // These span the forms that must pass: a port, a query with a percent escape, no path at all,
    // and a bracketed IPv6 host.
    for (const char* accepted : {"https://cdn.example/pkg", "https://cdn.example:8443/a/pkg?sig=1&x=%20",
                                 "https://cdn.example", "https://[::1]:9443/pkg"})
        EXPECT_EQ(https(accepted), accepted);

    // Groups of refusals: a scheme that is not exactly lower-case "https", a missing host or
    // scheme, user information even when it is empty, a fragment even when it is empty, blanks and
    // control characters, a backslash, and text that is no address. The empty forms matter because
    // a parser may report "@" or "#" with nothing beside it as absent.
    const char* refused[] = {
        "HTTPS://cdn.example/pkg",
        "Https://cdn.example/pkg",
        "http://cdn.example/pkg",
        "ftp://cdn.example/pkg",
        "https:///pkg",
        "https:cdn.example/pkg",
        "//cdn.example/pkg",
        "https://user@cdn.example/",
        "https://@cdn.example/",
        "https://u:p@cdn.example/",
        "https://:p@cdn.example/",
        "https://cdn.example/#",
        "https://cdn.example/#f",
        "https://cdn.example/a b",
        "https://cdn.example/\t",
        "https://cdn.example/\r\n",
        " https://cdn.example/",
        "https://cdn.example/a\\b",
        "",
        "not an address",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(message_of([&] { https(text); }), unsafe_address);
    }
}

// Each test gets a new fixture with its own folder, so files left by one test cannot act as the
// cached file of another. `destination` is built from `folder` and must stay declared after it,
// since members are initialised in the order of their declaration.
class DownloadTest : public ::testing::Test {
protected:
    quorvel_test::TemporaryFolder folder;
    quorvel_test::SeamSettings seam;
    std::filesystem::path destination = folder.path() / "Tessaryn.pkg";

    // Here `body` is the content the caller expects, not what the server sends: its digest goes
    // into the call. Tests can therefore serve something else and look at the message that
    // results. No window is passed, so no progress is published.
    std::string download_failure(const std::string& address, const std::string& body, std::uint64_t bytes) {
        return message_of(
            [&] { download(address, quorvel_test::sha256_hex(body), bytes, destination, nullptr); });
    }
};

TEST_F(DownloadTest, InstallerMatchesChecksSizeThenDigest) {
    const std::string body = "abc";
    quorvel_test::write_file(destination, body);
    // The published SHA-256 of "abc", written out so that this check does not rest on the
    // `sha256_hex` helper used elsewhere.
    const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_TRUE(installer_matches(destination, 3, digest));
    // The right digest with a size of 4 for a 3-byte file still gives false, so the digest alone
    // is not enough.
    EXPECT_FALSE(installer_matches(destination, 4, digest));
    EXPECT_FALSE(installer_matches(destination, 3, quorvel_test::sha256_hex("abd")));
    // The digest is compared as text, so the same value in upper-case hex does not match. The cast
    // to unsigned char is needed because `toupper` is undefined for negative values other than
    // EOF.
    std::string upper = digest;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(installer_matches(destination, 3, upper));
    // With an expected size of 1, a missing file is just a mismatch and raises no error.
    EXPECT_FALSE(installer_matches(folder.path() / "missing", 1, digest));

    // 3145745 bytes, an odd number, so reading in blocks of any even size ends with a partly
    // filled one, whose bytes must count in the digest too.
    const std::string large = quorvel_test::patterned_bytes(3 * 1048576 + 17);
    quorvel_test::write_file(destination, large);
    EXPECT_TRUE(installer_matches(destination, large.size(), quorvel_test::sha256_hex(large)));

    // A missing file reads as empty, so with a size of 0 it reaches the open; a folder opens but cannot be
    // read.
    EXPECT_EQ(message_of([&] { installer_matches(folder.path() / "missing", 0, digest); }),
              "Cannot read the downloaded installer.");
    EXPECT_EQ(message_of([&] { installer_matches(folder.path(), 0, digest); }),
              "Cannot finish checking the downloaded installer.");
}

// Wrong arguments must be found before the cached file is looked at. The file holds three bytes
// that do not have the given digest, so a call that got as far as the cache step would take it for
// a wrong copy and replace it.
TEST_F(DownloadTest, RefusesBadArgumentsAndLeavesTheDestinationAlone) {
    quorvel_test::write_file(destination, "old");
    // Well formed as a digest, though it does not belong to the file on disk. Each row below
    // departs from a valid call in one argument.
    const std::string digest(64, 'a');
    // The digest rows try 63 and 65 characters, upper case, and a "g" in the last place. The size
    // rows try 0 and 2147483649, which is one more than 2 to the power of 31.
    const struct {
        std::string address, sha256;
        std::uint64_t bytes;
        const char* message;
    } cases[] = {
        {"http://cdn.example/pkg", digest, 3, unsafe_address},
        {"https://cdn.example/pkg", std::string(63, 'a'), 3, "Installer release information is invalid."},
        {"https://cdn.example/pkg", std::string(65, 'a'), 3, "Installer release information is invalid."},
        {"https://cdn.example/pkg", std::string(64, 'A'), 3, "Installer release information is invalid."},
        {"https://cdn.example/pkg", std::string(63, 'a') + "g", 3,
         "Installer release information is invalid."},
        {"https://cdn.example/pkg", digest, 0, "Installer release information is invalid."},
        {"https://cdn.example/pkg", digest, (std::uint64_t{1} << 31) + 1,
         "Installer release information is invalid."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.address + " " + item.sha256 + " " + std::to_string(item.bytes));
        EXPECT_EQ(message_of([&] { download(item.address, item.sha256, item.bytes, destination, nullptr); }),
                  item.message);
        EXPECT_EQ(quorvel_test::read_file(destination), "old");
    }
}

TEST_F(DownloadTest, ServesAWholeFileWithTheRequestSettings) {
    // 716803 bytes, enough for the body to arrive in more than one piece.
    const std::string body = quorvel_test::patterned_bytes(700 * 1024 + 3);
    TlsTestServer server(
        [&](const HttpRequest&, HttpConnection& connection) { connection.write(http_response(200, body)); });
    download(server.url("/pkg?v=1"), quorvel_test::sha256_hex(body), body.size(), destination, nullptr);

    EXPECT_EQ(quorvel_test::read_file(destination), body);
    // Only the finished file may remain: the partial file and its record are gone once the
    // download succeeds.
    EXPECT_EQ(quorvel_test::folder_entries(folder.path()), std::vector<std::string>{"Tessaryn.pkg"});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/pkg?v=1");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "TessarynBootstrap/1.0");
    // The request carries no cookies or credentials and sets no conditions. There is no Range
    // either, because no earlier attempt left anything to continue.
    for (const char* stored : {"cookie", "authorization", "if-modified-since", "if-none-match", "range"})
        EXPECT_EQ(requests[0].headers.count(stored), 0u) << stored;
}

TEST_F(DownloadTest, FollowsFiveRedirectsAndRefusesTheSixth) {
    const std::string body = "installer";
    // "/hop/N" redirects N more times, alternately by relative and absolute Location values.
    TlsTestServer server([&](const HttpRequest& request, HttpConnection& connection) {
        // Skips the five characters of "/hop/", so "/hop/5" gives 5.
        const int left = std::stoi(request.target.substr(5));
        if (left == 0) {
            connection.write(http_response(200, body));
            return;
        }
        const std::string next = "/hop/" + std::to_string(left - 1);
        // An odd count gives a relative Location and an even one an absolute address. With the
        // status rule below, hop 5 answers 302 with "/hop/4", hop 4 answers 302 with a full
        // address, and hop 3 answers 307 with "/hop/2".
        const std::string location = left % 2 ? next : server.url(next);
        connection.write(http_response(left % 3 ? 302 : 307, "moved", {"Location: " + location}));
    });

    download(server.url("/hop/5"), quorvel_test::sha256_hex(body), body.size(), destination, nullptr);
    EXPECT_EQ(quorvel_test::read_file(destination), body);
    // Five redirects and the final 200 make six requests.
    EXPECT_EQ(server.requests().size(), 6u);

    // Without this the second download would find a verified cached file and send no request.
    std::filesystem::remove(destination);
    EXPECT_EQ(download_failure(server.url("/hop/6"), body, body.size()),
              "The installer download was redirected too many times. Please try again later.");
    // The second run asks for hops 6 down to 1, six more requests. The answer to "/hop/1" is the
    // sixth redirect, and "/hop/0" is not asked for.
    EXPECT_EQ(server.requests().size(), 12u);
    EXPECT_TRUE(quorvel_test::folder_entries(folder.path()).empty());
}

TEST_F(DownloadTest, RefusesRedirectsToUnsafeAddressesBeforeContactingThem) {
    // The handler holds this by reference, so each round must set it before its download begins.
    std::string location;
    TlsTestServer server([&](const HttpRequest& request, HttpConnection& connection) {
        if (request.target == "/start")
            connection.write(http_response(301, "", {"Location: " + location}));
        else
            connection.write(http_response(200, "x"));
    });
    const std::string port = std::to_string(server.port());
    // Mostly addresses of this same server, so the refusal cannot come from an unreachable host.
    // The two relative ones become unacceptable only by their "#" or their space, and the last has
    // no host.
    const std::string targets[] = {
        "http://localhost:" + port + "/plain",
        "HTTPS://localhost:" + port + "/upper",
        "https://user@localhost:" + port + "/u",
        "https://@localhost:" + port + "/e",
        "https://u:p@localhost:" + port + "/up",
        "/fragment#",
        "/with space",
        "https:///no-host",
    };
    for (const auto& target : targets) {
        SCOPED_TRACE(target);
        location = target;
        // Requests add up over the rounds, so each round compares with its own start: one more
        // request is "/start" itself, and a second would mean that the redirect was followed.
        const auto before = server.requests().size();
        EXPECT_EQ(download_failure(server.url("/start"), "x", 1), unsafe_redirect);
        EXPECT_EQ(server.requests().size(), before + 1);
        EXPECT_TRUE(quorvel_test::folder_entries(folder.path()).empty());
    }
}

TEST_F(DownloadTest, AcceptsOnlyStatus200) {
    const std::string body = "abc";
    int status = 0;
    TlsTestServer server([&](const HttpRequest&, HttpConnection& connection) {
        // A 204 answer has no body by the rules of HTTP. The other statuses carry exactly the
        // expected bytes, so only the status can be the reason for the refusal.
        connection.write(http_response(status, status == 204 ? "" : body));
    });
    // A server error is tried again (tests/web/download_retry_test.cpp); these are final at once.
    for (int refused : {204, 206, 301, 302, 403, 404}) {
        SCOPED_TRACE(refused);
        status = refused;
        EXPECT_EQ(download_failure(server.url("/pkg"), body, body.size()), unavailable);
        EXPECT_TRUE(quorvel_test::folder_entries(folder.path()).empty());
    }
}

TEST_F(DownloadTest, JudgesTheBodyAgainstTheExpectedSizeAndDigest) {
    const std::string expected = quorvel_test::patterned_bytes(4096);
    std::string served;
    TlsTestServer server([&](const HttpRequest&, HttpConnection& connection) {
        connection.write(http_response(200, served));
    });
    const auto address = server.url("/pkg");

    // One byte more than the 4096 expected.
    served = expected + "!";
    EXPECT_EQ(download_failure(address, expected, expected.size()),
              "The installer download exceeded its expected size.");
    EXPECT_TRUE(quorvel_test::folder_entries(folder.path()).empty());

    // The response is complete in itself but holds 4095 bytes. That counts as a failed check and
    // not as an interruption, so nothing is kept to be continued.
    served = expected.substr(1);
    EXPECT_EQ(download_failure(address, expected, expected.size()), failed_check);
    EXPECT_TRUE(quorvel_test::folder_entries(folder.path()).empty());

    // The size is right and a single bit differs, so only the digest can tell.
    served = expected;
    served[100] ^= 1;
    EXPECT_EQ(download_failure(address, expected, expected.size()), failed_check);
    EXPECT_TRUE(quorvel_test::folder_entries(folder.path()).empty());
}

TEST_F(DownloadTest, AFolderThatDoesNotExistCannotHoldTheDownload) {
    const std::string body = quorvel_test::patterned_bytes(64 * 1024);
    // The partial file lives beside the destination.
    TlsTestServer whole(
        [&](const HttpRequest&, HttpConnection& connection) { connection.write(http_response(200, body)); });
    EXPECT_EQ(message_of([&] {
                  // The server would deliver the right bytes, which leaves the missing folder as
                  // the only cause. The download must not create that folder, as the empty listing
                  // below shows.
                  download(whole.url("/pkg"), quorvel_test::sha256_hex(body), body.size(),
                           folder.path() / "missing" / "Tessaryn.pkg", nullptr);
              }),
              "Cannot save the installer download.");
    EXPECT_TRUE(quorvel_test::folder_entries(folder.path()).empty());
}

TEST_F(DownloadTest, AFileSystemThatRefusesTheBytesFailsTheDownload) {
    const std::string body = quorvel_test::patterned_bytes(1024 * 1024);
    TlsTestServer server(
        [&](const HttpRequest&, HttpConnection& connection) { connection.write(http_response(200, body)); });
    // Writes past the limit fail (EFBIG) instead of ending the process; the limit is the whole process's, so
    // it is lifted again before anything else runs. Half-way, the failure meets the bytes still arriving;
    // one byte short, only the last write fails, after the whole body has arrived.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // For the 1048576-byte body the limits are 524288 and 1048575.
    for (const std::size_t limit : {body.size() / 2, body.size() - 1}) {
        SCOPED_TRACE(limit);
        // By default SIGXFSZ ends the process, so it must be ignored before the limit is lowered.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered. A process without privileges may raise it again up to
        // the hard limit, but could not undo a lowered hard limit.
        limited.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // Held in a variable so that the checks, which may write output of their own, run after
        // the limit is back.
        const std::string message = download_failure(server.url("/pkg"), body, body.size());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // Put back after the limit, so that no write can meet the lowered limit while the signal
        // has its default action.
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(message, "Cannot save the installer download.");
        EXPECT_FALSE(std::filesystem::exists(destination));
    }
}

TEST_F(DownloadTest, ReusesAVerifiedCachedFileAndReplacesAWrongOne) {
    const std::string body = quorvel_test::patterned_bytes(2048);
    TlsTestServer server(
        [&](const HttpRequest&, HttpConnection& connection) { connection.write(http_response(200, body)); });
    quorvel_test::write_file(destination, body);
    download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination, nullptr);
    // Not even a connection was opened: size and digest of the file on disk were enough.
    EXPECT_EQ(server.connections(), 0u);

    std::string wrong = body;
    // The wrong copy keeps its size, so it is the digest that causes the replacement.
    wrong[0] ^= 1;
    quorvel_test::write_file(destination, wrong);
    download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination, nullptr);
    EXPECT_EQ(server.connections(), 1u);
    EXPECT_EQ(quorvel_test::read_file(destination), body);
    EXPECT_EQ(quorvel_test::folder_entries(folder.path()), std::vector<std::string>{"Tessaryn.pkg"});
}

TEST_F(DownloadTest, AWrongCachedFolderThatCannotBeRemovedStays) {
    // A folder with something in it cannot be removed by a plain, non-recursive removal.
    std::filesystem::create_directories(destination / "inside");
    EXPECT_EQ(message_of([&] {
                  // The removal comes before the transfer, so this failure is reported without an
                  // answer from the host named here.
                  download("https://cdn.example/pkg", std::string(64, 'a'), 3, destination, nullptr);
              }),
              "Cannot replace the cached installer.");
    // The folder's content must survive: a wrong cached entry is not cleared recursively.
    EXPECT_TRUE(std::filesystem::is_directory(destination / "inside"));
}

// Returns a copy made under the window's own mutex, because the test's server handler looks at the
// status while the download may be publishing another. Empty means that no status is pending.
std::optional<quorvel_ui::Status> pending_status(const quorvel_ui::Window& window) {
    auto& impl = window.implementation();
    const std::lock_guard lock(impl.window_mutex);
    return impl.pending_status;
}

// Waits until the window holds a status with this progress; false when none came within the bound.
bool await_progress(const quorvel_ui::Window& window, std::int32_t progress) {
    // The steady clock is not moved by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + quorvel_test::scaled(std::chrono::seconds(30));
    while (std::chrono::steady_clock::now() < deadline) {
        const auto status = pending_status(window);
        // Looks for this exact value by polling, so a status replaced between two looks is missed.
        // The caller has to hold back the bytes that would cause the next status until this
        // returns.
        if (status && status->progress == progress)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The handler and the download run in step: the server sends one byte, waits until the window
// shows it, and only then sends the rest. One of three bytes gives 33 percent, three of three give
// 100.
TEST_F(DownloadTest, PublishesCumulativeProgressThenTheCheck) {
    quorvel_ui::Window window(L"1.0", true, L"");
    const std::string body = "xyz";
    TlsTestServer server([&](const HttpRequest&, HttpConnection& connection) {
        // No announced length: the transfer ends when the connection closes, after each step was seen.
        connection.write(http_response(200, "", {}, false) + body.substr(0, 1));
        // A fatal assertion leaves only the handler. The connection then ends early and the
        // download cannot complete.
        ASSERT_TRUE(await_progress(window, 33));
        const auto status = pending_status(window);
        EXPECT_EQ(status->kind, quorvel_ui::StatusKind::Downloading);
        EXPECT_EQ(status->title, L"Your adventure is on its way");
        EXPECT_EQ(status->detail, L"Downloading the Tessaryn installer...");
        // The total of three bytes is shown as 0.1 MB, while the single byte received still shows
        // as 0.0 MB.
        EXPECT_EQ(status->space, L"0.0 MB of 0.1 MB");
        connection.write(body.substr(1));
        ASSERT_TRUE(await_progress(window, 100));
        EXPECT_EQ(pending_status(window)->space, L"0.1 MB of 0.1 MB")
            << "the line reaches the whole with the bar";
    });
    download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination, &window);

    // Read after the download has returned, so this is the last status published: the check
    // replaces the 100 percent, and neither the percentage nor the size line is carried over.
    const auto status = pending_status(window);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind, quorvel_ui::StatusKind::Checking);
    EXPECT_EQ(status->title, L"Checking your download");
    EXPECT_EQ(status->detail, L"Verifying installer files...");
    EXPECT_EQ(status->progress, -1);
    EXPECT_EQ(status->space, L"");
}

// A window is passed, yet neither a download nor a check is announced when the cached file already
// matches.
TEST_F(DownloadTest, PublishesNothingForACachedFile) {
    quorvel_ui::Window window(L"1.0", true, L"");
    quorvel_test::write_file(destination, "abc");
    download("https://cdn.example/pkg", quorvel_test::sha256_hex("abc"), 3, destination, &window);
    EXPECT_FALSE(pending_status(window));
}

TEST_F(DownloadTest, ThePartialFileAndItsRecordArePrivate) {
    const std::string body = quorvel_test::patterned_bytes(1024);
    std::vector<std::pair<std::string, std::filesystem::perms>> seen;
    TlsTestServer server([&](const HttpRequest&, HttpConnection& connection) {
        const std::string response = http_response(200, body, {}, false);
        // Holding back the last byte keeps the download from finishing, so the partial file has
        // not yet been moved into place when the folder is listed.
        connection.write(std::string_view(response).substr(0, response.size() - 1));
        // Look at the files while the transfer still runs.
        for (const auto& name : quorvel_test::folder_entries(folder.path()))
            seen.emplace_back(name, std::filesystem::status(folder.path() / name).permissions());
        connection.write(std::string_view(response).substr(response.size() - 1));
    });
    download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination, nullptr);
    // Read and write for the owner and nothing for group or others, mode 0600.
    const auto owner_only = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::filesystem::perms>>{
                        {".Tessaryn.pkg.part", owner_only}, {".Tessaryn.pkg.resume-info", owner_only}}));
    // After success the two private files are gone and only the destination is left.
    EXPECT_EQ(quorvel_test::folder_entries(folder.path()), std::vector<std::string>{"Tessaryn.pkg"});
}

} // namespace
} // namespace quorvel_bootstrap
