// Starting programs with fork/exec and posix_spawn, never through a shell; pairs with platform/processes.h.
// Between fork and exec only async-signal-safe calls are made: this process may have other threads. A started
// program gets standard input, output and error and nothing else: a descriptor this process holds (a socket
// to the website, a file being read) must not outlive it in a launcher or an installer.
#include "platform/processes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace quorvel_ui {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) : descriptor(descriptor) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return descriptor; }
    void reset(int replacement = -1) {
        if (descriptor >= 0)
            close(descriptor);
        descriptor = replacement;
    }

private:
    int descriptor;
};

int wait_for(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// In a child: reports the failed step's errno through the pipe and ends without running any atexit code.
[[noreturn]] void fail_child(int report) {
    const int code = errno;
    [[maybe_unused]] const auto written = write(report, &code, sizeof code);
    _exit(127);
}

// The descriptor numbers a process may use; taken before fork, since sysconf may allocate.
int descriptor_limit() {
    const long limit = sysconf(_SC_OPEN_MAX);
    return limit > 0 && limit < INT_MAX ? static_cast<int>(limit) : INT_MAX;
}

// In a child: every descriptor above standard error closes when the program is executed. Marking rather than
// closing keeps the close-on-exec report pipe open until then. Kernels before 5.11 lack the flag, so each
// possible descriptor is marked one by one.
void close_on_exec_above_standard_streams(int limit) {
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    for (int descriptor = STDERR_FILENO + 1; descriptor < limit; ++descriptor)
        fcntl(descriptor, F_SETFD, FD_CLOEXEC);
}

// In a child that goes on running this program's code: every descriptor above standard error but `kept` is
// closed, so that the child holds nothing of this process while it waits.
void close_above_standard_streams_but(int kept, int limit) {
    const auto first = static_cast<unsigned>(STDERR_FILENO + 1);
    const auto keep = static_cast<unsigned>(kept);
    if ((keep == first || close_range(first, keep - 1, 0) == 0) && close_range(keep + 1, ~0U, 0) == 0)
        return;
    for (int descriptor = STDERR_FILENO + 1; descriptor < limit; ++descriptor) {
        if (descriptor != kept)
            close(descriptor);
    }
}

// The new program starts with no blocked signals and default dispositions, whatever this thread had.
void reset_signals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        sigaction(signal_number, &default_action, nullptr);
}

// As for start_detached: the spawned program starts with no blocked signals and default dispositions,
// whatever this thread had; with `own_session`, in a new session, where the terminal's signals to this
// process (Ctrl-C, a hang-up) do not reach it.
class SpawnAttributes {
public:
    explicit SpawnAttributes(bool own_session) : initialised(posix_spawnattr_init(&attributes) == 0) {
        if (!initialised)
            return;
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (own_session)
            flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&attributes, flags);
    }
    ~SpawnAttributes() {
        if (initialised)
            posix_spawnattr_destroy(&attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool ready() const { return initialised; }
    const posix_spawnattr_t* get() const { return &attributes; }

private:
    posix_spawnattr_t attributes;
    bool initialised;
};

// What the spawned child does with its descriptors before the program starts, in the order added.
class SpawnActions {
public:
    SpawnActions() : initialised(posix_spawn_file_actions_init(&actions) == 0) {}
    ~SpawnActions() {
        if (initialised)
            posix_spawn_file_actions_destroy(&actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool ready() const { return initialised; }
    posix_spawn_file_actions_t* get() { return &actions; }
    // Added last, after any descriptor has been moved onto a standard stream: every descriptor above
    // standard error is closed.
    bool close_the_rest() {
        return posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
    }

private:
    posix_spawn_file_actions_t actions;
    bool initialised;
};

// What a start through fork makes beforehand, since allocating after fork is not safe: the argument vector,
// the close-on-exec pipe the children report through, /dev/null for standard input and the descriptor limit.
class ForkStart {
public:
    ForkStart(const std::filesystem::path& program, std::vector<std::string> arguments)
        : path(program.string()), arguments(std::move(arguments)) {
        for (std::string& argument : this->arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            reading.reset(ends[0]);
            writing.reset(ends[1]);
        }
        null_input.reset(open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    bool ready() const { return reading.get() >= 0; }

    // In the child that goes on to start the program: the signal state of a fresh process, and standard
    // input from /dev/null rather than the terminal the player started us from.
    void enter_child() const {
        reset_signals();
        if (null_input.get() >= 0)
            dup2(null_input.get(), STDIN_FILENO);
    }

    // What the child wrote into the pipe before closing it, or -1 (a read error).
    ssize_t read_report(int& report) const {
        ssize_t got = 0;
        do {
            got = read(reading.get(), &report, sizeof report);
        } while (got < 0 && errno == EINTR);
        return got;
    }

    std::string path;
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    FileDescriptor reading;
    FileDescriptor writing;
    FileDescriptor null_input;
    const int limit = descriptor_limit();
};

} // namespace

bool start_detached(const std::filesystem::path& executable) {
    ForkStart start(executable, {executable.string()});
    if (!start.ready())
        return false;
    FileDescriptor& writing = start.writing;

    const pid_t intermediate = fork();
    if (intermediate < 0)
        return false;
    if (intermediate == 0) {
        // The intermediate child leads the new session and ends at once, so the program is adopted by init
        // and reaped there instead of becoming a zombie of ours.
        if (setsid() < 0)
            fail_child(writing.get());
        const pid_t program_process = fork();
        if (program_process < 0)
            fail_child(writing.get());
        if (program_process > 0)
            _exit(0);
        start.enter_child();
        close_on_exec_above_standard_streams(start.limit);
        execve(start.path.c_str(), start.argv.data(), environ);
        fail_child(writing.get());
    }
    writing.reset();
    const int intermediate_status = wait_for(intermediate);

    // The pipe closes on a successful exec; a failed step writes its errno first. An intermediate child that
    // did not end normally may have died before it could start the program at all.
    int code = 0;
    return start.read_report(code) == 0 && intermediate_status >= 0 && WIFEXITED(intermediate_status) &&
           WEXITSTATUS(intermediate_status) == 0;
}

bool start_watched(const std::filesystem::path& program, std::vector<std::string> arguments,
                   std::chrono::milliseconds patience) {
    ForkStart start(program, std::move(arguments));
    if (!start.ready())
        return false;
    FileDescriptor& writing = start.writing;

    const pid_t intermediate = fork();
    if (intermediate < 0)
        return false;
    if (intermediate == 0) {
        // The intermediate child leads the new session and ends at once. Its child, the watcher, is adopted
        // by init: it starts the program, waits for it and writes its wait status into the pipe. A watcher
        // that fails writes nothing.
        if (setsid() < 0 || fork() != 0)
            _exit(0);
        start.enter_child();
        close_above_standard_streams_but(writing.get(), start.limit);
        const pid_t program_process = fork();
        if (program_process < 0)
            _exit(1);
        if (program_process == 0) {
            execve(start.path.c_str(), start.argv.data(), environ);
            _exit(127);
        }
        const int status = wait_for(program_process);
        [[maybe_unused]] const auto written = write(writing.get(), &status, sizeof status);
        _exit(0);
    }
    writing.reset();
    wait_for(intermediate);

    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{start.reading.get(), POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            return true;
        int status = 0;
        return start.read_report(status) == sizeof status && status >= 0 && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
}

std::optional<int> run_and_wait(const std::filesystem::path& program) {
    std::string path = program.string();
    char* arguments[] = {path.data(), nullptr};

    const SpawnAttributes attributes(true);
    SpawnActions actions;
    pid_t child = 0;
    if (!attributes.ready() || !actions.ready() || !actions.close_the_rest() ||
        posix_spawn(&child, arguments[0], actions.get(), attributes.get(), arguments, environ) != 0)
        return std::nullopt;

    const int status = wait_for(child);
    if (status < 0)
        return std::nullopt;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

std::optional<std::string> run_and_read(const std::filesystem::path& program,
                                        std::vector<std::string> arguments, std::size_t longest) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return std::nullopt;
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);
    const SpawnAttributes attributes(false);
    SpawnActions actions;
    if (!attributes.ready() || !actions.ready() ||
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(actions.get(), writing.get(), STDOUT_FILENO) != 0 ||
        !actions.close_the_rest())
        return std::nullopt;
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), actions.get(), attributes.get(), argv.data(), environ) != 0)
        return std::nullopt;
    writing.reset();

    std::string output;
    bool too_long = false;
    char buffer[4096];
    while (true) {
        const ssize_t got = read(reading.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Read to the end regardless, so that the program never blocks on a full pipe and always ends.
        too_long = too_long || output.size() + static_cast<std::size_t>(got) > longest;
        if (!too_long)
            output.append(buffer, static_cast<std::size_t>(got));
    }
    reading.reset();
    const int status = wait_for(child);
    if (too_long || status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

} // namespace quorvel_ui
