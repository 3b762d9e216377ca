// The time bounds of the tests, scaled for the sanitizer builds, which run the same code several times
// slower. The factor comes from the build (tests/support/CMakeLists.txt).
#pragma once

#include <chrono>

namespace quorvel_test {

#ifdef QUORVEL_TEST_TIME_SCALE
inline constexpr int time_scale = QUORVEL_TEST_TIME_SCALE;
#else
inline constexpr int time_scale = 1;
#endif

// `bound` as this build needs it: a bound on work the code does, not on a time the code waits for.
template <typename Rep, typename Period>
constexpr std::chrono::duration<Rep, Period> scaled(std::chrono::duration<Rep, Period> bound) {
    return bound * time_scale;
}

} // namespace quorvel_test
