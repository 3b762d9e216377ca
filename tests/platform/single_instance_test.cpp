// The user's one launcher window: the first start holds the lock in the runtime folder, a later one is
// told so and reaches the first, the lock is free again once its holder is gone, and without a runtime
// folder of the user's own every start is the first.
#include "platform/single_instance.h"
#include "tests/platform/bundle_fixture.h"
#include "tests/support/other_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <semaphore>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(SingleInstance, WithoutARuntimeFolderOfTheUsersOwnEveryStartIsTheFirst) {
    const TemporaryFolder place;
    ASSERT_EQ(chmod(place.path().c_str(), 0711), 0);
    const std::filesystem::path shared = place.path() / "shared";
    const struct Case {
        const char* name;
        std::optional<std::string> value;
        mode_t mode = 0; // of the folder `shared`, made for the row
        bool others_folder = false;
        bool others_lock = false; // another user holds the lock there before any start
    } cases[] = {
        {"unset", std::nullopt},
        {"empty", ""},
        {"relative", "run"},
        {"open to others", shared.string(), 0755},
        {"another user's", shared.string(), 0700, true},
        // Like /tmp: anyone may add files.
        {"shared, its lock held by another user", shared.string(), 01777, false, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if ((item.others_folder || item.others_lock) && !can_play_other_user())
            continue;
        std::filesystem::remove_all(shared);
        if (item.mode) {
            std::filesystem::create_directory(shared);
            ASSERT_EQ(chmod(shared.c_str(), item.mode), 0);
            if (item.others_folder) {
                ASSERT_EQ(chown(shared.c_str(), other_user, other_user), 0);
            }
        }
        std::optional<OtherUsersLock> other;
        if (item.others_lock) {
            other.emplace(shared / "com.brevant.tessaryn.bootstrap.lock");
            ASSERT_TRUE(other->locked());
        }
        const EnvironmentVariable folder("XDG_RUNTIME_DIR", item.value);
        const SingleInstance one, two;
        EXPECT_TRUE(one.first());
        EXPECT_TRUE(two.first());
        EXPECT_FALSE(two.ask_first_to_come_forward());
        // Nothing of ours was made there, neither a lock nor a socket.
        if (item.mode) {
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), other ? 1 : 0);
        }
    }
}

} // namespace
