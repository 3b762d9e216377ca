// SDL unloads the GL driver and the X libraries it opened when the window session shuts it down, and the
// leak report at exit would then count their still-reachable memory as lost. One hidden GL window, opened
// before the first test, loads the same libraries and keeps them mapped for the rest of the process.
#include "tests/support/gl_test_window.h"

#include <gtest/gtest.h>

namespace {

class KeepWindowLibraries : public testing::Environment {
public:
    void SetUp() override { const quorvel_test::GlTestWindow window(8, 8); }
};

const testing::Environment* const keep_window_libraries =
    testing::AddGlobalTestEnvironment(new KeepWindowLibraries);

} // namespace
