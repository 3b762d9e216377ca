// The window's thread-safe operations without a session: slots filled whole from many threads, the last
// writer winning, and finish's code visible once its flag is.
#include "ui/window.h"
#include "ui/window_impl.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using quorvel_ui::Status;
using quorvel_ui::StatusKind;
using quorvel_ui::Window;

TEST(WindowFacade, StartsWithEmptySlotsAndItsArguments) {
    Window window(L"1.2.3", true, L"https://tessaryn.example/launcher/news.asp");
    const Window::Impl& impl = window.implementation();
    EXPECT_EQ(window.installation_path(), L"");
    EXPECT_FALSE(impl.pending_status);
    EXPECT_FALSE(impl.pending_installation);
    EXPECT_FALSE(impl.finished);
    EXPECT_FALSE(impl.stopping);
    EXPECT_EQ(impl.exit_code, 0);
    EXPECT_TRUE(impl.running);
    EXPECT_EQ(impl.owner, &window);
    EXPECT_EQ(impl.version, L"1.2.3");
    EXPECT_TRUE(impl.installer);
    EXPECT_EQ(impl.news_url, L"https://tessaryn.example/launcher/news.asp");
}

TEST(WindowFacade, LastPublishedStatusWins) {
    Window window(L"", true, L"");
    window.publish({StatusKind::Checking, L"Preparing your adventure", L"Please wait...", -1, L""});
    window.publish(
        {StatusKind::Downloading, L"Your adventure is on its way", L"42%", 42, L"Download: about 1.5 GB"});
    const auto& pending = window.implementation().pending_status;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->kind, StatusKind::Downloading);
    EXPECT_EQ(pending->title, L"Your adventure is on its way");
    EXPECT_EQ(pending->detail, L"42%");
    EXPECT_EQ(pending->progress, 42);
    EXPECT_EQ(pending->space, L"Download: about 1.5 GB");
}

TEST(WindowFacade, ConcurrentPublishersNeverLeaveATornStatus) {
    Window window(L"", true, L"");
    Window::Impl& impl = window.implementation();
    constexpr int publishers = 6;
    constexpr int rounds = 2000;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // Plays the frame loop: takes whatever is pending, under the lock, while the publishers write.
    std::thread reader([&] {
        while (!done) {
            std::optional<Status> taken;
            {
                const std::lock_guard lock(impl.window_mutex);
                taken.swap(impl.pending_status);
            }
            if (taken && (taken->detail != taken->title + L" detail" ||
                          taken->progress != static_cast<int>(taken->kind) ||
                          taken->space.size() != taken->title.size()))
                ++torn;
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < publishers; ++t) {
        threads.emplace_back([&window, t] {
            for (int i = 0; i < rounds; ++i) {
                // Long texts, so that a torn copy could not pass for a whole one.
                const std::wstring title = std::wstring(100 + t * 37, wchar_t(L'a' + t)) + std::to_wstring(i);
                window.publish({static_cast<StatusKind>(t), title, title + L" detail", t,
                                std::wstring(title.size(), L'#')});
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    // After every publisher has finished, the slot holds the last status of one of them, whole.
    if (impl.pending_status) {
        const auto& last = *impl.pending_status;
        const int t = static_cast<int>(last.kind);
        EXPECT_EQ(last.title, std::wstring(100 + t * 37, wchar_t(L'a' + t)) + std::to_wstring(rounds - 1));
    }
}

TEST(WindowFacade, OfferedInstallationKeepsItsFiveFieldsInOrder) {
    Window window(L"", true, L"");
    window.offer_installation(L"/old", L"", 1, 2, false);
    window.offer_installation(L"/srv/Tessaryn", L"Choose an empty folder.", 4000000000u, 1500000000u, true);
    const auto& offered = window.implementation().pending_installation;
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->path, L"/srv/Tessaryn");
    EXPECT_EQ(offered->error, L"Choose an empty folder.");
    EXPECT_EQ(offered->installed_bytes, 4000000000u);
    EXPECT_EQ(offered->installer_bytes, 1500000000u);
    EXPECT_TRUE(offered->repair);
    // Offering does not settle the path; applying the offer does.
    EXPECT_EQ(window.installation_path(), L"");
    {
        const std::lock_guard lock(window.implementation().window_mutex);
        window.implementation().installation_path = offered->path;
    }
    EXPECT_EQ(window.installation_path(), L"/srv/Tessaryn");
}

TEST(WindowFacade, FinishCodeIsVisibleOnceTheFlagIs) {
    for (const std::int32_t code : {3, 0, -1}) {
        Window window(L"", true, L"");
        Window::Impl& impl = window.implementation();
        std::thread worker([&] { window.finish(code); });
        while (!impl.finished.load())
            std::this_thread::yield();
        EXPECT_EQ(impl.exit_code.load(), code);
        worker.join();
    }
}

TEST(WindowFacade, LaterFinishReplacesTheCode) {
    Window window(L"", true, L"");
    window.finish(3);
    window.finish(5);
    EXPECT_TRUE(window.implementation().finished);
    EXPECT_EQ(window.implementation().exit_code, 5);
}

TEST(WindowFacade, DestructionStopsAndJoinsTheWorkers) {
    std::vector<std::string> stopped;
    std::mutex stopped_mutex;
    {
        Window window(L"", true, L"");
        Window::Impl& impl = window.implementation();
        // Each waits for the stop request as the server worker does between polls.
        const auto worker = [&](std::string name) {
            return std::thread([&impl, &stopped, &stopped_mutex, name] {
                std::unique_lock lock(impl.window_mutex);
                impl.server_wake.wait(lock, [&] { return impl.stopping.load(); });
                lock.unlock();
                const std::lock_guard record(stopped_mutex);
                stopped.push_back(name);
            });
        };
        impl.server_worker = worker("server");
        impl.news_worker = worker("news");
    }
    // Both had stopped by the time the window was gone; an unjoined thread would have ended the process.
    EXPECT_EQ(stopped.size(), 2u);
}

} // namespace
