// Website requests; pairs with website_requests.h. Each call checks the address, then runs one transfer on a
// client thread of its own while the caller waits on the collector's semaphore with a deadline; the
// transfer is cancelled and joined before the call returns, whatever the outcome.
#include "web/website_requests.h"

#include "content/news_feed.h"
#include "content/server_status.h"
#include "official_website.h"
#include "ui/utf8.h"
#include "web/https_transfer.h"
#include "web/url_components.h"

#include <atomic>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace quorvel_ui {

namespace {

constexpr const char* not_official = "Request must use the official HTTPS website.";
constexpr const char* invalid_url = "Invalid website URL.";
constexpr const char* unavailable = "Website is temporarily unavailable.";
constexpr const char* too_large = "Website response is too large.";
constexpr const char* request_failed = "Website request failed.";
constexpr const char* timed_out = "Website request timed out.";

constexpr double transfer_seconds = 10.0;
constexpr double wait_seconds = 12.0;

constexpr std::uint64_t news_limit = 262144;
constexpr std::uint64_t image_limit = 2097152;
constexpr std::uint64_t status_limit = 256;

std::string official_address(const std::wstring& address) {
    const auto parts = parse_url(to_utf8(address));
    // The port is compared as written: "0443" means 443 but is no address this program makes.
    const bool official = parts && parts->scheme == "https" && parts->host == official_website_host &&
                          !parts->user && !parts->password && !parts->fragment &&
                          (!parts->port || *parts->port == "443") &&
                          address.find_first_of(L"\r\n\t\\") == std::wstring::npos;
    if (!official)
        throw std::runtime_error(not_official);
    auto url = build_url(*parts);
    if (!url)
        throw std::runtime_error(invalid_url);
    return std::move(*url);
}

// The collector of one transfer. Its events run on the client thread; the caller reads `body` and
// `failure` only after `finished` was signalled, which orders every write before the read.
class QuorvelResponse final : public TransferEvents {
public:
    QuorvelResponse(std::uint64_t limit, const std::atomic<bool>* stop) : limit(limit), stop(stop) {}

    std::string body;
    std::string failure;
    std::uint64_t limit;
    std::counting_semaphore<1> finished{0};
    // Set by the caller once it stops waiting; the transfer then ends at its next progress check, as it does
    // once the caller's `stop` is set.
    std::atomic<bool> abandoned{false};
    const std::atomic<bool>* stop;

    bool on_head(const ResponseHead& response) override {
        if (response.status != 200) {
            failure = unavailable;
            return false;
        }
        if (response.announced_length >= 0 && static_cast<std::uint64_t>(response.announced_length) > limit) {
            failure = too_large;
            return false;
        }
        return true;
    }

    bool on_body(std::string_view chunk) override {
        if (chunk.size() > limit - body.size()) {
            failure = too_large;
            return false;
        }
        body.append(chunk);
        return true;
    }

    bool keep_going() override { return !abandoned.load() && !(stop && stop->load()); }

    void complete(bool error) {
        if (error && failure.empty())
            failure = request_failed;
        finished.release();
    }
};

} // namespace

std::string fetch(const std::wstring& address, std::uint64_t limit, std::string_view accept,
                  const std::atomic<bool>* stop) {
    const std::string url = official_address(address);
    if (stop && stop->load())
        throw std::runtime_error(request_failed);
    const TransferSettings settings{
        "TessarynLauncher/1.0", {"Accept: " + std::string(accept)}, transfer_seconds, transfer_seconds, 0};

    QuorvelResponse response(limit, stop);
    const auto deadline = deadline_after(wait_seconds);
    std::thread client([&response, &settings, &url] {
        bool whole = false;
        try {
            HttpsTransfer transfer(settings);
            whole = transfer.perform(url, response);
        } catch (...) {
            whole = false;
        }
        response.complete(!whole);
    });
    const bool completed = response.finished.try_acquire_until(deadline);
    response.abandoned = true;
    client.join();

    if (!completed)
        throw std::runtime_error(timed_out);
    if (!response.failure.empty())
        throw std::runtime_error(response.failure);
    return std::move(response.body);
}

std::vector<NewsItem> fetch_news(const std::wstring& address, const std::atomic<bool>* stop) {
    if (address.empty())
        return {};
    return parse_news(fetch(address, news_limit, "application/json", stop));
}

std::string fetch_news_image(const std::wstring& address, const std::atomic<bool>* stop) {
    return fetch(address, image_limit, "image/jpeg, image/png", stop);
}

ServerState fetch_server_status(const std::atomic<bool>* stop) {
    return parse_server_status(
        fetch(std::wstring(official_website_origin_wide) + L"/launcher/server_status.asp", status_limit,
              "text/plain", stop));
}

} // namespace quorvel_ui
