// Starting real programs: detached starts confirmed by exec (new session, adopted away from us, argument 0,
// environment), and runs that wait for an exit status.
#include "platform/processes.h"
#include "tests/platform/bundle_fixture.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorvel_test;
using quorvel_ui::run_and_wait;
using quorvel_ui::start_detached;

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

} // namespace
