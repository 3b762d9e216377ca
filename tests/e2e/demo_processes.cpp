// Child processes of the end-to-end tests; pairs with demo_processes.h.
#include "tests/e2e/demo_processes.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts programs with posix_spawnp, appends their output to a file and reduces their end to one
// number. run_to_end() and DemoServer both build on ChildProcess, whose `status` is set once the
// child has been reaped; from then on the system may reuse its process number, so neither wait()
// nor the destructor touches it again.
extern char** environ;

namespace quorvel_test {
namespace {

// The map holds one value per name, so a change replaces the inherited variable instead of
// standing beside it. Splitting at the first "=" keeps later ones in the value.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes)
        variables[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

// The result points into `texts`, which must outlive it unchanged. The closing null marks the end
// of the list for the spawn call.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// A child ended by SIGTERM, signal 15, gives 143.
int exit_status(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& output) {
    std::vector<std::string> argument_texts = arguments;
    std::vector<std::string> environment_texts = merged_environment(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Has to follow the opening of descriptor 1, which it copies, so that errors land in the same
    // file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The error number is the return value; errno is not used.
    const int failed = posix_spawnp(&process, argument_texts.front().c_str(), &actions, nullptr,
                                    pointers(argument_texts).data(), pointers(environment_texts).data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("Cannot start " + arguments.front() + ": " + std::strerror(failed));
}

ChildProcess::~ChildProcess() {
    if (!status) {
        kill(process, SIGTERM);
        int raw = 0;
        waitpid(process, &raw, 0);
    }
}

// The child is checked before the deadline, so a limit of zero still looks once. After the end has
// been seen, later calls return the stored status at once.
std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status) {
        int raw = 0;
        if (waitpid(process, &raw, WNOHANG) == process)
            status = exit_status(raw);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

int run_to_end(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, const std::filesystem::path& output) {
    ChildProcess child(arguments, environment, output);
    return *child.wait(std::chrono::hours(1));
}

DemoServer::DemoServer(const std::filesystem::path& world, const std::vector<std::string>& options)
    : log_file(world / "server.log") {
    const auto port_file = world / "port";
    // A file left by an earlier server would be taken for this one's port.
    std::filesystem::remove(port_file);
    std::vector<std::string> arguments = {"python3",     QUORVEL_DEMO_SCRIPTS "/demo_server.py",
                                          "--folder",    world.string(),
                                          "--port-file", port_file.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    process.emplace(arguments, std::map<std::string, std::string>{}, log_file);
    // Waits about five seconds at most; a missing or empty file leaves `listening` at 0.
    for (int tries = 0; tries < 200 && !listening; ++tries) {
        std::ifstream(port_file) >> listening;
        if (!listening)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Throwing here destroys `process`, which also ends the child.
    if (!listening)
        throw std::runtime_error("The demo server did not start; see " + log_file.string() + ".");
}

std::string DemoServer::log() const {
    std::ostringstream text;
    text << std::ifstream(log_file).rdbuf();
    return text.str();
}

} // namespace quorvel_test
