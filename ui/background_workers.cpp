// The launcher window's two background workers, the server state poll and the news feed with its pictures,
// and the main-thread side that shows their results. The workers never touch the document: they leave
// results in the slots of ui/window_impl.h, which the frame loop applies through this file. The news worker
// decodes each picture itself, outside window_mutex, so the main thread only makes textures of its pixels.
#include "ui/window_impl.h"

#include "rml/core/Element.h"
#include "ui/news_picture.h"
#include "ui/renderer.h"
#include "web/website_requests.h"

#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <span>
#include <utility>

namespace quorvel_ui {
namespace {

constexpr auto poll_interval = std::chrono::seconds(60);
// Bounds the memory held by decoded pictures while the frame loop is not collecting them.
constexpr std::size_t most_pending_pictures = 4;

// Turns every failure, a stop included, into Unavailable, since an exception leaving the thread
// would end the process.
ServerState poll_server(const std::atomic<bool>& stopping) {
    try {
        return fetch_server_status(&stopping);
    } catch (const std::exception&) {
        return ServerState::Unavailable;
    }
}

} // namespace

void Window::Impl::start_server_worker() {
    server_worker = std::thread([this] {
        while (!stopping) {
            const ServerState state = poll_server(stopping);
            std::unique_lock lock(window_mutex);
            // The fetch may have lasted seconds, so the flag is read again under the lock and no
            // result is left after a stop.
            if (stopping)
                return;
            // Overwrites a state not yet shown, as only the newest one matters.
            pending_server_state = state;
            loop_wake.wake();
            // Gives up the lock while waiting and returns early when woken with `stopping` set.
            server_wake.wait_for(lock, poll_interval, [this] { return stopping.load(); });
        }
    });
}

void Window::Impl::start_news_worker() {
    news_worker = std::thread([this] {
        std::vector<NewsItem> feed;
        try {
            feed = fetch_news(news_url, &stopping);
        } catch (const std::exception&) {
            return;
        }
        {
            const std::lock_guard lock(window_mutex);
            // Copied, not moved, because the loop below reads `feed` without the lock.
            pending_news = feed;
        }
        loop_wake.wake();
        std::set<std::wstring> met;
        for (std::size_t index = 0; index < feed.size() && !stopping; ++index) {
            const std::wstring& address = feed[index].image;
            // Each address is fetched once, even if it failed. If items 0 and 2 share a picture,
            // only index 0 is queued and apply_news_picture gives it to both.
            if (address.empty() || !met.insert(address).second)
                continue;
            std::optional<std::vector<unsigned char>> texture;
            try {
                const std::string bytes = fetch_news_image(address, &stopping);
                texture = news_picture_texture(
                    std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
            } catch (const std::exception&) {
                continue;
            }
            if (!texture)
                continue;
            std::unique_lock lock(window_mutex);
            // With four pictures waiting, the fifth is held here until apply_worker_results
            // empties the list or a stop comes.
            images_drained.wait(lock,
                                [this] { return stopping || pending_images.size() < most_pending_pictures; });
            if (stopping)
                return;
            pending_images.emplace_back(index, std::move(*texture));
            loop_wake.wake();
        }
    });
}

// Takes no lock itself, so the caller must hold window_mutex. The news goes before the pictures,
// because a picture whose index is not yet in news_items is dropped for good.
void Window::Impl::apply_worker_results() {
    if (pending_news) {
        std::vector<NewsItem> items = std::move(*pending_news);
        // A moved-from optional still holds a value; without the reset the next call would show
        // the news again from an emptied list.
        pending_news.reset();
        show_news(std::move(items));
    }
    for (auto& [index, texture] : pending_images)
        apply_news_picture(index, std::move(texture));
    pending_images.clear();
    images_drained.notify_all();
    if (pending_server_state) {
        show_server_state(*pending_server_state);
        pending_server_state.reset();
    }
}

void Window::Impl::apply_news_picture(std::uint64_t index, std::vector<unsigned char> texture) {
    if (index >= news_items.size())
        return;
    const std::string name = "news-images/" + std::to_string(index) + ".png";
    // Stored before any element names it; the stored name has the "ui/" prefix that the src
    // attribute leaves out.
    renderer->store_news_texture("ui/" + name, std::move(texture));
    const std::wstring& address = news_items[index].image;
    for (std::size_t shown = 0; shown < news_items.size(); ++shown)
        if (news_items[shown].image == address)
            element("news-image-" + std::to_string(shown))->SetAttribute("src", name);
}

} // namespace quorvel_ui
