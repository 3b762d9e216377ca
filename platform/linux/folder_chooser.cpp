// The installation folder chooser on Linux: zenity's folder selection, started directly (never through a
// shell) and read from its standard output; pairs with platform/window_services.h. The desktop portal's
// chooser would need a D-Bus binding, which this program does not carry.
#include "platform/window_services.h"

#include "ui/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvel_ui {

namespace {

// A path is at most a few kilobytes; anything longer is not a folder name.
constexpr std::size_t longest_answer = 65536;

// Both ends of a pipe, closed when it goes; `close_writer` lets the reader see the end of the stream.
class Pipe {
public:
    Pipe() {
        if (pipe2(ends, O_CLOEXEC) != 0)
            ends[0] = ends[1] = -1;
    }
    ~Pipe() {
        close_reader();
        close_writer();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool open() const { return ends[0] >= 0; }
    int reader() const { return ends[0]; }
    int writer() const { return ends[1]; }
    void close_reader() { close_end(ends[0]); }
    void close_writer() { close_end(ends[1]); }

private:
    static void close_end(int& end) {
        if (end >= 0)
            close(end);
        end = -1;
    }
    int ends[2];
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

// The first executable regular file of that name in the folders of PATH; empty entries (the current folder)
// are skipped, so that no program is picked up from wherever the launcher was started.
std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const char* variable = std::getenv("PATH");
    if (!variable)
        return std::nullopt;
    std::string_view folders(variable);
    while (true) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / program;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        folders.remove_prefix(colon + 1);
    }
}

int wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// What the program wrote to its standard output, when it ran to a successful end; none otherwise.
std::optional<std::string> answer_of(const std::filesystem::path& program,
                                     std::vector<std::string> arguments) {
    Pipe output;
    SpawnActions actions;
    if (!output.open() ||
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) ||
        posix_spawn_file_actions_adddup2(actions.get(), output.writer(), STDOUT_FILENO))
        return std::nullopt;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    output.close_writer();

    std::string answer;
    bool too_long = false;
    char buffer[4096];
    while (true) {
        const ssize_t got = read(output.reader(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Read to the end regardless, so that the program never blocks on a full pipe.
        too_long = too_long || answer.size() + static_cast<std::size_t>(got) > longest_answer;
        if (!too_long)
            answer.append(buffer, static_cast<std::size_t>(got));
    }
    output.close_reader();
    const int status = wait_for(child);
    if (too_long || status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

} // namespace

std::wstring choose_install_folder(SDL_Window*, const std::wstring& current) {
    std::vector<std::string> arguments = {"zenity", "--file-selection", "--directory"};
    // The trailing slash makes zenity open inside the folder rather than select it in its parent.
    if (!current.empty())
        arguments.push_back("--filename=" + to_utf8(current) + "/");
    const std::optional<std::filesystem::path> zenity = find_on_path("zenity");
    if (!zenity)
        return {};
    std::optional<std::string> answer = answer_of(*zenity, std::move(arguments));
    if (!answer)
        return {};
    if (answer->ends_with('\n'))
        answer->pop_back();
    return from_utf8(*answer);
}

} // namespace quorvel_ui
