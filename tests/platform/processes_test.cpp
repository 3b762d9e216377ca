// Starting real programs: detached starts confirmed by exec (new session, adopted away from us, argument 0,
// environment), runs that wait for an exit status out of reach of the terminal's signals, and no descriptor
// beyond the standard streams handed on.
#include "platform/processes.h"
#include "tests/platform/bundle_fixture.h"
#include "tests/support/file_digests.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorvel_test;
using quorvel_ui::run_and_read;
using quorvel_ui::run_and_wait;
using quorvel_ui::start_detached;
using quorvel_ui::start_watched;

// Files in `folder` that no start can turn into a running program, and a path to nothing at all.
std::vector<std::filesystem::path> unstartable_programs(const std::filesystem::path& folder) {
    write_file(folder / "not-executable", "#!/bin/sh\nexit 0\n");
    write_file(folder / "no-interpreter", "#!/nonexistent/interpreter\n", executable_permissions);
    write_file(folder / "not-a-program", "plain text, no interpreter line\n\x7f", executable_permissions);
    std::filesystem::create_directory(folder / "a-folder");
    return {folder / "not-executable", folder / "no-interpreter", folder / "not-a-program",
            folder / "a-folder", folder / "missing"};
}

// Reads the lines a test program writes into a named pipe: opening it blocks until the program has opened it.
std::vector<std::string> report_lines(const std::filesystem::path& report) {
    std::ifstream stream(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The lines that report the blocked and ignored signals a program started with. grep replaces the shell and
// reads its own status, which carries both over exec; a shell waiting for a child would show its own mask.
const std::string report_signals = "exec grep -E '^Sig(Blk|Ign):' /proc/self/status\n";

// A program that reports argument 0, its parent, its session, one environment variable, its standard input
// and its signals.
std::string reporting_script(const std::filesystem::path& report) {
    return "#!/bin/sh\nexec > '" + report.string() +
           "'\nset -- \"$0\" $(cut -d' ' -f4,6 /proc/$$/stat)\n"
           "printf '%s\\n' \"$@\" \"$QUORVEL_DETACHED_MARK\" \"$(readlink /proc/$$/fd/0)\"\n" +
           report_signals;
}

// Whether a "SigBlk:" or "SigIgn:" line of /proc/<pid>/status holds `signal_number`.
bool holds_signal(const std::string& line, int signal_number) {
    const auto mask = std::stoull(line.substr(line.find('\t') + 1), nullptr, 16);
    return (mask >> (signal_number - 1)) & 1;
}

// Blocks SIGUSR1 in this thread and ignores SIGPIPE for the life of the object; a started program must get
// neither.
class UnusualSignals {
public:
    UnusualSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &set, &previous_mask);
        previous_pipe = signal(SIGPIPE, SIG_IGN);
    }
    ~UnusualSignals() {
        signal(SIGPIPE, previous_pipe);
        pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    }

private:
    sigset_t previous_mask{};
    void (*previous_pipe)(int) = nullptr;
};

TEST(StartDetached, StartsTheProgramInASessionOfItsOwnNotAsOurChild) {
    TemporaryFolder folder;
    const auto report = folder.path() / "report";
    ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    const auto program = folder.path() / "launcher";
    write_file(program, reporting_script(report), executable_permissions);
    EnvironmentVariable mark("QUORVEL_DETACHED_MARK", "from the parent");
    const UnusualSignals signals;

    ASSERT_TRUE(start_detached(program));
    const auto lines = report_lines(report);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], program.string());
    EXPECT_NE(std::stol(lines[1]), static_cast<long>(getpid()));
    EXPECT_NE(std::stol(lines[2]), static_cast<long>(getsid(0)));
    EXPECT_EQ(lines[3], "from the parent");
    EXPECT_EQ(lines[4], "/dev/null");
    EXPECT_FALSE(holds_signal(lines[5], SIGUSR1)) << lines[5];
    EXPECT_FALSE(holds_signal(lines[6], SIGPIPE)) << lines[6];
}

TEST(StartDetached, ReportsAProgramThatCannotBeStarted) {
    TemporaryFolder folder;
    for (const auto& program : unstartable_programs(folder.path()))
        EXPECT_FALSE(start_detached(program)) << program;
}

TEST(RunAndWait, GivesTheExitStatus) {
    TemporaryFolder folder;
    const auto program = folder.path() / "installer";
    // Exits 0 only with argument 0 its own path and no other arguments; the code comes from the environment.
    write_file(program,
               "#!/bin/sh\n[ \"$0\" = '" + program.string() +
                   "' ] && [ $# -eq 0 ] || exit 99\nexit \"$QUORVEL_EXIT_CODE\"\n",
               executable_permissions);
    for (const int code : {0, 1, 7, 255}) {
        EnvironmentVariable exit_code("QUORVEL_EXIT_CODE", std::to_string(code));
        EXPECT_EQ(run_and_wait(program), code);
    }
    write_file(program, "#!/bin/sh\nkill -TERM $$\n", executable_permissions);
    EXPECT_EQ(run_and_wait(program), 128 + SIGTERM);
}

TEST(RunAndWait, StartsWithoutOurBlockedOrIgnoredSignals) {
    TemporaryFolder folder;
    const auto program = folder.path() / "installer";
    const auto report = folder.path() / "report";
    write_file(program, "#!/bin/sh\nexec > '" + report.string() + "'\n" + report_signals,
               executable_permissions);
    const UnusualSignals signals;
    EXPECT_EQ(run_and_wait(program), 0);
    const auto lines = report_lines(report);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(holds_signal(lines[0], SIGUSR1)) << lines[0];
    EXPECT_FALSE(holds_signal(lines[1], SIGPIPE)) << lines[1];
}

TEST(RunAndWait, GivesNothingWhenTheProgramCannotBeStarted) {
    TemporaryFolder folder;
    for (const auto& program : unstartable_programs(folder.path()))
        EXPECT_EQ(run_and_wait(program), std::nullopt) << program;
}

// Descriptors held without close-on-exec, as a library or another thread may leave them at any moment: a
// socket pair, a TCP socket listening on loopback and a plain file, all above the standard streams and one of
// them far up.
class HeldDescriptors {
public:
    HeldDescriptors() {
        int pair[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const int listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listening, 1), 0);
        const int file = open("/dev/null", O_RDONLY);
        for (const int descriptor : {pair[0], pair[1], listening, file}) {
            held.push_back(fcntl(descriptor, F_DUPFD, STDERR_FILENO + 1));
            close(descriptor);
        }
        held.push_back(fcntl(held.back(), F_DUPFD, 900));
        for (const int descriptor : held)
            EXPECT_GT(descriptor, STDERR_FILENO);
    }
    ~HeldDescriptors() {
        for (const int descriptor : held)
            close(descriptor);
    }
    HeldDescriptors(const HeldDescriptors&) = delete;
    HeldDescriptors& operator=(const HeldDescriptors&) = delete;

private:
    std::vector<int> held;
};

TEST(StartedPrograms, HoldOnlyTheStandardStreams) {
    TemporaryFolder folder;
    const HeldDescriptors held;
    const std::string standard_streams = "0\n1\n2\n";
    EXPECT_EQ(run_and_read(QUORVEL_DESCRIPTOR_LISTER, {"descriptor_lister"}, 4096), standard_streams);

    const auto report = folder.path() / "report";
    const EnvironmentVariable to_report("QUORVEL_DESCRIPTOR_REPORT", report.string());
    EXPECT_EQ(run_and_wait(QUORVEL_DESCRIPTOR_LISTER), 0);
    EXPECT_EQ(read_file(report), standard_streams);

    // A detached program may still be starting when the call returns: the named pipe waits for it.
    std::filesystem::remove(report);
    ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    ASSERT_TRUE(start_detached(QUORVEL_DESCRIPTOR_LISTER));
    EXPECT_EQ(read_file(report), standard_streams);
    // The watched program's ending is reported before the call returns.
    std::filesystem::remove(report);
    EXPECT_TRUE(start_watched(QUORVEL_DESCRIPTOR_LISTER, {"descriptor_lister"}, std::chrono::seconds(60)));
    EXPECT_EQ(read_file(report), standard_streams);
}

TEST(StartWatched, TellsAFailureWithinItsPatienceFromAProgramStillRunning) {
    TemporaryFolder folder;
    const auto program = folder.path() / "opener";
    const auto arguments = folder.path() / "arguments";
    const std::pair<std::string, bool> cases[] = {
        {"exit 0", true},
        {"exit 4", false},
        {"kill -9 $$", false},
    };
    for (const auto& [ending, accepted] : cases) {
        write_file(program,
                   "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + arguments.string() + "'\n" + ending + "\n",
                   executable_permissions);
        EXPECT_EQ(start_watched(program, {"opener", "https://tessaryn.example/"}, std::chrono::seconds(60)),
                  accepted)
            << ending;
        EXPECT_EQ(read_file(arguments), "https://tessaryn.example/\n") << ending;
    }
    for (const auto& unstartable : unstartable_programs(folder.path()))
        EXPECT_FALSE(start_watched(unstartable, {"opener"}, std::chrono::seconds(60))) << unstartable;

    // Still running when patience runs out: accepted, and left to go on. The named pipe holds it until the
    // test lets it go.
    const auto hold = folder.path() / "hold";
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    write_file(program, "#!/bin/sh\nread line < '" + hold.string() + "'\nexit 4\n", executable_permissions);
    EXPECT_TRUE(start_watched(program, {"opener"}, std::chrono::milliseconds(100)));
    const int release = open(hold.c_str(), O_WRONLY);
    ASSERT_GE(release, 0);
    EXPECT_EQ(write(release, "go\n", 3), 3);
    close(release);
}

bool appears_within_seconds(const std::filesystem::path& file, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(RunAndWait, LeavesTheProgramToFinishWhenTheTerminalSignalsItsStarter) {
    TemporaryFolder folder;
    const auto ready = folder.path() / "ready";
    const auto go = folder.path() / "go";
    const auto finished = folder.path() / "finished";
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    const auto program = folder.path() / "installer";
    write_file(program,
               "#!/bin/sh\ntouch '" + ready.string() + "'\nread answer < '" + go.string() +
                   "'\necho \"$answer\" > '" + finished.string() + ".part' && mv '" + finished.string() +
                   ".part' '" + finished.string() + "'\n",
               executable_permissions);

    // The starter leads a process group of its own, as a shell's job does; the terminal's Ctrl-C and
    // hang-up go to that whole group.
    const pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        setpgid(0, 0);
        run_and_wait(program);
        _exit(0);
    }
    setpgid(starter, starter);
    ASSERT_TRUE(appears_within_seconds(ready, 10));
    kill(-starter, SIGINT);
    kill(-starter, SIGHUP);
    int status = 0;
    ASSERT_EQ(waitpid(starter, &status, 0), starter);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;

    // Opened for reading and writing, the pipe takes the answer without waiting for the installer.
    const int answer = open(go.c_str(), O_RDWR);
    ASSERT_GE(answer, 0);
    EXPECT_EQ(write(answer, "done\n", 5), 5);
    EXPECT_TRUE(appears_within_seconds(finished, 10));
    close(answer);
    EXPECT_EQ(read_file(finished), "done\n");
}

} // namespace
