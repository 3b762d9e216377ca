// The libcurl side of every HTTPS transfer; pairs with https_transfer.h. Test builds also apply the test
// seam here, the one place where a handle is made.
#include "web/https_transfer.h"

#include "web/desktop_proxy.h"
#ifdef QUORVEL_TEST_SEAM
#include "web/test_seam.h"
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <openssl/ssl.h>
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

double whole_transfer_seconds(double seconds) {
#ifdef QUORVEL_TEST_SEAM
    return seconds * test_seam::settings().whole_transfer_scale;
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

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `name` is lower case and ends with the colon.
bool starts_with_name(std::string_view line, std::string_view name) {
    if (line.size() < name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower(line[i]) != name[i])
            return false;
    return true;
}

bool is_location_line(std::string_view line) {
    return starts_with_name(line, "location:");
}

std::string header_value(std::string_view line, std::string_view name) {
    return std::string(trimmed(line.substr(name.size())));
}

// The last transfer coding decides how the body ends; "chunked" can only be the last one.
bool is_chunked_line(std::string_view line) {
    constexpr std::string_view name = "transfer-encoding:";
    constexpr std::string_view chunked = "chunked";
    if (!starts_with_name(line, name))
        return false;
    const std::string_view value = trimmed(line.substr(name.size()));
    if (value.size() < chunked.size())
        return false;
    const std::string_view last = value.substr(value.size() - chunked.size());
    for (std::size_t i = 0; i < chunked.size(); ++i)
        if (lower(last[i]) != chunked[i])
            return false;
    return value.size() == chunked.size() || value[value.size() - chunked.size() - 1] == ' ' ||
           value[value.size() - chunked.size() - 1] == ',';
}

// How long the transfer may wait for the network before it asks its events again whether to go on; libcurl's
// own progress calls can be a second apart while nothing arrives.
constexpr int stop_check_milliseconds = 20;

} // namespace

std::chrono::steady_clock::duration web_seconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(scaled(seconds)));
}

std::chrono::steady_clock::time_point deadline_after(double seconds) {
    return std::chrono::steady_clock::now() + web_seconds(seconds);
}

struct HttpsTransfer::State {
    CURL* curl = nullptr;
    CURLM* multi = nullptr;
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
    // Whether the final response's body comes in chunks, and whether the server ended its TLS stream with a
    // close_notify alert: a body that ends only with the connection is whole only with that alert, since
    // anyone on the path can close a TCP connection.
    bool chunked = false;
    bool close_notify = false;
    TransferFailure failure = TransferFailure::None;

    static std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<State*>(user);
        const std::size_t length = size * count;
        self.last_byte = std::chrono::steady_clock::now();
        if (self.head_seen)
            return length; // trailers after the body
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            self.head = ResponseHead();
            self.chunked = false;
        } else if (is_chunked_line(line)) {
            self.chunked = true;
        } else if (is_location_line(line)) {
            ++self.head.location_count;
            self.head.location = header_value(line, "location:");
        } else if (starts_with_name(line, "etag:")) {
            self.head.etag = header_value(line, "etag:");
        } else if (starts_with_name(line, "last-modified:")) {
            self.head.last_modified = header_value(line, "last-modified:");
        } else if (starts_with_name(line, "content-range:")) {
            self.head.content_range = header_value(line, "content-range:");
        } else if (starts_with_name(line, "retry-after:")) {
            self.head.retry_after = header_value(line, "retry-after:");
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
            self.watch_for_close_notify();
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
        return self.events->keep_going() ? 0 : 1;
    }

    static void note_alert(int sent, int, int content_type, const void* bytes, std::size_t length, SSL*,
                           void* user) {
        // An alert is a level byte and a description byte.
        if (!sent && content_type == SSL3_RT_ALERT && length == 2 &&
            static_cast<const unsigned char*>(bytes)[1] == SSL3_AD_CLOSE_NOTIFY)
            static_cast<State*>(user)->close_notify = true;
    }

    void watch_for_close_notify() {
        close_notify = false;
        curl_tlssessioninfo* session = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || !session ||
            session->backend != CURLSSLBACKEND_OPENSSL || !session->internals)
            return;
        SSL* ssl = static_cast<SSL*>(session->internals);
        SSL_set_msg_callback(ssl, &State::note_alert);
        SSL_set_msg_callback_arg(ssl, this);
    }

    // A body with neither an announced length nor chunks ends where the connection ends; over HTTP/2 and
    // later the framing always tells, and 204 and 304 answers have no body.
    bool cut_short() {
        long version = 0;
        curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
        const bool ends_with_connection =
            (version == CURL_HTTP_VERSION_1_0 || version == CURL_HTTP_VERSION_1_1) &&
            head.announced_length < 0 && !chunked && head.status != 204 && head.status != 304;
        return head_seen && ends_with_connection && !close_notify;
    }

    // What a failed request's code means; only called when the loop itself did not decide.
    TransferFailure cause_of(CURLcode result) const {
        long proxy_answer = 0;
        curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &proxy_answer);
        if (proxy_answer == 407)
            return TransferFailure::ProxySignIn;
        if (proxy_answer >= 300)
            return TransferFailure::ProxyRefused;
        switch (result) {
        case CURLE_ABORTED_BY_CALLBACK:
        case CURLE_WRITE_ERROR:
            return TransferFailure::Stopped;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return TransferFailure::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            // Before the head, the connect time-out (the idle limit) ran out; after it, the whole-transfer
            // limit.
            return head_seen ? TransferFailure::TimedOut : TransferFailure::Unreachable;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ISSUER_ERROR:
            return TransferFailure::Certificate;
        case CURLE_SSL_CONNECT_ERROR:
            return TransferFailure::SecureChannel;
        default:
            return TransferFailure::Dropped;
        }
    }

    // The request on a multi stack of the handle's own, so that a stop asked by the events is seen within
    // milliseconds even while the server sends nothing.
    CURLcode run() {
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_ABORTED_BY_CALLBACK;
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_RECV_ERROR;
                break;
            }
            if (running == 0) {
                int queued = 0;
                while (const CURLMsg* message = curl_multi_info_read(multi, &queued))
                    if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                        result = message->data.result;
                break;
            }
            if (std::chrono::steady_clock::now() - last_byte > idle_limit) {
                failure = TransferFailure::Stalled;
                break;
            }
            if (!events->keep_going()) {
                failure = TransferFailure::Stopped;
                break;
            }
            if (curl_multi_poll(multi, nullptr, 0, stop_check_milliseconds, nullptr) != CURLM_OK)
                break;
        }
        curl_multi_remove_handle(multi, curl);
        return result;
    }
};

HttpsTransfer::HttpsTransfer(const TransferSettings& settings) : state(std::make_unique<State>()) {
    state->deadline = deadline_after(whole_transfer_seconds(settings.total_seconds));
    if (!library_ready())
        return;
    CURL* curl = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!curl || !multi) {
        curl_easy_cleanup(curl);
        curl_multi_cleanup(multi);
        return;
    }
    state->curl = curl;
    state->multi = multi;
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
    // The connections the multi stack keeps may still call note_alert while they close, so the state outlives
    // both handles.
    if (state->curl)
        curl_easy_cleanup(state->curl);
    if (state->multi)
        curl_multi_cleanup(state->multi);
    curl_slist_free_all(state->headers);
}

bool HttpsTransfer::perform(const std::string& url, TransferEvents& events,
                            const std::vector<std::string>& request_headers) {
    const std::chrono::duration<double> left = state->deadline - std::chrono::steady_clock::now();
    if (!state->curl || left.count() <= 0) {
        state->failure = state->curl ? TransferFailure::TimedOut : TransferFailure::Dropped;
        return false;
    }
    // This request's own lines go on a copy of the shared list, so that the next request goes without them.
    curl_slist* added = nullptr;
    if (!request_headers.empty()) {
        for (const curl_slist* shared = state->headers; shared; shared = shared->next)
            added = curl_slist_append(added, shared->data);
        for (const auto& line : request_headers)
            added = curl_slist_append(added, line.c_str());
    }
    curl_easy_setopt(state->curl, CURLOPT_HTTPHEADER, added ? added : state->headers);
    state->events = &events;
    state->head = ResponseHead();
    state->head_seen = false;
    state->last_byte = std::chrono::steady_clock::now();
    state->failure = TransferFailure::None;
    if (const auto proxy = desktop_proxy(url))
        curl_easy_setopt(state->curl, CURLOPT_PROXY, proxy->c_str());
    curl_easy_setopt(state->curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(state->curl, CURLOPT_TIMEOUT_MS, milliseconds(left.count()));
    const CURLcode result = state->run();
    const bool whole = result == CURLE_OK && !state->cut_short();
    if (whole)
        state->failure = TransferFailure::None;
    else if (state->failure == TransferFailure::None)
        state->failure = result == CURLE_OK ? TransferFailure::Dropped : state->cause_of(result);
    state->events = nullptr;
    curl_easy_setopt(state->curl, CURLOPT_HTTPHEADER, state->headers);
    curl_slist_free_all(added);
    return whole;
}

TransferFailure HttpsTransfer::failure() const {
    return state->failure;
}

} // namespace quorvel_ui
