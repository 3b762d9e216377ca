// The executable driven end to end: every mode and usage error, verify mode's argument rules and order, find
// mode against a temporary home and data folders, window mode failing cleanly without a display and closing
// on request with one. Each run is a real process whose standard output, standard error and exit status are
// captured.
#include "bootstrap/launcher_discovery.h"
#include "tests/platform/bundle_fixture.h"
#include "tests/support/child_environment.h"
#include "tests/support/connect_proxy.h"
#include "tests/support/file_digests.h"
#include "tests/support/other_user.h"
#include "tests/support/time_bounds.h"
#include "tests/support/tls_test_server.h"
#include "tests/support/x_window_closer.h"
#include "web/installer_download.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace quorvel_test;

const std::string usage =
    "Usage: QuorvelBootstrap [--version | --verify-download <https-url> <sha256> <bytes> <destination>]\n";
const std::string invalid_release = "Installer release information is invalid.\n";
const std::string no_digits = "The expected size in bytes must start with a decimal number.\n";
const std::string too_large = "The expected size in bytes does not fit in 64 bits.\n";
const std::string empty_destination = "The destination must not be empty.\n";
const std::string not_utf8 = "Every argument must be valid UTF-8 text.\n";
const std::string verified = "Download integrity verified.\n";

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs the executable in a working folder of its own, with the user's folders, the data folders and the
// test authority all pointing into a temporary folder.
class CommandLine : public testing::Test, protected UserFolders {
protected:
    const TemporaryFolder& folder = root;
    std::filesystem::path work = folder.path() / "work";

    // Applied after the fixture's own variables.
    EnvironmentChanges extra_environment;

    void SetUp() override { std::filesystem::create_directories(work); }

    // `starter`, when given, is a program with its arguments that goes on to execute the executable; a
    // process still running after `patience` is killed.
    Outcome run(const std::vector<std::string>& arguments,
                const std::filesystem::path& executable = QUORVEL_BOOTSTRAP_EXECUTABLE,
                std::vector<std::string> starter = {},
                std::chrono::seconds patience = std::chrono::hours(1)) {
        return finish(start(arguments, executable, std::move(starter)), patience);
    }

    struct Child {
        pid_t pid = -1;
        std::filesystem::path out_file, err_file;
    };

    // Starts the executable without waiting; `name` tells the output files of concurrent children apart,
    // and `err_file` (a terminal, say) replaces the file that receives standard error.
    Child start(const std::vector<std::string>& arguments,
                const std::filesystem::path& executable = QUORVEL_BOOTSTRAP_EXECUTABLE,
                std::vector<std::string> starter = {}, const std::string& name = "",
                const std::filesystem::path& err_file = {}) {
        EnvironmentChanges changes;
        for (const auto& [name, value] : environment())
            changes.emplace_back(name, value);
        changes.emplace_back("XDG_CACHE_HOME", (folder.path() / "cache").string());
        changes.emplace_back("QUORVEL_TEST_CA_FILE", TestCertificates::trusted().ca_file);
        changes.insert(changes.end(), extra_environment.begin(), extra_environment.end());
        std::vector<std::string> environment = child_environment(changes);

        const std::string program = executable.string();
        std::vector<std::string> words(starter);
        words.push_back(program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        const std::vector<char*> argv = exec_vector(words);
        const std::vector<char*> envp = exec_vector(environment);

        Child started{-1, folder.path() / ("stdout" + name),
                      err_file.empty() ? folder.path() / ("stderr" + name) : err_file};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, started.out_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, started.err_file.c_str(),
                                         O_WRONLY | O_CREAT | (err_file.empty() ? O_TRUNC : 0), 0600);
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        const int error = posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
            started.pid = -1;
        }
        return started;
    }

    // Waits for the child; one still running after `patience` is killed.
    Outcome finish(const Child& started, std::chrono::seconds patience = std::chrono::hours(1)) {
        Outcome outcome;
        if (started.pid < 0)
            return outcome;
        const pid_t child = started.pid;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (true) {
            const pid_t ended = waitpid(child, &status, WNOHANG);
            if (ended == child || (ended < 0 && errno != EINTR))
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        outcome.out = read_file(started.out_file);
        outcome.err = std::filesystem::is_regular_file(started.err_file) ? read_file(started.err_file) : "";
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return outcome;
    }

    void expect(const std::vector<std::string>& arguments, const Outcome& expected) {
        std::string shown;
        for (const auto& argument : arguments)
            shown += " [" + argument + "]";
        const auto outcome = run(arguments);
        EXPECT_EQ(outcome.out, expected.out) << shown;
        EXPECT_EQ(outcome.err, expected.err) << shown;
        EXPECT_EQ(outcome.status, expected.status) << shown;
    }
};

TEST_F(CommandLine, VersionPrintsTheBanner) {
    expect({"--version"}, {"Tessaryn macOS bootstrapper\n", "", 0});
}

TEST_F(CommandLine, AnythingElseIsAUsageError) {
    const std::vector<std::string> cases[] = {
        {"--Version"},
        {"--VERSION"},
        {"--version", "--version"},
        {"--version", ""},
        {"--version="},
        {"--version=1"},
        {"-version"},
        {"version"},
        {"--vers"},
        {"--find-install", "extra"},
        {"--find-installx"},
        {"--Find-Install"},
        {"--help"},
        {""},
        {"--verify-download"},
        {"--verify-download", "https://localhost/", std::string(64, 'a'), "4"},
        {"--verify-download", "https://localhost/", std::string(64, 'a'), "4", "out", "extra"},
        {"--Verify-Download", "https://localhost/", std::string(64, 'a'), "4", "out"},
        {"--verify-download=https://localhost/", std::string(64, 'a'), "4", "out", "extra"},
        {"https://localhost/", "--verify-download", std::string(64, 'a'), "4", "out"},
        {"--version", "--find-install"},
        {"\xff"},
    };
    for (const auto& arguments : cases)
        expect(arguments, {"", usage, 1});
}

TEST_F(CommandLine, WindowModeFailsCleanlyWithoutAWindow) {
    const EnvironmentVariable driver("SDL_VIDEODRIVER", "none");
    const std::string refused = "none not available\n";
    expect({}, {"", refused, 1});
    // The same from inside a bundle, with a configuration and with a broken one.
    const auto bundle = folder.path() / "Bootstrap.app" / "Contents";
    std::filesystem::create_directories(bundle / "MacOS");
    std::filesystem::copy_file(QUORVEL_BOOTSTRAP_EXECUTABLE, bundle / "MacOS" / "QuorvelBootstrap");
    // Nesting hundreds of thousands deep once exhausted the stack while the file was read.
    for (const std::string& configuration :
         {std::string("<plist><dict><key>InstallerUrl"),
          std::string("<plist><dict><key>InstallerUrl</key><string>https://downloads.tessaryn.example/"
                      "Tessaryn-1.0.pkg</string><key>InstallerBytes</key>"
                      "<integer>1500000000</integer></dict></plist>"),
          deeply_nested_plist(270000, PlistEncoding::Xml),
          deeply_nested_plist(100000, PlistEncoding::Binary)}) {
        write_file(bundle / "Resources" / "bootstrap.plist", configuration);
        const auto outcome = run({}, bundle / "MacOS" / "QuorvelBootstrap");
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, refused);
        EXPECT_EQ(outcome.status, 1);
    }
}

TEST_F(CommandLine, WindowModeShowsWhyItCannotInstallAndClosesOnRequest) {
    // Without bootstrap.plist and without a launcher the first check fails, and the window title carries
    // the failure's title. Closing it then, as a window manager asks, ends the process with status 0.
    // The GL driver and X libraries that SDL unloads at shutdown leave memory a leak check at exit can no
    // longer attribute; the session's own leaks are checked in process by the window session tests.
    const EnvironmentVariable sanitizer("ASAN_OPTIONS", "detect_leaks=0");
    std::jthread closer([](std::stop_token stop) {
        close_window_when_titled(stop, "com.brevant.tessaryn.bootstrap", "Tessaryn - Unable to continue");
    });
    const auto outcome = run({});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
}

TEST_F(CommandLine, WindowModeHandsOverWhenStartedWithChildSignalsIgnored) {
    // An ignored SIGCHLD survives exec, and would make the kernel reap the launcher's start before it could
    // be confirmed: the hand-off would fail and the window would stay open with the failure until killed.
    const EnvironmentVariable sanitizer("ASAN_OPTIONS", "detect_leaks=0");
    const auto started = folder.path() / "launcher-started";
    make_bundle(user_bundle, {.script = "#!/bin/sh\ntouch '" + started.string() + "'\n"});
    const auto outcome = run({}, QUORVEL_BOOTSTRAP_EXECUTABLE, {"/usr/bin/env", "--ignore-signal=CHLD"},
                             std::chrono::seconds(30));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(std::filesystem::exists(started));
}

TEST_F(CommandLine, FindModeExitsThreeSilentlyWithoutALauncher) {
    expect({"--find-install"}, {"", "", 3});
    make_bundle(user_bundle, {.executable_name = "Quorvellauncher", .executable_file = "Quorvellauncher"});
    expect({"--find-install"}, {"", "", 3});
    std::filesystem::remove_all(user_bundle);
    make_bundle(user_bundle, {.marker = false});
    expect({"--find-install"}, {"", "", 3});
    // A complete bundle but for its Info.plist, nested too deeply to be read.
    make_bundle(user_bundle);
    for (const auto encoding : {PlistEncoding::Xml, PlistEncoding::Binary}) {
        write_file(user_bundle / "Contents" / "Info.plist", deeply_nested_plist(200000, encoding));
        expect({"--find-install"}, {"", "", 3});
    }
}

TEST_F(CommandLine, FindModePrintsTheFirstCompleteLauncher) {
    if (quorvel_bootstrap::is_installed_launcher("/Applications/Tessaryn.app"))
        GTEST_SKIP() << "a launcher is installed in /Applications on this machine";
    // Known only to the registry: the user's data folder, then the system data folders.
    const auto system_registered = folder.path() / "opt" / "Tessaryn.app";
    make_bundle(system_registered, {.encoding = PlistEncoding::Binary});
    write_desktop_entry(data_dir, "com.brevant.tessaryn.launcher",
                        (system_registered / "Contents" / "MacOS" / "QuorvelLauncher").string() + " %U");
    expect({"--find-install"}, {system_registered.string() + "\n", "", 0});

    const auto user_registered = folder.path() / "games" / "Tessaryn Launcher.app";
    make_bundle(user_registered);
    write_desktop_entry(data_home, "com.brevant.tessaryn.launcher",
                        "\"" + (user_registered / "Contents" / "MacOS" / "QuorvelLauncher").string() + "\"");
    expect({"--find-install"}, {user_registered.string() + "\n", "", 0});

    make_bundle(user_bundle, {.encoding = PlistEncoding::Binary});
    expect({"--find-install"}, {user_bundle.string() + "\n", "", 0});
}

class VerifyMode : public CommandLine {
protected:
    std::string body = "the installer package of a test";
    std::string digest = sha256_hex(body);
    TlsTestServer server{[this](const HttpRequest& request, HttpConnection& connection) {
        if (request.target == "/missing.pkg")
            connection.write(http_response(404, "not here"));
        else
            connection.write(http_response(200, body));
    }};
    std::string address = server.url("/Tessaryn.pkg");
    std::string size = std::to_string(body.size());

    static std::string message_of_https(const std::string& text) {
        try {
            quorvel_bootstrap::https(text);
        } catch (const std::runtime_error& failure) {
            return std::string(failure.what()) + "\n";
        }
        ADD_FAILURE() << text << " was accepted";
        return {};
    }
};

TEST_F(VerifyMode, DownloadsAFileServedWhole) {
    expect({"--verify-download", address, digest, size, "Tessaryn.pkg"}, {verified, "", 0});
    EXPECT_EQ(read_file(work / "Tessaryn.pkg"), body);
    EXPECT_EQ(server.connections(), 1u);
}

TEST_F(VerifyMode, GoesThroughTheProxyOfTheDesktopsAutoConfigurationScriptAndPrintsNothingElse) {
    ConnectProxy proxy;
    const auto config = folder.path() / "config";
    write_file(config / "glib-2.0" / "settings" / "keyfile",
               "[system/proxy]\nignore-hosts=@as []\nmode='auto'\nautoconfig-url='" + proxy.pac_url() +
                   "'\n");
    extra_environment = {{"GSETTINGS_BACKEND", "keyfile"},
                         {"XDG_CONFIG_HOME", config.string()},
                         {"DESKTOP_SESSION", "gnome"},
                         {"XDG_CURRENT_DESKTOP", std::nullopt},
                         {"KDE_FULL_SESSION", std::nullopt},
                         // GSettings finds the proxy settings' schema among the system's data folders.
                         {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}};
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY",
                             "http_proxy", "HTTP_PROXY"})
        extra_environment.emplace_back(name, std::nullopt);
    // Standard error stays empty: JavaScriptCore, which runs the script, would complain there of a handler
    // that this process had put on the signal it takes for its collector.
    expect({"--verify-download", address, digest, size, "Tessaryn.pkg"}, {verified, "", 0});
    EXPECT_EQ(proxy.targets(), std::vector<std::string>{"localhost:" + std::to_string(server.port())});
}

TEST_F(VerifyMode, ReusesAVerifiedFileWithoutConnecting) {
    write_file(work / "cached.pkg", body);
    expect({"--verify-download", address, digest, size, "cached.pkg"}, {verified, "", 0});
    // Read the way strtoull reads: white space and a sign first, letters after the digits ignored.
    expect({"--verify-download", address, digest, " \t+" + size + "bytes", "cached.pkg"}, {verified, "", 0});
    expect({"--verify-download", address, digest, size + ".5", (work / "cached.pkg").string()},
           {verified, "", 0});
    EXPECT_EQ(server.connections(), 0u);
}

TEST_F(VerifyMode, RefusesBadArgumentsBeforeAnyNetworkAccess) {
    const std::string host = "localhost:" + std::to_string(server.port());
    const std::string plain_http = "http://" + host + "/Tessaryn.pkg";
    const std::string with_user = "https://player@" + host + "/Tessaryn.pkg";
    const std::string upper = sha256_hex(body).substr(0, 60) + "ABCD";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{plain_http, digest, size, "a.pkg"}, message_of_https(plain_http)},
        {{with_user, digest, size, "a.pkg"}, message_of_https(with_user)},
        {{"not an address", digest, size, "a.pkg"}, message_of_https("not an address")},
        {{address, upper, size, "a.pkg"}, invalid_release},
        {{address, digest.substr(1), size, "a.pkg"}, invalid_release},
        {{address, digest, "0", "a.pkg"}, invalid_release},
        {{address, digest, "2147483649", "a.pkg"}, invalid_release},
        {{address, digest, "-1", "a.pkg"}, invalid_release},
        {{address, digest, "18446744073709551615", "a.pkg"}, invalid_release},
        {{address, digest, "abc", "a.pkg"}, no_digits},
        {{address, digest, "", "a.pkg"}, no_digits},
        {{address, digest, " ", "a.pkg"}, no_digits},
        {{address, digest, "+", "a.pkg"}, no_digits},
        {{address, digest, "0x1f", "a.pkg"}, invalid_release}, // reads as 0
        {{address, digest, "18446744073709551616", "a.pkg"}, too_large},
        {{address, digest, "-99999999999999999999", "a.pkg"}, too_large},
        {{address, digest, size, ""}, empty_destination},
        // The address first, then the number, then the destination; the digest is download's to check.
        {{plain_http, digest, "abc", ""}, message_of_https(plain_http)},
        {{address, upper, "abc", ""}, no_digits},
        {{address, upper, size, ""}, empty_destination},
        {{address + "\xff", digest, size, "a.pkg"}, not_utf8},
        {{address, digest + "\xc3", size, "a.pkg"}, not_utf8},
        {{address, digest, size + "\xed\xa0\x80", "a.pkg"}, not_utf8},
        {{address, digest, size, "a\xc0\x80.pkg"}, not_utf8},
    };
    for (const auto& [arguments, message] : cases) {
        std::vector<std::string> full = {"--verify-download"};
        full.insert(full.end(), arguments.begin(), arguments.end());
        expect(full, {"", message, 1});
    }
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(work));
}

TEST_F(VerifyMode, ReportsADownloadFailureAndLeavesNothing) {
    const auto outcome = run({"--verify-download", server.url("/missing.pkg"), digest, size, "Tessaryn.pkg"});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.status, 1);
    ASSERT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    EXPECT_NE(outcome.err, usage);
    EXPECT_EQ(server.connections(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(work));
}

TEST_F(VerifyMode, AnotherUsersFileInASharedFolderIsNeverReportedVerified) {
    if (!can_play_other_user())
        GTEST_SKIP() << "playing another user needs root";
    // The other user runs the executable in a folder like /tmp, where this user's file of the right bytes
    // stands at the destination: that user cannot trust it, nor replace it.
    const auto shared = folder.path() / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(chmod(folder.path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const auto destination = shared / "check.pkg";
    write_file(destination, body,
               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                   std::filesystem::perms::others_read);
    const auto authority = folder.path() / "authority.pem";
    std::filesystem::copy_file(TestCertificates::trusted().ca_file, authority);
    ASSERT_EQ(chmod(authority.c_str(), 0644), 0);
    extra_environment = {{"QUORVEL_TEST_CA_FILE", authority.string()}};
    const std::string uid = std::to_string(other_user);
    const auto outcome =
        run({"--verify-download", address, digest, size, destination.string()}, QUORVEL_BOOTSTRAP_EXECUTABLE,
            {"/usr/bin/setpriv", "--reuid=" + uid, "--regid=" + uid, "--clear-groups"});
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Cannot save the installer download.\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(server.connections(), 1u);
    EXPECT_EQ(read_file(destination), body);
    struct stat standing {};
    ASSERT_EQ(lstat(destination.c_str(), &standing), 0);
    EXPECT_EQ(standing.st_uid, geteuid());
    // What that user kept for the next attempt is theirs alone.
    for (const char* name : {".check.pkg.part", ".check.pkg.resume-info"}) {
        struct stat kept {};
        ASSERT_EQ(lstat((shared / name).c_str(), &kept), 0) << name;
        EXPECT_EQ(kept.st_uid, other_user) << name;
        EXPECT_EQ(kept.st_mode & 07777, 0600u) << name;
    }
}

// Bytes that differ from one position to the next, so that a shifted or cut body changes the digest.
std::string varied_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

// Verify mode against a server that honours ranges, where the first request can be made to stall half-way.
class VerifyInterrupted : public CommandLine {
protected:
    ServedFile file{varied_bytes(4 * 1024 * 1024 + 5), "\"v1\""};
    std::size_t half = file.body.size() / 2;
    std::atomic<bool> stall{true};
    // Once: half of the file, then the connection drops; then a connection that drops before any byte.
    std::atomic<bool> drop{false};
    std::atomic<bool> drop_at_once{false};
    std::atomic<std::size_t> served{0};
    TlsTestServer server{[this](const HttpRequest& request, HttpConnection& connection) {
        const std::string response = file_response(request, file);
        const auto head = response.find("\r\n\r\n") + 4;
        if (drop.exchange(false)) {
            connection.write(std::string_view(response).substr(0, head + half));
            served += half;
            drop_at_once = true;
            connection.drop();
            return;
        }
        if (drop_at_once.exchange(false)) {
            connection.drop();
            return;
        }
        if (stall.exchange(false)) {
            connection.write(std::string_view(response).substr(0, head + half));
            served += half;
            connection.wait_for_stop(std::chrono::seconds(60));
            return;
        }
        connection.write(response);
        served += response.size() - head;
    }};
    std::vector<std::string> arguments{"--verify-download", server.url("/Tessaryn.pkg"),
                                       sha256_hex(file.body), std::to_string(file.body.size()),
                                       "Tessaryn.pkg"};

    void await_partial(std::size_t size) {
        const auto partial = work / ".Tessaryn.pkg.part";
        std::error_code error;
        while (std::filesystem::file_size(partial, error) != size || error)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::vector<std::string> work_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(VerifyInterrupted, ASignalHalfWayKeepsWhatTheNextRunContinues) {
    // The signals that end the process by their default action, after the download has stopped.
    for (const int number : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        stall = true;
        served = 0;
        const auto child = start(arguments);
        await_partial(half);
        const auto sent = std::chrono::steady_clock::now();
        kill(child.pid, number);
        const auto ended = finish(child, std::chrono::seconds(10));
        EXPECT_LT(std::chrono::steady_clock::now() - sent, quorvel_test::scaled(std::chrono::seconds(2)));
        EXPECT_EQ(ended.status, 128 + number);
        EXPECT_EQ(ended.out, "");
        EXPECT_EQ(ended.err, "");
        EXPECT_EQ(work_entries(),
                  (std::vector<std::string>{".Tessaryn.pkg.part", ".Tessaryn.pkg.resume-info"}));

        expect(arguments, {verified, "", 0});
        const auto request = server.requests().back();
        EXPECT_EQ(request.headers.at("range"), "bytes=" + std::to_string(half) + "-");
        EXPECT_EQ(request.headers.at("if-range"), "\"v1\"");
        EXPECT_EQ(served, file.body.size());
        EXPECT_EQ(read_file(work / "Tessaryn.pkg"), file.body);
        EXPECT_EQ(work_entries(), std::vector<std::string>{"Tessaryn.pkg"});
        std::filesystem::remove(work / "Tessaryn.pkg");
    }
}

TEST_F(VerifyInterrupted, ASecondProcessWaitsForTheFirstAndReusesItsFile) {
    const auto first = start(arguments, QUORVEL_BOOTSTRAP_EXECUTABLE, {}, "-first");
    await_partial(half);
    const auto second = start(arguments, QUORVEL_BOOTSTRAP_EXECUTABLE, {}, "-second");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.requests().size(), 1u) << "the second process waits";
    // The first one is interrupted and continued by a third; the second then finds the verified file.
    kill(first.pid, SIGTERM);
    EXPECT_EQ(finish(first).status, 128 + SIGTERM);
    expect(arguments, {verified, "", 0});
    const auto waited = finish(second, std::chrono::seconds(20));
    EXPECT_EQ(waited.out, verified);
    EXPECT_EQ(waited.err, "");
    EXPECT_EQ(waited.status, 0);
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(work_entries(), std::vector<std::string>{"Tessaryn.pkg"});
}

// A pseudo-terminal for a child's standard error, and everything written to it.
class TerminalOutput {
public:
    TerminalOutput() : terminal(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
            return;
        path = ptsname(terminal);
        // Ends once the child, the last holder of the terminal's other side, has gone.
        reader = std::jthread([this] {
            char buffer[4096];
            for (ssize_t count; (count = ::read(terminal, buffer, sizeof buffer)) > 0;)
                shown.append(buffer, static_cast<std::size_t>(count));
        });
    }
    ~TerminalOutput() {
        if (reader.joinable())
            reader.join();
        if (terminal >= 0)
            ::close(terminal);
    }
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    // The terminal's name for the child; null when none could be made.
    const char* name() const { return path.empty() ? nullptr : path.c_str(); }
    // What was shown, once the child has ended.
    std::string text() {
        reader.join();
        return shown;
    }

private:
    int terminal;
    std::string path;
    std::string shown;
    std::jthread reader;
};

TEST_F(VerifyInterrupted, ATerminalSeesOneProgressLineThatIsErasedAtTheEnd) {
    // Whole, and interrupted half-way: the line goes either way.
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "whole");
        stall = interrupted;
        TerminalOutput terminal;
        ASSERT_TRUE(terminal.name());
        const auto child = start(arguments, QUORVEL_BOOTSTRAP_EXECUTABLE, {}, "", terminal.name());
        if (interrupted) {
            await_partial(half);
            kill(child.pid, SIGINT);
        }
        const auto ended = finish(child);
        const std::string shown = terminal.text();
        EXPECT_EQ(ended.out, interrupted ? "" : verified);
        EXPECT_EQ(ended.status, interrupted ? 128 + SIGINT : 0);
        EXPECT_TRUE(shown.starts_with("\r0% \xc2\xb7 0.0 MB of 4.2 MB\x1b[K")) << shown;
        EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
        EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
        std::filesystem::remove(work / "Tessaryn.pkg");
    }
}

TEST_F(VerifyInterrupted, ADropIsContinuedInTheSameRunAndTheTerminalLineTellsTheWait) {
    stall = false;
    drop = true;
    TerminalOutput terminal;
    ASSERT_TRUE(terminal.name());
    const auto ended = finish(start(arguments, QUORVEL_BOOTSTRAP_EXECUTABLE, {}, "", terminal.name()));
    const std::string shown = terminal.text();
    EXPECT_EQ(ended.out, verified);
    EXPECT_EQ(ended.status, 0);
    EXPECT_NE(shown.find("% \xc2\xb7 Connection lost \xc2\xb7 trying again in 1 s\x1b[K"), std::string::npos)
        << shown;
    EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back().headers.at("range"), "bytes=" + std::to_string(half) + "-");
    EXPECT_EQ(served.load(), file.body.size()) << "the rest, not a second copy";
}

} // namespace
