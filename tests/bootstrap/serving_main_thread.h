// Runs work on a worker thread while the calling thread serves the main-thread task queue, as the window's
// frame loop does, so that a hand-off to a launcher can complete in a test.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorvel_test {

// The message of the std::runtime_error that `work` threw, or none.
std::optional<std::string> run_while_serving(const std::function<void()>& work);

} // namespace quorvel_test
