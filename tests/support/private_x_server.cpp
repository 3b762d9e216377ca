// Starting and stopping the private Xvfb of private_x_server.h; Xvfb writes the display number it chose to a
// pipe (-displayfd) once it accepts clients.
#include "tests/support/private_x_server.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs a display server for the lifetime of one object and lends its name to the process through
// DISPLAY. The constructor spawns Xvfb, collects the digits it writes to a pipe up to the newline,
// so that 5 and a newline give ":5", and only then replaces DISPLAY. The destructor undoes both
// steps, so objects whose lifetimes overlap must end in reverse order.
extern char** environ;

namespace quorvel_test {

PrivateXServer::PrivateXServer(int width, int height, int dpi) {
    int pipe_ends[2];
    // Made without close-on-exec, because Xvfb has to inherit the write end whose number it gets
    // as an argument.
    if (pipe(pipe_ends) != 0)
        throw std::runtime_error("Cannot make a pipe for Xvfb.");
    const std::string write_end = std::to_string(pipe_ends[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> arguments{"Xvfb", "-displayfd", write_end, "-screen",
                                       "0",    screen,       "-dpi",    std::to_string(dpi),
                                       "-wr",  "-nolisten",  "tcp",     "-noreset"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This copy must go before the loop: read reports end of file only once every write end is
    // closed, so an Xvfb that dies early would otherwise leave the loop waiting forever.
    close(pipe_ends[1]);
    std::string number;
    char c = 0;
    ssize_t got = 0;
    while (spawned == 0 && ((got = read(pipe_ends[0], &c, 1)) == 1 || (got < 0 && errno == EINTR)))
        if (got == 1) {
            if (c == '\n')
                break;
            number += c;
        }
    close(pipe_ends[0]);
    if (spawned != 0 || number.empty()) {
        // No destructor runs after a constructor throws, so a spawned child is ended and reaped
        // here.
        if (spawned == 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        throw std::runtime_error("Xvfb did not start.");
    }
    name = ":" + number;
    if (const char* display = std::getenv("DISPLAY"))
        earlier_display = display;
    setenv("DISPLAY", name.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    if (earlier_display)
        setenv("DISPLAY", earlier_display->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace quorvel_test
