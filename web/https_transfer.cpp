// The libcurl side of every HTTPS transfer; pairs with https_transfer.h. Test builds also apply the test
// seam here, the one place where a handle is made.
#include "web/https_transfer.h"

#ifdef QUORVEL_TEST_SEAM
#include "web/test_seam.h"
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <optional>

namespace quorvel_ui {

namespace {

bool library_ready() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

double scaled(double seconds) {
#ifdef QUORVEL_TEST_SEAM
    return test_seam::scaled_seconds(seconds);
#else
    return seconds;
#endif
}

long milliseconds(double seconds) {
    return std::max(1L, std::lround(seconds * 1000.0));
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool is_location_line(std::string_view line) {
    constexpr std::string_view name = "location:";
    if (line.size() < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i])
            return false;
    }
    return true;
}

} // namespace

std::chrono::steady_clock::time_point deadline_after(double seconds) {
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(scaled(seconds)));
}

struct HttpsTransfer::State {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
#ifdef QUORVEL_TEST_SEAM
    std::optional<test_seam::AppliedSeam> seam;
#endif
    std::chrono::steady_clock::time_point deadline;
    TransferEvents* events = nullptr;
    ResponseHead head;
    bool head_seen = false;

    static std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<State*>(user);
        const std::size_t length = size * count;
        if (self.head_seen)
            return length; // trailers after the body
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            self.head = ResponseHead();
        } else if (is_location_line(line)) {
            ++self.head.location_count;
            self.head.location = std::string(trimmed(line.substr(9)));
        } else if (trimmed(line).empty()) {
            long status = 0;
            curl_easy_getinfo(self.curl, CURLINFO_RESPONSE_CODE, &status);
            if (status < 200)
                return length;
            curl_off_t announced = -1;
            curl_easy_getinfo(self.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            self.head.status = status;
            self.head.announced_length = announced;
            self.head_seen = true;
            if (!self.events->on_head(self.head))
                return 0;
        }
        return length;
    }

    static std::size_t receive_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<State*>(user);
        const std::size_t length = size * count;
        if (!self.head_seen || !self.events->on_body(std::string_view(data, length)))
            return 0;
        return length;
    }

    static int report_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& self = *static_cast<State*>(user);
        return self.events->keep_going() ? 0 : 1;
    }
};

HttpsTransfer::HttpsTransfer(const TransferSettings& settings) : state(std::make_unique<State>()) {
    state->deadline = deadline_after(settings.total_seconds);
    if (!library_ready())
        return;
    CURL* curl = curl_easy_init();
    if (!curl)
        return;
    state->curl = curl;
    for (const auto& line : settings.headers)
        state->headers = curl_slist_append(state->headers, line.c_str());

    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, settings.user_agent.c_str());
    if (state->headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, state->headers);
    if (settings.buffer_size > 0)
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(settings.buffer_size));

    // An idle connection counts as under one byte a second; the whole-seconds option is rounded up.
    const double idle = scaled(settings.idle_seconds);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(idle));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(idle))));

    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &State::receive_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, state.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &State::receive_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, state.get());
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &State::report_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, state.get());
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
#ifdef QUORVEL_TEST_SEAM
    state->seam.emplace(curl);
#endif
}

HttpsTransfer::~HttpsTransfer() {
    if (state->curl)
        curl_easy_cleanup(state->curl);
    curl_slist_free_all(state->headers);
}

bool HttpsTransfer::perform(const std::string& url, TransferEvents& events) {
    const std::chrono::duration<double> left = state->deadline - std::chrono::steady_clock::now();
    if (!state->curl || left.count() <= 0)
        return false;
    state->events = &events;
    state->head = ResponseHead();
    state->head_seen = false;
    curl_easy_setopt(state->curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(state->curl, CURLOPT_TIMEOUT_MS, milliseconds(left.count()));
    const CURLcode result = curl_easy_perform(state->curl);
    state->events = nullptr;
    return result == CURLE_OK;
}

} // namespace quorvel_ui
