// Tests of a download that mends itself (web/installer_download.h, web/retry_schedule.h) against real HTTPS
// servers on loopback: failures that continuing mends are tried again in the same run, after waits that grow
// and follow Retry-After, a spent budget ends with its cause's message, a continuation no validator vouched
// for gets one fresh start when the digest disagrees, mirrors take over from a failing host, the causes that
// retrying cannot mend say what is wrong, a full disk says how much is needed, and another file filling the
// disk takes nothing the download reserved.
#include "web/installer_download.h"

#include "tests/support/time_bounds.h"
#include "tests/web/web_test_support.h"
#include "web/partial_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace quorvel_bootstrap {
namespace {

using quorvel_test::file_response;
using quorvel_test::head_and;
using quorvel_test::http_response;
using quorvel_test::HttpConnection;
using quorvel_test::HttpRequest;
using quorvel_test::message_of;
using quorvel_test::ServedFile;
using quorvel_test::TlsTestServer;
using Clock = std::chrono::steady_clock;

using quorvel_test::no_failure;
constexpr const char* interrupted = "The download was interrupted. Select Retry to try again.";
constexpr const char* unavailable = "The installer download is unavailable. Please try again later.";
constexpr const char* failed_check =
    "The installer failed its integrity check. Select Retry to download a fresh copy.";
constexpr const char* untrusted =
    "The installer host's certificate could not be verified. Check that your computer's date and time are "
    "right, or open a web page to sign in to your network, then select Retry.";

// Serves each request by its number in the server's life, from 0.
using Behaviour = std::function<void(const HttpRequest&, HttpConnection&, std::size_t)>;

class RetryTest : public ::testing::Test {
protected:
    quorvel_test::TemporaryFolder folder;
    quorvel_test::SeamSettings seam;
    std::filesystem::path destination = folder.path() / "Tessaryn.pkg";
    std::string body = quorvel_test::patterned_bytes(256 * 1024 + 7);
    std::size_t half = body.size() / 2;
    Behaviour behaviour;
    std::atomic<std::size_t> served{0};
    TlsTestServer server{[this](const HttpRequest& request, HttpConnection& connection) {
        behaviour(request, connection, served++);
    }};

    std::string attempt(const std::string& address, const std::string& expected,
                        const std::vector<std::string>& mirrors = {}) {
        return message_of([&] {
            download(address, quorvel_test::sha256_hex(expected), expected.size(), destination, nullptr, {},
                     mirrors);
        });
    }

    std::vector<std::string> entries() const { return quorvel_test::folder_entries(folder.path()); }
};

TEST_F(RetryTest, AFailureThatContinuingMendsIsTriedAgainInTheSameRun) {
    const ServedFile tagged{body, "\"v1\""};
    const ServedFile bare{body};
    const auto dropped_once = [&](const ServedFile& file) -> Behaviour {
        return [&, file](const HttpRequest& request, HttpConnection& connection, std::size_t number) {
            if (number == 0) {
                connection.write(head_and(file_response(request, file), half));
                connection.drop();
            } else {
                connection.write(file_response(request, file));
            }
        };
    };
    const auto busy_first = [&](std::size_t times, int status, std::vector<std::string> lines) -> Behaviour {
        return [&, times, status, lines](const HttpRequest& request, HttpConnection& connection,
                                         std::size_t number) {
            connection.write(number < times ? http_response(status, "busy", lines)
                                            : file_response(request, tagged));
        };
    };
    const struct Case {
        const char* name;
        Behaviour behaviour;
        std::size_t requests;
        // What the last request sends: a Range from this byte (none when npos) and this If-Range (none when
        // empty).
        std::size_t range_from;
        std::string if_range;
        std::chrono::milliseconds at_least;
    } cases[] = {
        {"a drop half-way", dropped_once(tagged), 2, half, "\"v1\"", {}},
        {"a drop half-way without validators", dropped_once(bare), 2, half, "", {}},
        {"503 with Retry-After: 1, twice", busy_first(2, 503, {"Retry-After: 1"}), 3, std::string::npos, "",
         std::chrono::milliseconds(2000)},
        {"429", busy_first(1, 429, {}), 2, std::string::npos, "", {}},
        {"500", busy_first(1, 500, {}), 2, std::string::npos, "", {}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        served = 0;
        behaviour = item.behaviour;
        const auto before = server.requests().size();
        const auto start = Clock::now();
        EXPECT_EQ(attempt(server.url("/pkg"), body), no_failure);
        EXPECT_GE(Clock::now() - start, item.at_least);
        EXPECT_EQ(quorvel_test::read_file(destination), body);
        EXPECT_EQ(entries(), std::vector<std::string>{"Tessaryn.pkg"});
        const auto requests = server.requests();
        ASSERT_EQ(requests.size() - before, item.requests);
        const auto& last = requests.back();
        if (item.range_from == std::string::npos) {
            EXPECT_EQ(last.headers.count("range"), 0u);
        } else {
            // The bytes served add up to the file once: the rest, not a second copy.
            EXPECT_EQ(last.headers.at("range"), "bytes=" + std::to_string(item.range_from) + "-");
            const auto if_range = last.headers.find("if-range");
            EXPECT_EQ(if_range == last.headers.end() ? "" : if_range->second, item.if_range);
        }
        server.wait_until_idle();
        std::filesystem::remove(destination);
    }
}

TEST_F(RetryTest, TheWaitsGrowToHalfAMinuteAndFollowRetryAfterUpToTwoMinutes) {
    // A second scaled to 20 ms (200 ms under ThreadSanitizer).
    const double scale = 0.02 * quorvel_test::time_scale;
    quorvel_ui::test_seam::settings().time_scale = scale;
    const ServedFile file{body, "\"v1\""};
    const struct Case {
        const char* name;
        std::vector<std::string> busy_lines;
        // The wait after each busy answer, in unscaled seconds; one busy answer per wait.
        std::vector<double> waits;
    } cases[] = {
        {"busy without Retry-After", {}, {1, 2, 4, 8, 16, 30, 30}},
        {"Retry-After beyond two minutes", {"Retry-After: 1000"}, {120}},
        {"Retry-After as a date", {"Retry-After: Fri, 31 Dec 2100 23:59:59 GMT"}, {1, 2}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::mutex mutex;
        std::vector<Clock::time_point> asked;
        // Half the file and a drop, so that bytes came in this run and it is tried again at once; then one
        // busy answer per wait, then the rest.
        served = 0;
        behaviour = [&](const HttpRequest& request, HttpConnection& connection, std::size_t number) {
            {
                const std::lock_guard lock(mutex);
                asked.push_back(Clock::now());
            }
            if (number == 0) {
                connection.write(head_and(file_response(request, file), half));
                connection.drop();
            } else if (number <= item.waits.size()) {
                connection.write(http_response(503, "busy", item.busy_lines));
            } else {
                connection.write(file_response(request, file));
            }
        };
        std::vector<std::wstring> lines;
        DownloadHooks hooks;
        hooks.progress = [&](std::int32_t, const std::wstring& line) { lines.push_back(line); };
        EXPECT_EQ(message_of([&] {
                      download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination,
                               nullptr, hooks);
                  }),
                  no_failure);
        EXPECT_EQ(quorvel_test::read_file(destination), body);
        const std::lock_guard lock(mutex);
        ASSERT_EQ(asked.size(), item.waits.size() + 2);
        for (std::size_t i = 0; i < item.waits.size(); ++i) {
            SCOPED_TRACE("after busy answer " + std::to_string(i + 1));
            const auto expected = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(item.waits[i] * scale));
            const auto waited = asked[i + 2] - asked[i + 1];
            EXPECT_GE(waited, expected);
            // Room for a loaded machine's handshakes that still tells a last step of 60 s from 30 s and a
            // Retry-After followed beyond its two minutes.
            EXPECT_LT(waited, expected * 3 / 2 + quorvel_test::scaled(std::chrono::milliseconds(250)));
        }
        EXPECT_NE(std::find(lines.begin(), lines.end(), L"Server busy · trying again in 1 s"), lines.end());
        server.wait_until_idle();
        std::filesystem::remove(destination);
    }
}

TEST_F(RetryTest, ASpentBudgetEndsWithTheMessageOfItsCause) {
    // The 30 s budget of a run without any byte scaled to 0.3 s.
    quorvel_ui::test_seam::settings().time_scale = 0.01;
    const std::string nobody_listens = quorvel_test::address_nobody_listens_at();
    const struct Case {
        const char* name;
        std::string address;
        Behaviour behaviour;
        const char* message;
        bool retried;
    } cases[] = {
        {"a server that stays busy", server.url("/pkg"),
         [](const HttpRequest&, HttpConnection& connection, std::size_t) {
             connection.write(http_response(503, "busy"));
         },
         unavailable, true},
        {"no connection", nobody_listens, {}, interrupted, true},
        {"a file that is not there", server.url("/pkg"),
         [](const HttpRequest&, HttpConnection& connection, std::size_t) {
             connection.write(http_response(404, "no"));
         },
         unavailable, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        served = 0;
        behaviour = item.behaviour;
        const auto start = Clock::now();
        EXPECT_EQ(attempt(item.address, body), item.message);
        const auto took = Clock::now() - start;
        if (item.retried) {
            EXPECT_GE(took, std::chrono::milliseconds(300));
            EXPECT_LT(took, quorvel_test::scaled(std::chrono::seconds(3)));
        } else {
            EXPECT_EQ(served.load(), 1u);
        }
        EXPECT_TRUE(entries().empty());
    }
}

TEST_F(RetryTest, ARequestThatReachesItsWholeTransferLimitWhileBytesArriveIsContinuedInAFreshOne) {
    // The hour of one request shortened to a second alone; the idle limit stays a minute.
    quorvel_ui::test_seam::settings().whole_transfer_scale = 1.0 / 3600;
    const ServedFile file{body, "\"v1\""};
    behaviour = [&](const HttpRequest& request, HttpConnection& connection, std::size_t number) {
        if (number > 0) {
            connection.write(file_response(request, file));
            return;
        }
        // A kilobyte every 20 ms: the whole file would take five seconds, so the limit cuts it while it
        // flows.
        const std::string response = file_response(request, file);
        const std::size_t head = response.size() - body.size();
        for (std::size_t sent = 0; sent < response.size();) {
            const std::size_t piece = sent == 0 ? head : std::min<std::size_t>(1024, response.size() - sent);
            if (!connection.write(std::string_view(response).substr(sent, piece)))
                return;
            sent += piece;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const auto start = Clock::now();
    EXPECT_EQ(attempt(server.url("/pkg"), body), no_failure);
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(quorvel_test::read_file(destination), body);
    EXPECT_EQ(entries(), std::vector<std::string>{"Tessaryn.pkg"});
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string range = requests.back().headers.at("range");
    const std::size_t from = std::stoul(range.substr(std::string_view("bytes=").size()));
    EXPECT_GT(from, 0u) << range;
    EXPECT_LT(from, body.size() / 2) << range;
    EXPECT_EQ(requests.back().headers.at("if-range"), "\"v1\"");
}

TEST_F(RetryTest, TheBudgetWithoutProgressRunsFromTheLastProgressAndEndsWithTheLastCause) {
    // Ten minutes without progress scaled to 3 s (30 s under ThreadSanitizer); the idle limit, which also
    // bounds each connection's handshake, then stays 0.3 s, time enough on a loaded machine.
    const double scale = 0.005 * quorvel_test::time_scale;
    quorvel_ui::test_seam::settings().time_scale = scale;
    const auto budget =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(600 * scale));
    const ServedFile file{body, "\"v1\""};
    const std::size_t quarter = body.size() / 4;
    Clock::time_point start;
    std::atomic<bool> renewed{false};
    // Half the file, then a drop; each later request gets what `later` sends.
    const auto half_then = [&](std::function<void(const HttpRequest&, HttpConnection&)> later) -> Behaviour {
        return [&, later](const HttpRequest& request, HttpConnection& connection, std::size_t number) {
            if (number == 0) {
                connection.write(head_and(file_response(request, file), half));
                connection.drop();
            } else {
                later(request, connection);
            }
        };
    };
    const struct Case {
        const char* name;
        Behaviour behaviour;
        const char* message;
        // When the budget runs from: the first drop, or the one later retry that brought bytes.
        Clock::duration progress_at;
        std::size_t kept;
    } cases[] = {
        {"every retry dropped before a byte",
         half_then([](const HttpRequest&, HttpConnection& connection) { connection.drop(); }),
         interrupted,
         {},
         half},
        {"a retry half-way through the budget brings a quarter",
         half_then([&](const HttpRequest& request, HttpConnection& connection) {
             if (Clock::now() - start >= budget / 2 && !renewed.exchange(true)) {
                 connection.write(head_and(file_response(request, file), quarter));
                 connection.drop();
             } else {
                 connection.write(http_response(503, "busy"));
             }
         }),
         unavailable, budget / 2, half + quarter},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        served = 0;
        renewed = false;
        behaviour = item.behaviour;
        start = Clock::now();
        EXPECT_EQ(attempt(server.url("/pkg"), body), item.message);
        const auto took = Clock::now() - start;
        EXPECT_GE(took, item.progress_at + budget);
        EXPECT_LT(took,
                  item.progress_at + budget + budget / 2 + quorvel_test::scaled(std::chrono::seconds(1)));
        EXPECT_GT(served.load(), 3u) << "tried again while the budget lasted";
        // What came is kept for the next run to continue.
        const auto files = quorvel_ui::download_files(destination);
        EXPECT_EQ(quorvel_test::read_file(files.partial), body.substr(0, item.kept));
        EXPECT_TRUE(std::filesystem::exists(files.record));
        server.wait_until_idle();
        std::filesystem::remove(files.partial);
        std::filesystem::remove(files.record);
    }
}

TEST_F(RetryTest, AContinuationWithoutValidatorsThatFailsTheDigestStartsOnceMoreFromZero) {
    // The first request gets half of an older file; every later one the current file, without validators.
    std::string older = body;
    older[10] ^= 1;
    const std::string unknown = quorvel_test::patterned_bytes(body.size() + 1).substr(1);
    behaviour = [&](const HttpRequest& request, HttpConnection& connection, std::size_t number) {
        if (number == 0) {
            connection.write(head_and(file_response(request, {older}), half));
            connection.drop();
        } else {
            connection.write(file_response(request, {body}));
        }
    };
    const struct Case {
        const char* name;
        const std::string& expected;
        const char* outcome;
    } cases[] = {
        {"the digest names the current file", body, no_failure},
        {"the digest names neither", unknown, failed_check},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        served = 0;
        const auto before = server.requests().size();
        EXPECT_EQ(attempt(server.url("/pkg"), item.expected), item.outcome);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size() - before, 3u) << "the drop, the rest, one fresh start";
        EXPECT_EQ(requests[before + 1].headers.at("range"), "bytes=" + std::to_string(half) + "-");
        EXPECT_EQ(requests[before + 2].headers.count("range"), 0u);
        if (item.outcome == no_failure) {
            EXPECT_EQ(quorvel_test::read_file(destination), body);
            EXPECT_EQ(entries(), std::vector<std::string>{"Tessaryn.pkg"});
        } else {
            EXPECT_TRUE(entries().empty());
        }
        server.wait_until_idle();
        std::filesystem::remove(destination);
    }
}

TEST_F(RetryTest, AMirrorTakesOverWhereAHostFailsAndContinuesItsPartialFile) {
    // A minute of silence scaled to 1.2 s.
    quorvel_ui::test_seam::settings().time_scale = 0.02;
    TlsTestServer mirror([&](const HttpRequest& request, HttpConnection& connection) {
        connection.write(file_response(request, {body, "\"m1\""}));
    });
    const std::string nobody_listens = quorvel_test::address_nobody_listens_at();
    const struct Case {
        const char* name;
        std::string primary;
        Behaviour behaviour;
        // Where the mirror's request starts (npos: no Range).
        std::size_t range_from;
    } cases[] = {
        {"the primary refuses connections", nobody_listens, {}, std::string::npos},
        {"the primary answers 503", server.url("/pkg"),
         [](const HttpRequest&, HttpConnection& connection, std::size_t) {
             connection.write(http_response(503, "busy"));
         },
         std::string::npos},
        {"the primary has no such file", server.url("/pkg"),
         [](const HttpRequest&, HttpConnection& connection, std::size_t) {
             connection.write(http_response(404, "no"));
         },
         std::string::npos},
        {"the primary stalls half-way", server.url("/pkg"),
         [&](const HttpRequest& request, HttpConnection& connection, std::size_t) {
             connection.write(head_and(file_response(request, {body, "\"p1\""}), half));
             connection.wait_for_stop(std::chrono::seconds(20));
         },
         half},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        behaviour = item.behaviour;
        const auto before = mirror.requests().size();
        EXPECT_EQ(attempt(item.primary, body, {mirror.url("/mirrored/pkg")}), no_failure);
        EXPECT_EQ(quorvel_test::read_file(destination), body);
        EXPECT_EQ(entries(), std::vector<std::string>{"Tessaryn.pkg"});
        const auto requests = mirror.requests();
        ASSERT_EQ(requests.size() - before, 1u);
        EXPECT_EQ(requests.back().target, "/mirrored/pkg");
        if (item.range_from == std::string::npos) {
            EXPECT_EQ(requests.back().headers.count("range"), 0u);
        } else {
            // The validator belongs to the primary: the mirror is asked for the rest with Range alone.
            EXPECT_EQ(requests.back().headers.at("range"), "bytes=" + std::to_string(item.range_from) + "-");
            EXPECT_EQ(requests.back().headers.count("if-range"), 0u);
        }
        std::filesystem::remove(destination);
    }
}

TEST_F(RetryTest, AHostThatDropsThreeTimesInARowWithoutProgressGivesWayToTheNext) {
    quorvel_ui::test_seam::settings().time_scale = 0.01;
    const ServedFile file{body, "\"p1\""};
    TlsTestServer mirror([&](const HttpRequest& request, HttpConnection& connection) {
        connection.write(file_response(request, {body, "\"m1\""}));
    });
    const std::size_t piece = body.size() / 4;
    const struct Case {
        const char* name;
        Behaviour behaviour;
        std::size_t primary_requests;
        std::size_t mirror_requests;
    } cases[] = {
        {"half, then three drops before a byte",
         [&](const HttpRequest& request, HttpConnection& connection, std::size_t number) {
             connection.write(head_and(file_response(request, file), number == 0 ? half : 0));
             connection.drop();
         },
         4, 1},
        // Each drop brings a quarter: the host still serves the file, so it keeps it to the end.
        {"a quarter before every drop",
         [&](const HttpRequest& request, HttpConnection& connection, std::size_t number) {
             if (number < 3) {
                 connection.write(head_and(file_response(request, file), piece));
                 connection.drop();
             } else {
                 connection.write(file_response(request, file));
             }
         },
         4, 0},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        served = 0;
        behaviour = item.behaviour;
        const auto primary_before = server.requests().size();
        const auto mirror_before = mirror.requests().size();
        EXPECT_EQ(attempt(server.url("/pkg"), body, {mirror.url("/mirrored/pkg")}), no_failure);
        EXPECT_EQ(quorvel_test::read_file(destination), body);
        EXPECT_EQ(server.requests().size() - primary_before, item.primary_requests);
        const auto requests = mirror.requests();
        ASSERT_EQ(requests.size() - mirror_before, item.mirror_requests);
        if (item.mirror_requests > 0) {
            EXPECT_EQ(requests.back().headers.at("range"), "bytes=" + std::to_string(half) + "-");
            EXPECT_EQ(requests.back().headers.count("if-range"), 0u);
        }
        server.wait_until_idle();
        std::filesystem::remove(destination);
    }
}

TEST_F(RetryTest, CausesThatRetryingCannotMendSayWhatIsWrong) {
    // A server the client must not believe, at once and without a request: signed by an authority it does
    // not trust (as a network's sign-in page answers for every host), or by the trusted one for another host.
    for (const auto* certificates : {&quorvel_test::TestCertificates::untrusted(),
                                     &quorvel_test::TestCertificates::for_another_host()}) {
        SCOPED_TRACE(certificates->certificate_file);
        TlsTestServer impostor(
            [](const HttpRequest&, HttpConnection& connection) { connection.write(http_response(200, "x")); },
            *certificates);
        const auto start = Clock::now();
        EXPECT_EQ(attempt(impostor.url("/pkg"), body), untrusted);
        EXPECT_LT(Clock::now() - start, quorvel_test::scaled(std::chrono::seconds(1)));
        EXPECT_EQ(impostor.connections(), 1u);
        EXPECT_TRUE(impostor.requests().empty());
        EXPECT_TRUE(entries().empty());
    }
}

// A small file system of its own; only root may mount one. tmpfs reserves the blocks fallocate asks for;
// ext2, whose files have no extents, reserves nothing, so there the disk can fill while the bytes arrive.
class SmallFileSystem {
public:
    enum class Kind { Tmpfs, Ext2 };

    SmallFileSystem(const std::filesystem::path& where, std::size_t bytes, Kind kind = Kind::Tmpfs)
        : where(where) {
        std::filesystem::create_directory(where);
        if (::geteuid() != 0)
            return;
        if (kind == Kind::Tmpfs) {
            mounted = ::mount("tessaryn-test", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                              ("size=" + std::to_string(bytes)).c_str()) == 0;
            return;
        }
        // A loop device may be missing where the tests run in a container.
        const std::string image = where.string() + ".img";
        quorvel_test::write_file(image, "");
        std::filesystem::resize_file(image, bytes);
        mounted = std::system(("mkfs.ext2 -q -F '" + image + "' >/dev/null 2>&1 && mount -o loop '" + image +
                               "' '" + where.string() + "' 2>/dev/null")
                                  .c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted)
            ::umount2(where.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted = false;

private:
    std::filesystem::path where;
};

TEST_F(RetryTest, AFullDiskSaysHowMuchTheDownloadNeedsAndKeepsThePartialFile) {
    SmallFileSystem small(folder.path() / "small", 1024 * 1024);
    if (!small.mounted)
        GTEST_SKIP() << "mounting a file system needs root";
    destination = folder.path() / "small" / "Tessaryn.pkg";
    const std::string digest(64, 'a');
    const std::uint64_t size = 300 * 1000 * 1000;
    const auto files = quorvel_ui::download_files(destination);
    const std::string kept(100 * 1000, 'k');
    quorvel_test::write_file(files.partial, kept);
    quorvel_test::write_file(files.record, "Tessaryn installer download 1\n" + server.url("/pkg") + "\n" +
                                               digest + "\n" + std::to_string(size) + "\n\"v1\"\n");
    EXPECT_EQ(message_of([&] { download(server.url("/pkg"), digest, size, destination, nullptr); }),
              "There is not enough disk space for the installer download, which needs 0.3 GB. Free up space, "
              "then select Retry.");
    EXPECT_EQ(quorvel_test::read_file(files.partial), kept);
    EXPECT_TRUE(std::filesystem::exists(files.record));
    EXPECT_EQ(server.connections(), 0u);
}

// Writes `path` until its file system has no block left.
void take_every_free_block(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(64 * 1024, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);
}

TEST_F(RetryTest, ADiskThatAnotherFileFillsWhileTheBytesArriveKeepsTheReservationOrNamesTheSpaceNeeded) {
    using Kind = SmallFileSystem::Kind;
    const std::size_t first = 4096;
    // The kept half belongs to an older version (its validator changed), so the server answers the whole
    // file and the download starts again from zero.
    const struct Case {
        const char* name;
        Kind kind;
        bool older_half_kept;
        const char* outcome;
        // What the partial file holds after a failure.
        std::size_t kept;
    } cases[] = {
        {"the reservation holds", Kind::Tmpfs, false, no_failure, 0},
        {"the reservation holds again after a start from zero", Kind::Tmpfs, true, no_failure, 0},
        {"a file system without reservations", Kind::Ext2, false,
         "There is not enough disk space for the installer download, which needs 0.1 GB. Free up space, then "
         "select Retry.",
         first},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto mount_point = folder.path() / ("small-" + std::to_string(&item - cases));
        SmallFileSystem small(mount_point, 1024 * 1024, item.kind);
        if (!small.mounted) {
            std::fprintf(stderr,
                         "skipped %s: mounting a file system needs root and, for ext2, a loop device\n",
                         item.name);
            continue;
        }
        destination = mount_point / "Tessaryn.pkg";
        const auto files = quorvel_ui::download_files(destination);
        if (item.older_half_kept) {
            quorvel_test::write_file(files.partial, body.substr(0, half));
            quorvel_test::write_file(files.record, "Tessaryn installer download 1\n" + server.url("/pkg") +
                                                       "\n" + quorvel_test::sha256_hex(body) + "\n" +
                                                       std::to_string(body.size()) + "\n\"v0\"\n");
        }
        served = 0;
        behaviour = [&](const HttpRequest& request, HttpConnection& connection, std::size_t) {
            const std::string response = file_response(request, {body, "\"v1\""});
            connection.write(head_and(response, first));
            // While the bytes arrive, another program takes every block the download has not reserved.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            take_every_free_block(mount_point / "another-file");
            connection.write(std::string_view(response).substr(response.size() - body.size() + first));
        };
        EXPECT_EQ(attempt(server.url("/pkg"), body), item.outcome);
        EXPECT_EQ(served.load(), 1u) << "no retry";
        if (item.outcome == no_failure) {
            EXPECT_EQ(quorvel_test::read_file(destination), body);
        } else {
            EXPECT_EQ(quorvel_test::read_file(files.partial), body.substr(0, item.kept));
            EXPECT_TRUE(std::filesystem::exists(files.record));
        }
        server.wait_until_idle();
    }
}

} // namespace
} // namespace quorvel_bootstrap
