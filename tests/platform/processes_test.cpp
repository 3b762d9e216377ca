// Starting real programs: detached starts confirmed by exec (new session, adopted away from us, argument 0,
// environment), and runs that wait for an exit status.
#include "platform/processes.h"
#include "tests/platform/bundle_fixture.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace quorvel_test;
using quorvel_ui::run_and_wait;
using quorvel_ui::start_detached;

TEST(StartDetached, StartsTheProgramInASessionOfItsOwnNotAsOurChild) {
    TemporaryFolder folder;
    const auto report = folder.path() / "report";
    ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
    const auto program = folder.path() / "launcher";
    // The program reports through a named pipe: reading it blocks until the program has written.
    write_file(program,
               "#!/bin/sh\nset -- $(cut -d' ' -f4,6 /proc/$$/stat)\n"
               "printf '%s\\n%s\\n%s\\n%s\\n' \"$0\" \"$1\" \"$2\" \"$QUORVEL_DETACHED_MARK\" > '" +
                   report.string() + "'\n",
               executable_permissions);
    EnvironmentVariable mark("QUORVEL_DETACHED_MARK", "from the parent");

    ASSERT_TRUE(start_detached(program));
    std::ifstream stream(report);
    std::string argument0, parent, session, environment;
    std::getline(stream, argument0);
    std::getline(stream, parent);
    std::getline(stream, session);
    std::getline(stream, environment);
    EXPECT_EQ(argument0, program.string());
    EXPECT_NE(std::stol(parent), static_cast<long>(getpid()));
    EXPECT_NE(std::stol(session), static_cast<long>(getsid(0)));
    EXPECT_EQ(environment, "from the parent");
}

TEST(StartDetached, ReportsAProgramThatCannotBeStarted) {
    TemporaryFolder folder;
    write_file(folder.path() / "not-executable", "#!/bin/sh\nexit 0\n");
    write_file(folder.path() / "no-interpreter", "#!/nonexistent/interpreter\n", executable_permissions);
    write_file(folder.path() / "not-a-program", "plain text, no interpreter line\n\x7f",
               executable_permissions);
    for (const char* name : {"not-executable", "no-interpreter", "not-a-program", "missing"})
        EXPECT_FALSE(start_detached(folder.path() / name)) << name;
    EXPECT_FALSE(start_detached(folder.path()));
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

TEST(RunAndWait, GivesNothingWhenTheProgramCannotBeStarted) {
    TemporaryFolder folder;
    write_file(folder.path() / "not-executable", "#!/bin/sh\nexit 0\n");
    write_file(folder.path() / "no-interpreter", "#!/nonexistent/interpreter\n", executable_permissions);
    write_file(folder.path() / "not-a-program", "plain text\n\x7f", executable_permissions);
    for (const char* name : {"not-executable", "no-interpreter", "not-a-program", "missing"})
        EXPECT_EQ(run_and_wait(folder.path() / name), std::nullopt) << name;
}

} // namespace
