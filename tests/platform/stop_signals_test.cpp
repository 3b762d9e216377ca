// SIGINT, SIGTERM and SIGHUP while a StopSignals lives: each reaches on_stop on a thread of its own and the
// earlier handling comes back afterwards, and one ignored before stays ignored; in a child process, the
// process ends with 128 plus the signal's number when it has not ended within the grace, or at once on a
// second signal.
#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <semaphore>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using quorvel_ui::StopSignals;

TEST(StopSignals, EachSignalReachesOnStopOnAThreadOfItsOwn) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::binary_semaphore stopped{0};
        std::atomic<int> heard{0};
        std::thread::id thread;
        {
            const StopSignals signals(
                [&](int number) {
                    heard = number;
                    thread = std::this_thread::get_id();
                    stopped.release();
                },
                60s);
            std::raise(signal);
            EXPECT_TRUE(stopped.try_acquire_for(10s));
        }
        EXPECT_EQ(heard, signal);
        EXPECT_NE(thread, std::this_thread::get_id());
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

TEST(StopSignals, ASignalIgnoredBeforeStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    {
        std::atomic<bool> heard{false};
        const StopSignals signals([&](int) { heard = true; }, 60s);
        std::raise(SIGHUP);
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(heard);
    }
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}

TEST(StopSignals, AProcessThatDoesNotEndInTimeIsEnded) {
    struct Case {
        std::chrono::milliseconds grace;
        int signals_sent;
    };
    // The grace running out, and a second signal long before it does.
    for (const auto& [grace, signals_sent] : {Case{100ms, 1}, Case{600s, 2}}) {
        SCOPED_TRACE(signals_sent);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const StopSignals signals([](int) {}, grace);
            for (int k = 0; k < signals_sent; ++k) {
                std::raise(SIGTERM);
                usleep(50'000);
            }
            for (;;)
                pause();
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    }
}

} // namespace
