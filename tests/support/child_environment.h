// The environment and argument vectors of the child processes the tests and benchmarks start. Pairs with
// child_environment.cpp.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvel_test {

using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// This process's environment as "NAME=value" entries, without the variables that name the user's folders
// or a test seam (XDG_*, QUORVEL_TEST_*), so that a child sees only the folders and seams its test gives
// it, with `changes` applied in order: a value sets its variable, none leaves it out.
std::vector<std::string> child_environment(const EnvironmentChanges& changes);

// Pointers to `texts`, ended by a null pointer, as exec and posix_spawn take argument and environment
// vectors; valid while `texts` is unchanged.
std::vector<char*> exec_vector(std::vector<std::string>& texts);

} // namespace quorvel_test
