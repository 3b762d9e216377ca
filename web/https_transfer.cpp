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

// `name` is lower case and ends with the colon.
bool is_header_line(std::string_view line, std::string_view name) {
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

std::string header_value(std::string_view line, std::string_view name) {
    return std::string(trimmed(line.substr(name.size())));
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
    // A true idle limit, measured from the last byte received; libcurl's own low-speed check averages and
    // would cut a slow but live transfer.
    std::chrono::steady_clock::duration idle_limit{};
    std::chrono::steady_clock::time_point last_byte;
    TransferEvents* events = nullptr;
    ResponseHead head;
    bool head_seen = false;

    static std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<State*>(user);
        const std::size_t length = size * count;
        self.last_byte = std::chrono::steady_clock::now();
        if (self.head_seen)
            return length; // trailers after the body
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            self.head = ResponseHead();
        } else if (is_header_line(line, "location:")) {
            ++self.head.location_count;
            self.head.location = header_value(line, "location:");
        } else if (is_header_line(line, "etag:")) {
            self.head.etag = header_value(line, "etag:");
        } else if (is_header_line(line, "last-modified:")) {
            self.head.last_modified = header_value(line, "last-modified:");
        } else if (is_header_line(line, "content-range:")) {
            self.head.content_range = header_value(line, "content-range:");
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
        self.last_byte = std::chrono::steady_clock::now();
        if (!self.head_seen || !self.events->on_body(std::string_view(data, length)))
            return 0;
        return length;
    }

    static int report_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& self = *static_cast<State*>(user);
        if (std::chrono::steady_clock::now() - self.last_byte > self.idle_limit)
            return 1;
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
    if (settings.buffer_size > 0)
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(settings.buffer_size));

    const double idle = scaled(settings.idle_seconds);
    state->idle_limit =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(idle));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(idle));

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

bool HttpsTransfer::perform(const std::string& url, TransferEvents& events,
                            const std::vector<std::string>& request_headers) {
    const std::chrono::duration<double> left = state->deadline - std::chrono::steady_clock::now();
    if (!state->curl || left.count() <= 0)
        return false;
    curl_slist* headers = state->headers;
    curl_slist* added = nullptr;
    for (const auto& line : request_headers) {
        // Appended to a copy of the shared list, so that the next request goes without them.
        if (!added)
            for (const curl_slist* shared = state->headers; shared; shared = shared->next)
                added = curl_slist_append(added, shared->data);
        added = curl_slist_append(added, line.c_str());
    }
    if (added)
        headers = added;
    curl_easy_setopt(state->curl, CURLOPT_HTTPHEADER, headers);
    state->events = &events;
    state->head = ResponseHead();
    state->head_seen = false;
    state->last_byte = std::chrono::steady_clock::now();
    curl_easy_setopt(state->curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(state->curl, CURLOPT_TIMEOUT_MS, milliseconds(left.count()));
    const CURLcode result = curl_easy_perform(state->curl);
    state->events = nullptr;
    curl_easy_setopt(state->curl, CURLOPT_HTTPHEADER, state->headers);
    curl_slist_free_all(added);
    return result == CURLE_OK;
}

} // namespace quorvel_ui
