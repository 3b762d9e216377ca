// The programs of an end-to-end run as child processes: the demo world's server (scripts/demo/demo_server.py)
// and the bootstrapper itself, each started with an environment of its own and ended with the test.
// Pairs with demo_processes.cpp.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel_test {

// A child process; one still running when the object goes is ended with SIGTERM and reaped.
class ChildProcess {
public:
    // `environment` changes this process's own: a value replaces or adds a variable.
    ChildProcess(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::filesystem::path& output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t id() const { return process; }
    // The exit status (128 plus the signal number for a signal), or none when it is still running then.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    pid_t process = -1;
    std::optional<int> status;
};

// Runs a program to its end, its output into `output`; returns its exit status.
int run_to_end(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::filesystem::path& output);

// The demo world's HTTPS server on a loopback port, serving the folder make_demo_world.py made.
class DemoServer {
public:
    DemoServer(const std::filesystem::path& world, const std::vector<std::string>& options);
    int port() const { return listening; }
    // What the server logged so far: one line per request, and each refused TLS handshake.
    std::string log() const;

private:
    std::filesystem::path log_file;
    std::optional<ChildProcess> process;
    int listening = 0;
};

} // namespace quorvel_test
