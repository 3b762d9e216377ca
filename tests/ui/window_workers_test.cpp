// The window's server and news workers in a running session, against a real HTTPS server on loopback that
// answers as the official website: the first server poll shown, the articles and their pictures shown, a
// picture address fetched once for all the articles sharing it, and at most four pictures waiting while the
// main thread is held up; hostile pictures refused and the others decoded off the main thread; closing while
// the website never answers.
#include "tests/support/time_bounds.h"
#include "tests/support/tls_test_server.h"
#include "tests/ui/session_support.h"
#include "tests/ui/test_pictures.h"
#include "tests/web/web_test_support.h"
#include "ui/jpeg_check.h"

#include "official_website.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace session_test {
namespace {

using quorvel_test::http_response;
using quorvel_test::HttpConnection;
using quorvel_test::HttpRequest;
using quorvel_test::TlsTestServer;
using quorvel_ui::Action;
using quorvel_ui::Window;

std::string feed_of(const std::vector<std::string>& pictures) {
    std::string articles;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const std::string id = std::to_string(k + 1);
        articles += (k ? "," : "") + std::string(R"({"newsID":)") + id + R"(,"newsTitle":"Article )" + id +
                    R"(","newsExcerpt":"Short","newsDate":"2026-12-01","newsAuthor":"Team",)" +
                    R"("newsContent":"<p>Body</p>","CommentCount":0,"newsImg":")" + pictures[k] + R"("})";
    }
    return R"({"schema_version":1,"articles":[)" + articles + "]}";
}

const std::string picture = [] {
    const auto bytes = quorvel_test::png_rgba(8, 8, [](int x, int y) {
        return quorvel_test::Pixel{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 30), 90};
    });
    return std::string(bytes.begin(), bytes.end());
}();

// The official website: the news feed, the server status and any picture under /uploads/.
class Website {
public:
    Website() { seam.use_official_host(server); }

    std::string feed;
    std::string server_status = "Online";
    // Released when the feed may be answered; open unless a test holds it.
    std::counting_semaphore<1> feed_gate{1};
    // The picture whose request is signalled through `requested`.
    std::string watched;
    std::binary_semaphore requested{0};

    int requests_for(const std::string& target) {
        const std::lock_guard lock(mutex);
        return counts[target];
    }

private:
    void answer(const HttpRequest& request, HttpConnection& connection) {
        {
            const std::lock_guard lock(mutex);
            ++counts[request.target];
        }
        if (request.target == "/launcher/news.asp") {
            feed_gate.acquire();
            feed_gate.release();
            connection.write(http_response(200, feed, {"Content-Type: application/json"}));
        } else if (request.target == "/launcher/server_status.asp") {
            connection.write(http_response(200, server_status, {"Content-Type: text/plain"}));
        } else if (request.target.starts_with("/uploads/")) {
            if (request.target == watched)
                requested.release();
            connection.write(http_response(200, picture, {"Content-Type: image/png"}));
        } else {
            connection.write(http_response(404, "missing"));
        }
    }

    std::mutex mutex;
    std::map<std::string, int> counts;
    TlsTestServer server{
        [this](const HttpRequest& request, HttpConnection& connection) { answer(request, connection); }};
    quorvel_test::SeamSettings seam;
};

// What the news panel shows until a downloaded picture replaces it.
const std::string default_picture = "assets/news-default.jpg";

std::string source_of(Window::Impl& impl, std::size_t article) {
    return impl.element("news-image-" + std::to_string(article))->GetAttribute("src");
}

TEST(ServerWorker, TheFirstPollShowsTheServersState) {
    struct Case {
        std::string reply;
        std::string shown;
    };
    for (const Case& each : std::vector<Case>{{"Online", "SERVER ONLINE"},
                                              {"Offline", "SERVER OFFLINE"},
                                              {"Maintenance", "SERVER STATUS UNAVAILABLE"}}) {
        SCOPED_TRACE(each.reply);
        Website website;
        website.server_status = each.reply;
        Window window(L"", true, L"");
        Window::Impl& impl = window.implementation();
        EXPECT_EQ(window.run([&](Window& owner, Action) {
            wait_until([&] {
                // The server worker writes the slot under the window's lock.
                const bool applied = [&] {
                    const std::lock_guard lock(impl.window_mutex);
                    return !impl.pending_server_state;
                }();
                return website.requests_for("/launcher/server_status.asp") == 1 && applied &&
                       shown(impl, "server-label") == each.shown;
            });
            owner.finish(0);
        }),
                  0);
        // No news address, no news request.
        EXPECT_EQ(website.requests_for("/launcher/news.asp"), 0);
    }
}

TEST(NewsWorker, ShowsTheArticlesAndFetchesASharedPictureOnce) {
    Website website;
    website.feed = feed_of({"/uploads/shared.png", "/uploads/own.png", "/uploads/shared.png", ""});
    Window window(L"", true, quorvel_ui::DefaultNewsUrl);
    Window::Impl& impl = window.implementation();
    std::vector<std::string> sources;
    std::string toggle;
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        wait_until([&] {
            return impl.news_items.size() == 4 && source_of(impl, 0) != default_picture &&
                   source_of(impl, 1) != default_picture && source_of(impl, 2) != default_picture;
        });
        on_main([&] {
            for (std::size_t k = 0; k < 4; ++k)
                sources.push_back(source_of(impl, k));
            impl.element("news-toggle-1")->Click();
            toggle = impl.element("news-toggle-1")->GetAttribute("value");
        });
        owner.finish(0);
    }),
              0);
    EXPECT_EQ(sources, (std::vector<std::string>{"news-images/0.png", "news-images/1.png",
                                                 "news-images/0.png", default_picture}));
    EXPECT_EQ(toggle, "SHOW LESS");
    EXPECT_EQ(website.requests_for("/launcher/news.asp"), 1);
    EXPECT_EQ(website.requests_for("/uploads/shared.png"), 1);
    EXPECT_EQ(website.requests_for("/uploads/own.png"), 1);
}

TEST(NewsWorker, HoldsTheFifthPictureWhileFourWaitForTheMainThread) {
    Website website;
    website.feed =
        feed_of({"/uploads/0.png", "/uploads/1.png", "/uploads/2.png", "/uploads/3.png", "/uploads/4.png"});
    website.watched = "/uploads/4.png";
    website.feed_gate.acquire();
    Window window(L"", true, quorvel_ui::DefaultNewsUrl);
    Window::Impl& impl = window.implementation();
    std::vector<std::uint64_t> waiting;
    std::vector<std::string> sources;
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        // The main thread is held inside one of its tasks until the fifth picture has been requested.
        std::binary_semaphore held{0}, resume{0};
        quorvel_ui::main_thread_tasks().post([&] {
            held.release();
            resume.acquire();
        });
        held.acquire();
        website.feed_gate.release();
        website.requested.acquire();
        {
            const std::lock_guard lock(impl.window_mutex);
            for (const auto& [index, bytes] : impl.pending_images)
                waiting.push_back(index);
        }
        resume.release();
        wait_until([&] { return impl.news_items.size() == 5 && source_of(impl, 4) == "news-images/4.png"; });
        on_main([&] {
            for (std::size_t k = 0; k < 5; ++k)
                sources.push_back(source_of(impl, k));
        });
        owner.finish(0);
    }),
              0);
    EXPECT_EQ(waiting, (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(sources,
              (std::vector<std::string>{"news-images/0.png", "news-images/1.png", "news-images/2.png",
                                        "news-images/3.png", "news-images/4.png"}));
}

// Pictures that would take the decoder seconds are refused, and the others are decoded on the news worker:
// meanwhile the frame loop keeps passing, and a close request ends the session at once.
TEST(NewsWorker, TheWindowKeepsDrawingAndClosesPromptlyWhilePicturesAreDecoded) {
    constexpr int articles = 40;
    // Thousands of empty scans (seconds for the decoder), and a picture that decodes, slowly, within limits.
    const auto hostile = quorvel_test::jpeg_empty_scans(2048, 2048, 3, 2000);
    const auto heavy = quorvel_test::jpeg_empty_scans(
        2048, 2048, 3, quorvel_ui::jpeg_max_progressive_component_scans / 3 - 1);
    std::vector<std::string> pictures;
    for (int k = 0; k < articles; ++k)
        pictures.push_back("/uploads/" + std::to_string(k) + ".jpg");
    std::atomic<int> served{0};
    TlsTestServer website([&](const HttpRequest& request, HttpConnection& connection) {
        if (request.target == "/launcher/news.asp") {
            connection.write(http_response(200, feed_of(pictures)));
        } else if (request.target.starts_with("/uploads/")) {
            const auto& bytes = std::stoi(request.target.substr(9)) % 2 ? heavy : hostile;
            ++served;
            connection.write(http_response(200, std::string(bytes.begin(), bytes.end())));
        } else {
            connection.write(http_response(200, "Online"));
        }
    });
    quorvel_test::SeamSettings seam;
    seam.use_official_host(website);
    Window window(L"", true, quorvel_ui::DefaultNewsUrl);
    Window::Impl& impl = window.implementation();
    std::chrono::steady_clock::duration slowest_pass{};
    std::chrono::steady_clock::time_point asked;
    int shown_pictures = 0;
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        owner.publish({quorvel_ui::StatusKind::ReadyToInstall, L"Ready", L"", -1, L""});
        wait_for_kind(impl, quorvel_ui::StatusKind::ReadyToInstall);
        // Round trips to the main thread while the pictures arrive and are decoded.
        // The ninth picture served is a hostile one, which the worker takes next.
        while (served < 9) {
            const auto start = std::chrono::steady_clock::now();
            shown_pictures = on_main([&] {
                int count = 0;
                for (std::size_t k = 0; k < impl.news_items.size(); ++k)
                    count += source_of(impl, k) != default_picture;
                return count;
            });
            slowest_pass = std::max(slowest_pass, std::chrono::steady_clock::now() - start);
        }
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        asked = std::chrono::steady_clock::now();
        SDL_PushEvent(&quit);
    }),
              0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, quorvel_test::scaled(std::chrono::seconds(1)));
    EXPECT_LT(slowest_pass, quorvel_test::scaled(std::chrono::milliseconds(500)));
    EXPECT_GT(shown_pictures, 0);
    EXPECT_LT(served, articles);
}

// Closing the window cancels the website requests in flight: the workers are joined at once instead of after
// the transfers' 10-second time-out.
TEST(Workers, TheSessionEndsAtOnceWhileTheWebsiteNeverAnswers) {
    TlsTestServer silent([](const HttpRequest&, HttpConnection& connection) {
        connection.wait_for_stop(std::chrono::minutes(5));
    });
    quorvel_test::SeamSettings seam;
    seam.use_official_host(silent);
    Window window(L"", true, quorvel_ui::DefaultNewsUrl);
    std::chrono::steady_clock::time_point finished_at;
    EXPECT_EQ(window.run([&](Window& owner, Action) {
        // The server poll and the news feed are both waiting for an answer.
        while (silent.requests().size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        finished_at = std::chrono::steady_clock::now();
        owner.finish(0);
    }),
              0);
    // Well short of the transfers' 10-second time-out, with room for a loaded X server and machine.
    EXPECT_LT(std::chrono::steady_clock::now() - finished_at, quorvel_test::scaled(std::chrono::seconds(5)));
}

} // namespace
} // namespace session_test
