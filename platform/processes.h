// Starting other programs directly (never through a shell); implemented per operating system
// (platform/linux/processes.cpp). A started program holds standard input, output and error and no other
// descriptor of this process.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_ui {

// Starts `executable` (argument 0 its own path, no other arguments, this process's environment, standard
// input from /dev/null, the other standard streams inherited) in a session of its own, detached so that it
// outlives this process and is never left a zombie. Returns once the new process has become `executable`:
// true then, false when it could not be started.
bool start_detached(const std::filesystem::path& executable);

// Starts `program` with `arguments` (argument 0 first) the way start_detached does, and gives it up to
// `patience` to end. False when it could not be started, or ended within that time with a status other than
// 0 or by a signal; true when it ended with 0 or is still running (it then goes on by itself).
bool start_watched(const std::filesystem::path& program, std::vector<std::string> arguments,
                   std::chrono::milliseconds patience);

// Runs `program` (argument 0 its own path, no other arguments), inheriting the environment and the standard
// streams, in a session of its own so that a Ctrl-C or hang-up of this process's terminal leaves it to
// finish, and waits until it ends. Returns its exit status (128 plus the signal number when a signal ended
// it), or none when it could not be started.
std::optional<int> run_and_wait(const std::filesystem::path& program);

// Runs `program` with `arguments` (argument 0 first), this process's environment, standard input from
// /dev/null and standard error inherited, and waits until it ends. Returns what it wrote to its standard
// output when it exited with status 0 having written at most `longest` bytes; none when it could not be
// started, failed, was ended by a signal or wrote more.
std::optional<std::string> run_and_read(const std::filesystem::path& program,
                                        std::vector<std::string> arguments, std::size_t longest);

} // namespace quorvel_ui
