// The user's one launcher window: the first start holds the lock in the runtime folder, a later one is
// told so and reaches the first, the lock is free again once its holder is gone, and without a runtime
// folder every start is the first.
#include "platform/single_instance.h"
#include "tests/platform/bundle_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <semaphore>

namespace {

using namespace quorvel_test;
using quorvel_ui::SingleInstance;

TEST(SingleInstance, ALaterStartFindsTheFirstAndReachesIt) {
    const TemporaryFolder runtime;
    const EnvironmentVariable folder("XDG_RUNTIME_DIR", runtime.path().string());
    std::counting_semaphore<8> asked{0};
    {
        SingleInstance first;
        ASSERT_TRUE(first.first());
        first.serve([&] { asked.release(); });
        for (int start = 0; start < 2; ++start) {
            const SingleInstance later;
            EXPECT_FALSE(later.first());
            EXPECT_TRUE(later.ask_first_to_come_forward());
            EXPECT_TRUE(asked.try_acquire_for(std::chrono::seconds(10)));
        }
    }
    // Its holder gone, the lock goes to the next start, which listens in turn.
    SingleInstance next;
    EXPECT_TRUE(next.first());
    EXPECT_FALSE(next.ask_first_to_come_forward());
    next.serve([&] { asked.release(); });
    EXPECT_TRUE(SingleInstance().ask_first_to_come_forward());
    EXPECT_TRUE(asked.try_acquire_for(std::chrono::seconds(10)));
}

TEST(SingleInstance, WithoutARuntimeFolderEveryStartIsTheFirst) {
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("run")}) {
        const EnvironmentVariable folder("XDG_RUNTIME_DIR", value);
        const SingleInstance one, two;
        EXPECT_TRUE(one.first());
        EXPECT_TRUE(two.first());
        EXPECT_FALSE(two.ask_first_to_come_forward());
    }
}

} // namespace
