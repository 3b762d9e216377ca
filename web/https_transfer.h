// One HTTPS request on libcurl with what every transfer of the program shares: https only, peers verified
// against the system store, nothing stored, redirects never followed by the library itself, and the events
// of the response handed to their owner one at a time. Pairs with https_transfer.cpp; used by the installer
// download and the website requests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_ui {

// `seconds` as the web layer measures every time-out, deadline and wait (test builds scale it).
std::chrono::steady_clock::duration web_seconds(double seconds);

// Now plus web_seconds(seconds).
std::chrono::steady_clock::time_point deadline_after(double seconds);

struct ResponseHead {
    long status = 0;
    std::int64_t announced_length = -1; // -1 when the server announced none
    std::size_t location_count = 0;     // how many Location header lines the response had
    std::string location;               // the value of the last one, without surrounding white space
    // The last value of each of these header lines, without surrounding white space; empty when absent.
    std::string etag;
    std::string last_modified;
    std::string content_range;
    std::string retry_after;
};

// Why the last request brought no whole response.
enum class TransferFailure {
    None,
    Stopped,       // the events asked to stop
    Stalled,       // nothing arrived within the idle limit
    TimedOut,      // the whole-transfer limit was reached
    Unreachable,   // the host's name did not resolve, or no connection could be made
    Certificate,   // the host's certificate could not be verified for its name
    SecureChannel, // the TLS handshake failed otherwise
    ProxyRefused,  // the proxy answered the tunnel request with a refusal
    ProxySignIn,   // the proxy asked for credentials (407)
    Dropped,       // the connection ended before the response was whole
};

// Each event answers whether the transfer goes on; false stops it at once, and perform then reports a
// failure.
class TransferEvents {
public:
    virtual ~TransferEvents() = default;
    // The head of the final response of one request (interim 1xx answers skipped), before any body byte.
    virtual bool on_head(const ResponseHead& head) = 0;
    // The next body chunk, in order.
    virtual bool on_body(std::string_view chunk) = 0;
    // Asked at least about once a second while the transfer lasts, also while no byte arrives.
    virtual bool keep_going() { return true; }
};

struct TransferSettings {
    std::string user_agent;
    std::vector<std::string> headers; // further request header lines, "Name: value"
    double idle_seconds = 60;         // the transfer fails after this long without receiving a byte
    double total_seconds = 3600;      // the whole transfer, every request of it, ends within this long
    std::size_t buffer_size = 0;      // receive buffer; 0 keeps the library's own
};

class HttpsTransfer {
public:
    explicit HttpsTransfer(const TransferSettings& settings);
    ~HttpsTransfer();
    HttpsTransfer(const HttpsTransfer&) = delete;
    HttpsTransfer& operator=(const HttpsTransfer&) = delete;

    // One GET of `url`, with `request_headers` ("Name: value") added to this request only; true when the
    // response arrived whole, false on any error, a stop asked by the events included. Called again for the
    // next address of the same transfer, within what is left of its time.
    bool perform(const std::string& url, TransferEvents& events,
                 const std::vector<std::string>& request_headers = {});
    // Why the last perform returned false; None after one that returned true.
    TransferFailure failure() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace quorvel_ui
