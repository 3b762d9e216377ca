// The main thread's task queue: tasks from other threads run on the serving thread, in order, each once, and
// each post wakes the serving thread.
#include "ui/main_thread_tasks.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using quorvel_ui::MainThreadTasks;

// run_pending returns how many tasks it ran, so 3 and then 0 shows that a pass takes tasks out of
// the queue.
TEST(MainThreadTasks, RunsPostedTasksOnTheServingThreadInOrderOnce) {
    MainThreadTasks tasks;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            tasks.post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    poster.join();
    EXPECT_EQ(tasks.run_pending(), 3u);
    EXPECT_EQ(tasks.run_pending(), 0u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (const auto& id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

// A pass runs just the tasks queued when it began. Otherwise a task that posts itself again would
// keep the pass from ending. It also shows that post can be called from inside a running task
// without blocking.
TEST(MainThreadTasks, ATaskPostedByATaskWaitsForTheNextPass) {
    MainThreadTasks tasks;
    int runs = 0;
    tasks.post([&] {
        ++runs;
        tasks.post([&] { ++runs; });
    });
    EXPECT_EQ(tasks.run_pending(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(tasks.run_pending(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST(MainThreadTasks, EveryPostWakesTheServingThreadUntilTheWakeIsCleared) {
    MainThreadTasks tasks;
    std::vector<std::thread::id> woken_from;
    // The wake runs inside post, on the posting thread, and two posts give two calls: wakes are
    // not merged.
    tasks.set_wake([&] { woken_from.push_back(std::this_thread::get_id()); });
    std::thread::id poster_id;
    std::thread poster([&] {
        poster_id = std::this_thread::get_id();
        tasks.post([] {});
        tasks.post([] {});
    });
    poster.join();
    EXPECT_EQ(woken_from, std::vector<std::thread::id>(2, poster_id));
    // An empty function removes the wake, but posting still queues: the last pass runs all three
    // tasks.
    tasks.set_wake({});
    tasks.post([] {});
    EXPECT_EQ(woken_from.size(), 2u);
    EXPECT_EQ(tasks.run_pending(), 3u);
}

TEST(MainThreadTasks, ManyPostersLoseNothing) {
    MainThreadTasks tasks;
    std::atomic<int> posted_done{0};
    // A plain int is enough, since the tasks run on this thread alone.
    int ran = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 500; ++i)
                tasks.post([&] { ++ran; });
            ++posted_done;
        });
    while (posted_done < 4)
        tasks.run_pending();
    for (auto& poster : posters)
        poster.join();
    // Tasks may have arrived between the last pass and the final increment, so one more pass is
    // needed to reach 4 * 500 = 2000.
    tasks.run_pending();
    EXPECT_EQ(ran, 2000);
    EXPECT_EQ(&quorvel_ui::main_thread_tasks(), &quorvel_ui::main_thread_tasks());
}

} // namespace
