// What a download (web/installer_download.h) does with what already stands beside and at its destination,
// against a real HTTPS server on loopback: only the user's own private file is trusted, only a plain file is
// replaced, nothing the download did not make is written or deleted, and another user's record is never
// waited for. Other users are played by a child process with another uid.
#include "web/installer_download.h"

#include "tests/support/other_user.h"
#include "tests/support/time_bounds.h"
#include "tests/web/web_test_support.h"
#include "web/partial_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace quorvel_bootstrap {
namespace {

namespace fs = std::filesystem;
using quorvel_test::folder_entries;
using quorvel_test::http_response;
using quorvel_test::HttpConnection;
using quorvel_test::HttpRequest;
using quorvel_test::message_of;
using quorvel_test::other_user;
using quorvel_test::read_file;
using quorvel_test::TlsTestServer;
using quorvel_test::write_file;

using quorvel_test::no_failure;
constexpr const char* cannot_replace = "Cannot replace the cached installer.";
constexpr const char* cannot_save = "Cannot save the installer download.";
constexpr const char* unavailable = "The installer download is unavailable. Please try again later.";
const std::string precious = "the user's own words";

// Uses lstat so that a link is described itself and not the file it points to. If the call fails,
// the expectation is recorded and a zeroed structure is returned, so a caller's later comparisons
// run against zeros.
struct stat status_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

void make_fifo(const fs::path& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// Leaves a socket file with nobody listening: bind creates the name in the file system, and
// closing the descriptor does not remove it.
void make_socket(const fs::path& path) {
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because the copy below takes one byte more than the path's length for the
    // terminating null.
    ASSERT_LT(path.string().size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.string().size() + 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(listening);
}

// The user's file beside the destination and under `name` a link to it. Readable by others, a download that
// wrote or chmod-ed it shows; private, one that took it for its own file (it only lacks the single link).
constexpr fs::perms shared_notes = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
constexpr fs::perms private_notes = fs::perms::owner_read | fs::perms::owner_write;

// Builds a `prepare` step for the table below. The name is moved into the closure because the step
// runs long after this call has returned. The symbolic link's target is the bare name "notes",
// which resolves against the folder the link stands in.
std::function<void(const fs::path&, const fs::path&)> notes_linked_as(std::string name, bool hard,
                                                                      fs::perms mode = shared_notes) {
    return [name = std::move(name), hard, mode](const fs::path& folder, const fs::path&) {
        write_file(folder / "notes", precious, mode);
        if (hard)
            fs::create_hard_link(folder / "notes", folder / name);
        else
            fs::create_symlink("notes", folder / name);
    };
}

// The matching `check` step; `mode` must be the one given to notes_linked_as, or the permission
// comparison fails. After a hard link was prepared, the notes file has a link count of 2, so
// finding 1 here shows that the download dropped the extra name and did not write through it.
std::function<void(const fs::path&, const fs::path&)> notes_untouched(fs::perms mode = shared_notes) {
    return [mode](const fs::path& folder, const fs::path&) {
        EXPECT_EQ(read_file(folder / "notes"), precious);
        EXPECT_EQ(status_of(folder / "notes").st_mode & 07777, static_cast<mode_t>(mode));
        EXPECT_EQ(status_of(folder / "notes").st_nlink, 1u);
    };
}

// The server's handler reads `body` and `served_status` through `this` at each request, so a test
// can change the status between attempts. Both are declared before the server, so they exist
// before it starts and outlive it when the fixture is destroyed.
class StandingFilesTest : public ::testing::Test {
protected:
    quorvel_test::TemporaryFolder folder;
    quorvel_test::SeamSettings seam;
    std::string body = quorvel_test::patterned_bytes(4096);
    int served_status = 200;
    TlsTestServer server{[this](const HttpRequest&, HttpConnection& connection) {
        connection.write(served_status == 200 ? http_response(200, body) : http_response(served_status, ""));
    }};

    // Asks for exactly the hash and size of `body`, so a standing file with other bytes cannot
    // pass for the installer. The outcome comes back as text, to be compared with no_failure or
    // one of the messages above.
    std::string attempt(const fs::path& destination) {
        return message_of([&] {
            download(server.url("/pkg"), quorvel_test::sha256_hex(body), body.size(), destination, nullptr);
        });
    }
};

// Each row prepares a folder of its own, runs one download there, compares the message, and then
// looks at what is left. Rows that expect success share the checks in the loop; `check` adds what
// is particular to the row.
TEST_F(StandingFilesTest, TrustsAndReplacesOnlyWhatIsTheUsersOwn) {
    const bool root = quorvel_test::can_play_other_user();
    const struct Case {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& destination)> prepare;
        int status;
        const char* message;
        // What must hold afterwards besides the outcome; on success the destination is also checked.
        std::function<void(const fs::path& folder, const fs::path& destination)> check;
        bool as_root = false; // made through chown or mknod
    } cases[] = {
        {"the user's files named like old leftovers",
         [](const fs::path& f, const fs::path&) {
             // These names share the destination's prefix but are the user's files. The exact
             // listing afterwards shows that a download failing with 404 neither deletes them nor
             // leaves files of its own.
             write_file(f / ".Tessaryn.pkg.backup", precious);
             write_file(f / ".Tessaryn.pkg.config", precious);
         },
         404, unavailable,
         [](const fs::path& f, const fs::path&) {
             EXPECT_EQ(folder_entries(f),
                       (std::vector<std::string>{".Tessaryn.pkg.backup", ".Tessaryn.pkg.config"}));
             EXPECT_EQ(read_file(f / ".Tessaryn.pkg.backup"), precious);
         }},
        {"a wrong destination file",
         [&](const fs::path&, const fs::path& d) { write_file(d, body + "x"); },
         200,
         no_failure,
         {}},
        {"a folder", [](const fs::path&, const fs::path& d) { fs::create_directory(d); }, 200, cannot_replace,
         [](const fs::path& f, const fs::path& d) {
             EXPECT_TRUE(fs::is_directory(d));
             // The destination alone remains, so the refused download left no partial file or
             // record behind.
             EXPECT_EQ(folder_entries(f), std::vector<std::string>{"Tessaryn.pkg"});
         }},
        {"a FIFO", [](const fs::path&, const fs::path& d) { make_fifo(d); }, 200, cannot_replace,
         [](const fs::path& f, const fs::path& d) {
             // symlink_status inspects the name without opening it; opening a FIFO for reading
             // would block until a writer came.
             EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d)));
             EXPECT_EQ(folder_entries(f), std::vector<std::string>{"Tessaryn.pkg"});
         }},
        {"a socket", [](const fs::path&, const fs::path& d) { make_socket(d); }, 200, cannot_replace,
         [](const fs::path&, const fs::path& d) { EXPECT_TRUE(fs::is_socket(fs::symlink_status(d))); }},
        {"a device like /dev/null",
         [](const fs::path&, const fs::path& d) {
             ASSERT_EQ(::mknod(d.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         },
         200, cannot_replace,
         [](const fs::path& f, const fs::path& d) {
             EXPECT_TRUE(fs::is_character_file(fs::symlink_status(d)));
             EXPECT_EQ(folder_entries(f), std::vector<std::string>{"Tessaryn.pkg"});
         },
         true},
        {"a symbolic link to the right file",
         [&](const fs::path& f, const fs::path& d) {
             // The target holds exactly the expected bytes, yet the outcome must be a refusal: a
             // link is not accepted on the strength of what it points to, and it is not replaced
             // either.
             write_file(f / "notes", body);
             fs::create_symlink("notes", d);
         },
         200, cannot_replace,
         [&](const fs::path& f, const fs::path& d) {
             EXPECT_TRUE(fs::is_symlink(d));
             EXPECT_EQ(read_file(f / "notes"), body);
         }},
        {"a partial file hard-linked to the user's file", notes_linked_as(".Tessaryn.pkg.part", true), 200,
         no_failure, notes_untouched()},
        {"a partial file hard-linked to the user's private file",
         notes_linked_as(".Tessaryn.pkg.part", true, private_notes), 200, no_failure,
         notes_untouched(private_notes)},
        {"a FIFO partial file",
         [](const fs::path& f, const fs::path&) { make_fifo(f / ".Tessaryn.pkg.part"); },
         200,
         no_failure,
         {}},
        {"a record linked to the user's file", notes_linked_as(".Tessaryn.pkg.resume-info", false), 200,
         no_failure, notes_untouched()},
        {"a record hard-linked to the user's file", notes_linked_as(".Tessaryn.pkg.resume-info", true), 200,
         no_failure, notes_untouched()},
        {"a record hard-linked to the user's private file",
         notes_linked_as(".Tessaryn.pkg.resume-info", true, private_notes), 200, no_failure,
         notes_untouched(private_notes)},
        {"the right file, writable by others",
         [&](const fs::path&, const fs::path& d) { write_file(d, body, fs::perms::all); },
         200,
         no_failure,
         {}},
        {"the right file, another user's",
         [&](const fs::path&, const fs::path& d) {
             // Content, size and name are all right and only the owner differs, so a check of the
             // hash alone would accept this file. The loop expects a fresh fetch and a result
             // owned by the current user.
             write_file(d, body);
             ASSERT_EQ(::chown(d.c_str(), other_user, other_user), 0);
         },
         200,
         no_failure,
         {},
         true},
        {"another user's partial file",
         [](const fs::path& f, const fs::path&) {
             write_file(f / ".Tessaryn.pkg.part", precious);
             ASSERT_EQ(::chown((f / ".Tessaryn.pkg.part").c_str(), other_user, other_user), 0);
         },
         200, cannot_save,
         [](const fs::path& f, const fs::path&) {
             // The other user's partial file must be the sole entry, so the failed attempt also
             // has to leave no record.
             EXPECT_EQ(folder_entries(f), std::vector<std::string>{".Tessaryn.pkg.part"});
             EXPECT_EQ(read_file(f / ".Tessaryn.pkg.part"), precious);
             EXPECT_EQ(status_of(f / ".Tessaryn.pkg.part").st_uid, other_user);
         },
         true},
    };
    int row = 0;
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.as_root && !root)
            continue;
        // The number goes up only for rows that run, as skipped rows leave the loop earlier. A
        // folder for each row keeps one row's files out of the next one's listing.
        const fs::path place = folder.path() / std::to_string(++row);
        fs::create_directory(place);
        const fs::path destination = place / "Tessaryn.pkg";
        item.prepare(place, destination);
        served_status = item.status;
        // The server is shared by all rows, so its running count is noted here and the difference
        // is what tells whether this row made a request.
        const auto before = server.connections();
        EXPECT_EQ(attempt(destination), item.message);
        if (item.message == no_failure) {
            // Nothing that stood there was trusted: the file was fetched, and it is the user's alone.
            EXPECT_EQ(server.connections(), before + 1);
            EXPECT_EQ(read_file(destination), body);
            const struct stat result = status_of(destination);
            EXPECT_EQ(result.st_uid, ::geteuid());
            // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and
            // drops the file type. The row that starts with a file open to everybody must
            // therefore also end at exactly 0600.
            EXPECT_EQ(result.st_mode & 07777, 0600u);
            // Had a hard-linked partial file been moved into place, the destination would still
            // share its file with "notes" and show 2 links.
            EXPECT_EQ(result.st_nlink, 1u);
            // The status of the name itself is asked for, so even a link whose target is gone
            // would count as a leftover.
            EXPECT_FALSE(fs::exists(fs::symlink_status(place / ".Tessaryn.pkg.part")));
            EXPECT_FALSE(fs::exists(fs::symlink_status(place / ".Tessaryn.pkg.resume-info")));
        }
        // Rows with `{}` hold an empty function, and calling one would throw.
        if (item.check)
            item.check(place, destination);
    }
}

TEST_F(StandingFilesTest, AnotherUsersRecordInASharedFolderIsNeverWaitedFor) {
    if (!quorvel_test::can_play_other_user())
        GTEST_SKIP() << "playing another user needs root";
    // A folder like /tmp: anybody may add files, only their owner may remove them.
    const fs::path shared = folder.path() / "shared";
    fs::create_directory(shared);
    // The other user needs search permission on the parent to reach the shared folder; 0711 grants
    // that without letting them list it.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0711), 0);
    // Set by chmod because the mode given at creation is narrowed by the umask.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path destination = shared / "check.pkg";
    // The path comes from the download's own naming, so the lock below is on the very file the
    // download will want.
    const fs::path record = quorvel_ui::download_files(destination).record;
    {
        // The lock lasts to the end of this block, so the attempt below runs while the other user
        // holds it.
        const quorvel_test::OtherUsersLock other(record);
        ASSERT_TRUE(other.locked());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(attempt(destination), cannot_save);
        EXPECT_LT(std::chrono::steady_clock::now() - start, quorvel_test::scaled(std::chrono::seconds(2)));
        // No connection at all means the download gave up over the record before it asked the
        // server for anything.
        EXPECT_EQ(server.connections(), 0u);
    }
    const struct stat theirs = status_of(record);
    // The record is still theirs and still empty, so the refused download neither replaced it nor
    // wrote into it.
    EXPECT_EQ(theirs.st_uid, other_user);
    EXPECT_EQ(theirs.st_size, 0);

    // Once their record is gone, the download there keeps its own files private to the user.
    fs::remove(record);
    EXPECT_EQ(attempt(destination), no_failure);
    // The successful download has removed its own partial file and record from the shared folder.
    EXPECT_EQ(folder_entries(shared), std::vector<std::string>{"check.pkg"});
    EXPECT_EQ(status_of(destination).st_mode & 07777, 0600u);
}

} // namespace
} // namespace quorvel_bootstrap
