// Tests of continued installer downloads (web/installer_download.h, web/partial_download.h) against a real
// HTTPS server on loopback: what an interrupted attempt keeps, what the next one asks for and accepts, the
// idle time-out, long names, old leftovers, stopping, and the lock between two downloads of one file.
#include "web/installer_download.h"

#include "tests/support/time_bounds.h"
#include "tests/web/web_test_support.h"
#include "web/partial_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace quorvel_bootstrap {
namespace {

using quorvel_test::file_response;
using quorvel_test::folder_entries;
using quorvel_test::head_and;
using quorvel_test::http_response;
using quorvel_test::HttpConnection;
using quorvel_test::HttpRequest;
using quorvel_test::message_of;
using quorvel_test::ServedFile;
using quorvel_test::TlsTestServer;

using quorvel_test::no_failure;
// Expected when the caller stops a download, whether it is receiving bytes or still waiting for
// its turn.
constexpr const char* interrupted = "The download was interrupted. Select Retry to try again.";
constexpr const char* failed_check =
    "The installer failed its integrity check. Select Retry to download a fresh copy.";
// Used as the Last-Modified value of served files. The tests expect it back in If-Range exactly as
// written.
const std::string date = "Tue, 01 Dec 2026 10:00:00 GMT";

// Each test plays two parts: it decides through `behaviour` how the server answers, and it calls
// `attempt` once or more on the same destination. What passes from one attempt to the next is only
// what lies in the folder. The server is declared last and so destroyed first, before the
// `behaviour` its handler calls.
class ResumeTest : public ::testing::Test {
protected:
    quorvel_test::TemporaryFolder folder;
    quorvel_test::SeamSettings seam;
    std::filesystem::path destination = folder.path() / "Tessaryn.pkg";
    // 262151 bytes, an odd number, so `half` is 131075 and the remaining part is 131076 bytes, one
    // more.
    std::string body = quorvel_test::patterned_bytes(256 * 1024 + 7);
    std::size_t half = body.size() / 2;
    // Must be set before the first request, since calling an empty `std::function` throws.
    std::function<void(const HttpRequest&, HttpConnection&)> behaviour;
    TlsTestServer server{
        [this](const HttpRequest& request, HttpConnection& connection) { behaviour(request, connection); }};

    // Address, destination, digest and size stay the same between attempts unless a test changes
    // `body` or `destination`, which are read anew at each call. The first hook is asked whether
    // to stop, the second receives the percentage and the size line. The result is `no_failure` or
    // the message of the error.
    std::string attempt(const DownloadHooks& hooks = {}) {
        return message_of([&] {
            download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination, nullptr,
                     hooks);
        });
    }

    // One run that receives `file` up to `cut` body bytes and is then stopped, as a closed window stops it.
    void interrupt_after(const ServedFile& file, std::size_t cut) {
        std::atomic<bool> stop{false};
        // `file` and `cut` are copied, but `stop` is a local of this call held by reference.
        // Callers must therefore set a new `behaviour` before the next request.
        behaviour = [&, file, cut](const HttpRequest& request, HttpConnection& connection) {
            connection.write(head_and(file_response(request, file), cut));
            std::error_code error;
            // Waits until exactly `cut` bytes are on disk, so that the kept amount is known. While
            // the file does not exist yet, the call with an error code returns a value that
            // differs from `cut` instead of throwing.
            while (std::filesystem::file_size(quorvel_ui::download_files(destination).partial, error) != cut)
                std::this_thread::yield();
            // Set before the connection is dropped. In the other order the client could see the
            // cut first and go on with a further request of its own.
            stop = true;
            connection.drop();
        };
        EXPECT_EQ(attempt({[&] { return stop.load(); }, {}}), interrupted);
        // The handler may still be returning when the client sees the cut; the caller changes `behaviour`.
        server.wait_until_idle();
    }

    // Lists the whole folder, so the comparisons also catch files that should not be there.
    std::vector<std::string> entries() const { return folder_entries(folder.path()); }
};

// Each case leaves the first half on disk, then answers the next attempt in its own way. A usable
// answer needs one request, a refused range needs a second one for the whole file, and the digest
// decides at the end.
TEST_F(ResumeTest, ContinuesOnlyWhatTheServerConfirms) {
    const std::string n = std::to_string(body.size());
    // Both ends of a byte range are included, so this is "131075-262150" for a file of 262151
    // bytes.
    const std::string rest = std::to_string(half) + "-" + std::to_string(body.size() - 1);
    std::string changed = body;
    // The difference lies in the first half. If the kept half were joined to the new second half,
    // the digest would be wrong.
    changed[3] ^= 1;
    // Right length and right headers but one wrong bit: nothing in the answer shows it, only the
    // digest of the joined file does.
    std::string lying = body.substr(half);
    lying[0] ^= 1;
    const struct Case {
        const char* name;
        ServedFile interrupted;
        // The next attempt's answer; `ranged` tells whether its request asked for a range.
        std::function<std::string(const HttpRequest&)> answer;
        std::string if_range; // what the next attempt's first request sends beside Range; empty: nothing
        std::size_t requests;
        std::string outcome;
    } cases[] = {
        {"a strong entity tag",
         {body, "\"v1\"", date},
         [&](const HttpRequest& r) {
             // Both a tag and a date were kept, and the tag is the one sent back.
             return file_response(r, {body, "\"v1\"", date});
         },
         "\"v1\"",
         1,
         no_failure},
        {"only a date",
         {body, "", date},
         [&](const HttpRequest& r) {
             return file_response(r, {body, "", date});
         },
         date,
         1,
         no_failure},
        {"a weak tag and a date",
         {body, "W/\"v1\"", date},
         [&](const HttpRequest& r) {
             // A weak tag may not be used in If-Range, so the date takes its place.
             return file_response(r, {body, "", date});
         },
         date,
         1,
         no_failure},
        {"a server without ranges",
         {body, "\"v1\""},
         [&](const HttpRequest& r) {
             // The last field turns ranges off, so the whole file comes back. It is written from
             // the start, and no second request is needed.
             return file_response(r, {body, "\"v1\"", "", false});
         },
         "\"v1\"",
         1,
         no_failure},
        {"a file changed in between",
         {changed, "\"old\""},
         [&](const HttpRequest& r) {
             // The tag sent no longer fits, so the server sends the whole new file in answer to
             // the same request.
             return file_response(r, {body, "\"new\""});
         },
         "\"old\"",
         1,
         no_failure},
        {"a range that starts elsewhere",
         {body, "\"v1\""},
         [&](const HttpRequest& r) {
             // Starts at 131076 where 131075 was asked for. Joining it would leave out one byte,
             // so the answer is dropped and the file is requested afresh.
             return r.headers.count("range")
                        ? http_response(206, std::string_view(body).substr(half + 1),
                                        {"Content-Range: bytes " + std::to_string(half + 1) + "-" +
                                         std::to_string(body.size() - 1) + "/" + n})
                        : file_response(r, {body, "\"v1\""});
         },
         "\"v1\"",
         2,
         no_failure},
        {"a range of another total",
         {body, "\"v1\""},
         [&](const HttpRequest& r) {
             // The star says that the total is unknown, so the answer does not confirm that it
             // belongs to a file of 262151 bytes.
             return r.headers.count("range") ? http_response(206, std::string_view(body).substr(half),
                                                             {"Content-Range: bytes " + rest + "/*"})
                                             : file_response(r, {body, "\"v1\""});
         },
         "\"v1\"",
         2,
         no_failure},
        {"a 206 without its range",
         {body, "\"v1\""},
         [&](const HttpRequest& r) {
             // Without Content-Range nothing tells where these bytes belong, even though they are
             // the right ones.
             return r.headers.count("range") ? http_response(206, std::string_view(body).substr(half))
                                             : file_response(r, {body, "\"v1\""});
         },
         "\"v1\"",
         2,
         no_failure},
        {"a range not satisfiable",
         {body, "\"v1\""},
         [&](const HttpRequest& r) {
             // The server refuses the range itself, and the download recovers by asking again
             // without one.
             return r.headers.count("range") ? http_response(416, "", {"Content-Range: bytes */" + n})
                                             : file_response(r, {body, "\"v1\""});
         },
         "\"v1\"",
         2,
         no_failure},
        {"no validator",
         {body},
         [&](const HttpRequest& r) { return file_response(r, {body}); },
         "",
         1,
         no_failure},
        {"a lying 206",
         {body, "\"v1\""},
         [&](const HttpRequest&) {
             // The same answer goes to every request. The outcome is a failure after one request,
             // so a wrong digest does not start another transfer within this attempt.
             return http_response(206, lying, {"Content-Range: bytes " + rest + "/" + n});
         },
         "\"v1\"",
         1,
         failed_check},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Sets up the same state for each case: half the file and a record of where it came from.
        interrupt_after(item.interrupted, half);
        EXPECT_EQ(entries(), (std::vector<std::string>{".Tessaryn.pkg.part", ".Tessaryn.pkg.resume-info"}));
        EXPECT_EQ(std::filesystem::file_size(folder.path() / ".Tessaryn.pkg.part"), half);

        const auto before = server.requests().size();
        behaviour = [&](const HttpRequest& request, HttpConnection& connection) {
            connection.write(item.answer(request));
        };
        std::vector<std::int32_t> percents;
        EXPECT_EQ(
            attempt({{}, [&](std::int32_t percent, const std::wstring&) { percents.push_back(percent); }}),
            item.outcome);
        const auto requests = server.requests();
        ASSERT_EQ(requests.size() - before, item.requests);
        // The first request made by this attempt, since `before` counts those made earlier.
        const auto& next = requests[before];
        EXPECT_EQ(next.headers.at("range"), "bytes=" + std::to_string(half) + "-");
        // Without a validator the range is still asked for, only with no condition attached. The
        // digest then has to catch a file that changed.
        if (item.if_range.empty())
            EXPECT_EQ(next.headers.count("if-range"), 0u);
        else
            EXPECT_EQ(next.headers.at("if-range"), item.if_range);
        for (std::size_t i = before + 1; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].headers.count("range"), 0u) << "a fresh request after a refused range";
        if (item.outcome == no_failure) {
            EXPECT_EQ(entries(), std::vector<std::string>{"Tessaryn.pkg"});
            EXPECT_EQ(quorvel_test::read_file(destination), body);
            ASSERT_FALSE(percents.empty());
            // This must also hold in the cases where a refused range makes the transfer start
            // again from zero: the reported percentage does not fall back.
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
            EXPECT_EQ(percents.back(), 100);
        } else {
            // After a failed check neither the partial file nor its record may stay, or the next
            // attempt would build on wrong bytes.
            EXPECT_TRUE(entries().empty());
        }
        // Otherwise the next case would find a verified file and send no request. After a failed
        // case there is nothing to remove, which is no error.
        std::filesystem::remove(destination);
    }
}

TEST_F(ResumeTest, AContinuedTransferReportsTheWholeFile) {
    const ServedFile file{body, "\"v1\""};
    interrupt_after(file, half);
    behaviour = [&](const HttpRequest& request, HttpConnection& connection) {
        connection.write(file_response(request, file));
    };
    std::vector<std::int32_t> percents;
    std::vector<std::wstring> lines;
    EXPECT_EQ(attempt({{},
                       [&](std::int32_t percent, const std::wstring& line) {
                           percents.push_back(percent);
                           lines.push_back(line);
                       }}),
              no_failure);
    ASSERT_FALSE(percents.empty());
    // 131075 * 100 / 262151 is 49 in whole numbers. A count of only the newly received bytes would
    // begin near zero.
    EXPECT_EQ(percents.front(), static_cast<std::int32_t>(half * 100 / body.size()));
    // The 131075 bytes on disk read as 0.1 MB and the total of 262151 as 0.3 MB.
    EXPECT_EQ(lines.front(), L"0.1 MB of 0.3 MB");
}

TEST_F(ResumeTest, AWholePartialFileIsCheckedAndMovedWithoutNetwork) {
    const auto files = quorvel_ui::download_files(destination);
    // Written by hand in the layout the download keeps: a heading, then address, digest, size and
    // validator, one to a line. A change of that layout has to be made here as well.
    const std::string record = "Tessaryn installer download 1\n" + server.url("/pkg") + "\n" +
                               quorvel_test::sha256_hex(body) + "\n" + std::to_string(body.size()) +
                               "\n\"v1\"\n";
    quorvel_test::write_file(files.record, record);
    quorvel_test::write_file(files.partial, body);
    EXPECT_EQ(attempt(), no_failure);
    // The kept file already has its full size, so its digest is checked on the spot and it is
    // moved into place.
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_EQ(entries(), std::vector<std::string>{"Tessaryn.pkg"});

    // Whole but wrong, or kept for another release: started again from zero.
    std::filesystem::remove(destination);
    behaviour = [&](const HttpRequest& request, HttpConnection& connection) {
        connection.write(file_response(request, {body, "\"v1\""}));
    };
    std::string wrong = body;
    wrong[7] ^= 1;
    // The first pair has a fitting record but one wrong bit in the file. The second has the right
    // bytes under a record that names another address, and those are not used either.
    const std::pair<std::string, std::string> kept_files[] = {
        {wrong, record}, {body, "Tessaryn installer download 1\nhttps://elsewhere/\n"}};
    for (const auto& [kept, kept_record] : kept_files) {
        quorvel_test::write_file(files.record, kept_record);
        quorvel_test::write_file(files.partial, kept);
        const auto before = server.requests().size();
        EXPECT_EQ(attempt(), no_failure);
        // Exactly one request, and below it is seen to ask for no range: the kept bytes were given
        // up before the server was contacted.
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().back().headers.count("range"), 0u);
        EXPECT_EQ(quorvel_test::read_file(destination), body);
        EXPECT_EQ(entries(), std::vector<std::string>{"Tessaryn.pkg"});
        std::filesystem::remove(destination);
    }
}

TEST_F(ResumeTest, ASlowButLiveTransferCompletesAndASilentOneIsLeft) {
    // A minute of silence scaled to three seconds; a byte every two seconds is slow, never silent.
    quorvel_ui::test_seam::settings().time_scale = 0.05;
    // `attempt` takes digest and size from `body`, so this one assignment changes the expected
    // file too.
    body = "abc";
    behaviour = [&](const HttpRequest& request, HttpConnection& connection) {
        const std::string response = file_response(request, {body, "\"v1\""});
        // The body is the end of the response, so what comes before it is the head.
        const auto head_end = response.size() - body.size();
        connection.write(std::string_view(response).substr(0, head_end));
        for (std::size_t i = 0; i < body.size(); ++i) {
            // Three waits of two seconds make six in all, twice the idle limit. The transfer
            // completes only because the limit counts from the last byte received and not from the
            // start.
            connection.wait_for_stop(std::chrono::seconds(2));
            connection.write(std::string_view(response).substr(head_end + i, 1));
        }
    };
    EXPECT_EQ(attempt(), no_failure);
    EXPECT_EQ(quorvel_test::read_file(destination), body);
    std::filesystem::remove(destination);

    // A silent server is left after the idle limit, and the next request continues what came.
    behaviour = [&](const HttpRequest& request, HttpConnection& connection) {
        if (request.headers.count("range")) {
            connection.write(file_response(request, {body, "\"v1\""}));
            return;
        }
        // Sends one body byte, then stays silent for longer than the idle limit.
        connection.write(head_and(file_response(request, {body, "\"v1\""}), 1));
        connection.wait_for_stop(std::chrono::seconds(10));
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(attempt(), no_failure);
    // Three seconds of silence and a quick second request fit within six. Waiting for the server
    // to end its ten seconds would not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    // The single byte that came was kept, and the same call to `download` asked for the rest. No
    // second attempt was needed.
    EXPECT_EQ(requests.back().headers.at("range"), "bytes=1-");
    EXPECT_EQ(quorvel_test::read_file(destination), body);
}

TEST_F(ResumeTest, LongNamesAndOldLeftovers) {
    const ServedFile file{body, "\"v1\""};
    // 255 bytes is the usual limit for one file name on Linux, so a prefix or suffix added to this
    // name would not fit. The names of the partial file and the record have to be shortened.
    const std::string longest(255, 'n');
    destination = folder.path() / longest;
    interrupt_after(file, half);
    const auto kept = entries();
    ASSERT_EQ(kept.size(), 2u);
    for (const auto& name : kept)
        EXPECT_LE(name.size(), 255u) << name;
    behaviour = [&](const HttpRequest& request, HttpConnection& connection) {
        connection.write(file_response(request, file));
    };
    EXPECT_EQ(attempt(), no_failure);
    // The shortened names are found again by a later attempt, or it would have started from zero.
    EXPECT_EQ(server.requests().back().headers.at("range"), "bytes=" + std::to_string(half) + "-");
    EXPECT_EQ(entries(), std::vector<std::string>{longest});
    std::filesystem::remove(destination);

    // In a private folder like the cache folder, what earlier versions left beside the destination goes;
    // names that only look alike stay. In a folder others can write, nothing goes.
    destination = folder.path() / "Tessaryn.pkg";
    // The first two end in six letters or digits and are the ones to go. The others fail by one
    // point each: five characters, another file's name, or a hyphen among the six.
    for (const char* name : {".Tessaryn.pkg.Ab3xYz", ".Tessaryn.pkg.000000", ".Tessaryn.pkg.abc12",
                             ".Other.pkg.Ab3xYz", ".Tessaryn.pkg.ab-xyz"})
        quorvel_test::write_file(folder.path() / name, std::string(1000, 'x'));
    // "folder" also has six letters, but this is a directory, and it must stay.
    std::filesystem::create_directory(folder.path() / ".Tessaryn.pkg.folder");
    const auto all = entries();
    // Anyone may write here now, so the names prove nothing about who made the files, and the
    // listing must stay as it was.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
    quorvel_ui::remove_old_leftovers(destination);
    EXPECT_EQ(entries(), all);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    quorvel_ui::remove_old_leftovers(destination);
    EXPECT_EQ(entries(), (std::vector<std::string>{".Other.pkg.Ab3xYz", ".Tessaryn.pkg.ab-xyz",
                                                   ".Tessaryn.pkg.abc12", ".Tessaryn.pkg.folder"}));
}

TEST_F(ResumeTest, AStopEndsTheTransferPromptlyAndKeepsThePartialFile) {
    std::atomic<bool> stop{false};
    behaviour = [&](const HttpRequest& request, HttpConnection& connection) {
        connection.write(head_and(file_response(request, {body, "\"v1\""}), half));
        std::error_code error;
        while (std::filesystem::file_size(folder.path() / ".Tessaryn.pkg.part", error) != half)
            std::this_thread::yield();
        stop = true;
        // The connection stays open and silent, so a prompt return can only come from the stop and
        // not from a closed connection.
        connection.wait_for_stop(std::chrono::seconds(30));
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(attempt({[&] { return stop.load(); }, {}}), interrupted);
    // The time includes connecting and receiving the first half, and the bound is far below the 30
    // seconds the server would wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, quorvel_test::scaled(std::chrono::seconds(2)));
    EXPECT_EQ(entries(), (std::vector<std::string>{".Tessaryn.pkg.part", ".Tessaryn.pkg.resume-info"}));
}

// The test itself plays the first download by holding the lock on the record file. The second must
// wait, then look at the destination again before it contacts the server.
TEST_F(ResumeTest, ASecondDownloadWaitsForTheFirstAndReusesItsFile) {
    behaviour = [&](const HttpRequest& request, HttpConnection& connection) {
        connection.write(file_response(request, {body, "\"v1\""}));
    };
    quorvel_ui::DestinationLock first;
    ASSERT_TRUE(first.try_acquire(quorvel_ui::download_files(destination).record));
    std::string outcome;
    std::thread second([&] { outcome = attempt(); });
    // Gives the second download time to reach the lock. If its thread starts late, the check below
    // proves less but does not fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.connections(), 0u);
    // Written while the lock is still held, so the finished file is there as soon as the second
    // download gets its turn.
    quorvel_test::write_file(destination, body);
    first.remove();
    // `outcome` is written by the other thread and may be read only after this.
    second.join();
    EXPECT_EQ(outcome, no_failure);
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_EQ(entries(), std::vector<std::string>{"Tessaryn.pkg"});

    // A waiting download that is stopped ends without touching anything.
    ASSERT_TRUE(first.try_acquire(quorvel_ui::download_files(destination).record));
    std::filesystem::remove(destination);
    // The lock is held by this same thread, so without the stop the call would wait for something
    // that could not happen.
    EXPECT_EQ(attempt({[] { return true; }, {}}), interrupted);
    EXPECT_EQ(server.connections(), 0u);
}

} // namespace
} // namespace quorvel_bootstrap
