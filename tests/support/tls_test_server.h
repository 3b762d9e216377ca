// A real HTTPS server on loopback for tests and benchmarks. Each accepted connection is served on a thread of
// its own: the request head is read, then the handler writes whatever raw bytes the case needs (a whole
// response, a wrong length, half a body before dropping the connection, nothing at all).
#pragma once

#include "tests/support/test_certificates.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_test {

struct HttpRequest {
    std::string method;
    std::string target;                         // as sent: path and query
    std::map<std::string, std::string> headers; // names lower-cased
};

class HttpConnection {
public:
    virtual ~HttpConnection() = default;
    // Returns false once the peer has gone.
    virtual bool write(std::string_view bytes) = 0;
    // Closes the connection at once, without a TLS close notification (a dropped connection).
    virtual void drop() = 0;
    // Waits until the server stops or the time passes; for handlers that never answer.
    virtual void wait_for_stop(std::chrono::milliseconds limit) = 0;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpConnection&)>;

// "HTTP/1.1 <status> <reason>" with Content-Length (unless `announce_length` is false, then the connection is
// closed after the body) and the extra header lines given, each without its line end.
std::string http_response(int status, std::string_view body,
                          const std::vector<std::string>& extra_headers = {}, bool announce_length = true);

// The head of `response` and its first `count` body bytes: a response broken off mid-body.
std::string_view head_and(const std::string& response, std::size_t count);

// One file as a server with validators and byte ranges serves it.
struct ServedFile {
    ServedFile(std::string body, std::string etag = {}, std::string last_modified = {}, bool ranges = true)
        : body(std::move(body)), etag(std::move(etag)), last_modified(std::move(last_modified)),
          ranges(ranges) {}

    std::string body;
    std::string etag;          // an ETag line is sent when not empty
    std::string last_modified; // a Last-Modified line is sent when not empty
    bool ranges = true;        // false: a server that ignores Range and always sends the whole file
};

// The response to `request`: a 206 with "Content-Range: bytes N-last/size" and the rest from N when it asks
// for "Range: bytes=N-" with an If-Range equal to the ETag (or, without one, to Last-Modified) and N lies
// within the file; a 416 when N lies beyond it; otherwise a 200 with the whole file.
std::string file_response(const HttpRequest& request, const ServedFile& file);

class TlsTestServer {
public:
    explicit TlsTestServer(HttpHandler handler,
                           const TestCertificates& certificates = TestCertificates::trusted());
    // Stops accepting, wakes waiting handlers and joins every connection thread.
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    std::uint16_t port() const;
    // "https://localhost:<port>" followed by `path`.
    std::string url(std::string_view path) const;
    // Connections accepted so far (TLS handshake attempted), to prove that a case made no network access.
    std::size_t connections() const;
    // Requests whose head was read, in arrival order.
    std::vector<HttpRequest> requests() const;
    // Waits until every connection accepted so far has been served and closed. A client can have its whole
    // answer while the handler still runs (a drop after the last byte), so a test calls this before it
    // changes anything a handler reads.
    void wait_until_idle() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace quorvel_test
