// The loopback HTTPS server of the tests: an accept thread, one thread per connection, OpenSSL for TLS.
// One request per connection: the connection closes once the handler returns. Pairs with tls_test_server.h.
#include "tests/support/tls_test_server.h"

#include "tests/support/loopback_listener.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace quorvel_test {

namespace {

// Bound on the head that `serve` collects. It is checked before each read, so the buffer can pass
// it by less than one 4096-byte read; a head still without its blank line by then never reaches
// the handler.
constexpr std::size_t max_request_head = 64 * 1024;

const char* reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// The lambda takes `unsigned char` because `std::tolower` is undefined for negative values, which
// a plain `char` can hold.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Fails only when the first line has fewer than two spaces. "GET /a?b=1 HTTP/1.1" has them at 3
// and 10, so the target is the 6 characters from 4. Header lines that are empty or have no colon
// are skipped.
bool parse_request_head(std::string_view head, HttpRequest& request) {
    auto line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos)
        return false;
    request.method = std::string(request_line.substr(0, first_space));
    request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
    while (line_end != std::string_view::npos) {
        const auto start = line_end + 2;
        // On the last line this gives npos; `substr` then clips to the end of the head and the
        // loop ends after that line.
        line_end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, line_end - start);
        const auto colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos)
            continue;
        // Lower-cased keys let `file_response` find "range" however the client spelled it. A
        // repeated header keeps its last value.
        request.headers[lower(std::string(line.substr(0, colon)))] = trim(line.substr(colon + 1));
    }
    return true;
}

} // namespace

std::string http_response(int status, std::string_view body, const std::vector<std::string>& extra_headers,
                          bool announce_length) {
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
    // The length is that of the whole `body`, so a response cut by `head_and` still promises more
    // bytes than it delivers.
    if (announce_length)
        response += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    response += "Connection: close\r\n";
    for (const auto& header : extra_headers)
        response += header + "\r\n";
    response += "\r\n";
    response.append(body);
    return response;
}

// The result points into `response`, which must outlive it and must contain the blank line; the 4
// keeps that line's "\r\n\r\n". A `count` beyond the body gives the whole response.
std::string_view head_and(const std::string& response, std::size_t count) {
    return std::string_view(response).substr(0, response.find("\r\n\r\n") + 4 + count);
}

std::string file_response(const HttpRequest& request, const ServedFile& file) {
    std::vector<std::string> validators;
    if (!file.etag.empty())
        validators.push_back("ETag: " + file.etag);
    if (!file.last_modified.empty())
        validators.push_back("Last-Modified: " + file.last_modified);
    const auto range = request.headers.find("range");
    const auto condition = request.headers.find("if-range");
    // If-Range is compared as an exact string with this one value; Last-Modified counts only when
    // the file has no ETag.
    const std::string& validator = file.etag.empty() ? file.last_modified : file.etag;
    // Only the open-ended form is served as a range: "bytes=0-99" gets the whole file with a 200.
    // A Range without If-Range is honoured.
    if (!file.ranges || range == request.headers.end() || !range->second.starts_with("bytes=") ||
        !range->second.ends_with("-") ||
        (condition != request.headers.end() && condition->second != validator))
        return http_response(200, file.body, validators);
    const std::size_t first = std::stoull(range->second.substr(6));
    const std::string total = std::to_string(file.body.size());
    // A start equal to the size is already out of range, so an empty file answers 416 to
    // "bytes=0-" and the `size() - 1` below cannot wrap.
    if (first >= file.body.size())
        return http_response(416, "", {"Content-Range: bytes */" + total});
    // For a 10-byte body and "bytes=4-" this is "bytes 4-9/10", and the 6 bytes from offset 4
    // follow.
    validators.push_back("Content-Range: bytes " + std::to_string(first) + "-" +
                         std::to_string(file.body.size() - 1) + "/" + total);
    return http_response(206, std::string_view(file.body).substr(first), validators);
}

// Shared by the acceptor, the connection threads and the test's thread. `handler`, `context`,
// `listener` and `port` are set before the acceptor starts and are then read without the lock;
// `mutex` guards `stopping`, `open_sockets` and `requests`.
struct TlsTestServer::State {
    HttpHandler handler;
    SSL_CTX* context = nullptr;
    int listener = -1;
    std::uint16_t port = 0;
    std::thread acceptor;

    mutable std::mutex mutex;
    std::condition_variable stop_signal;
    mutable std::condition_variable idle_signal;
    bool stopping = false;
    std::vector<std::thread> connection_threads;
    std::set<int> open_sockets;
    std::vector<HttpRequest> requests;
    std::atomic<std::size_t> connections{0};

    void accept_loop();
    void serve(int socket);
};

namespace {

// Lives on the stack of `serve` and borrows the server's mutex, signal and stop flag, so a handler
// must not keep a reference to it after returning.
class Connection final : public HttpConnection {
public:
    Connection(SSL* ssl, int socket, std::mutex& mutex, std::condition_variable& stop_signal,
               const bool& stopping)
        : ssl(ssl), socket(socket), mutex(mutex), stop_signal(stop_signal), stopping(stopping) {}

    bool write(std::string_view bytes) override {
        while (!bytes.empty() && !dropped) {
            // `SSL_write` takes an `int` length, so a large body goes out in pieces of at most 1
            // MiB.
            const int written =
                SSL_write(ssl, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
            if (written <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        return !dropped;
    }

    void drop() override {
        if (!dropped) {
            // The socket is shut down but not closed: `serve` still owns the descriptor and closes
            // it once it has left `open_sockets`.
            dropped = true;
            ::shutdown(socket, SHUT_RDWR);
        }
    }

    void wait_for_stop(std::chrono::milliseconds limit) override {
        std::unique_lock lock(mutex);
        // The predicate is tested before waiting, so a handler that arrives after the stop returns
        // at once.
        stop_signal.wait_for(lock, limit, [&] { return stopping; });
    }

    bool dropped = false;

private:
    SSL* ssl;
    int socket;
    std::mutex& mutex;
    std::condition_variable& stop_signal;
    const bool& stopping;
};

} // namespace

void TlsTestServer::State::accept_loop() {
    for (;;) {
        pollfd waiting{listener, POLLIN, 0};
        // The 50 ms timeout lets the loop notice `stopping` without a connection having to arrive.
        const int ready = ::poll(&waiting, 1, 50);
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
        }
        if (ready <= 0)
            continue;
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++connections;
        std::lock_guard lock(mutex);
        // The server may have begun to stop since the check above. Its destructor has then already
        // shut down the listed sockets, so one added now would be missed and its thread could
        // block the final join.
        if (stopping) {
            ::close(socket);
            return;
        }
        open_sockets.insert(socket);
        connection_threads.emplace_back([this, socket] { serve(socket); });
    }
}

// Runs on the connection's own thread and owns `socket` until the end. Whether the handshake, the
// head or the handler ends it, the same cleanup below follows.
void TlsTestServer::State::serve(int socket) {
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, socket);
    Connection connection(ssl, socket, mutex, stop_signal, stopping);
    if (SSL_accept(ssl) == 1) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < max_request_head) {
            const int received = SSL_read(ssl, buffer, sizeof buffer);
            if (received <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(received));
        }
        HttpRequest request;
        if (head.find("\r\n\r\n") != std::string::npos && parse_request_head(head, request)) {
            {
                // Recorded before the handler runs, so a client that has its answer finds its
                // request in `requests()`. The lock must be released before the handler, whose
                // `wait_for_stop` takes the same mutex.
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }
            handler(request, connection);
            // A normal end sends the TLS close notification, which tells the client that a body
            // without a length is complete; a dropped connection must not send it.
            if (!connection.dropped)
                SSL_shutdown(ssl);
        }
    }
    SSL_free(ssl);
    {
        std::lock_guard lock(mutex);
        // Erased and closed under one lock, so the destructor cannot shut down a descriptor number
        // that has already been reused.
        open_sockets.erase(socket);
        ::close(socket);
    }
    idle_signal.notify_all();
}

TlsTestServer::TlsTestServer(HttpHandler handler, const TestCertificates& certificates)
    : state(std::make_unique<State>()) {
    // A client that gives up mid-body must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    state->handler = std::move(handler);
    state->context = SSL_CTX_new(TLS_server_method());
    if (!state->context ||
        SSL_CTX_use_certificate_file(state->context, certificates.certificate_file.c_str(),
                                     SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(state->context, certificates.key_file.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("test server: cannot load its certificate");
    SSL_CTX_set_min_proto_version(state->context, TLS1_2_VERSION);

    state->listener = listen_on_loopback(state->port);
    // Started last, because the accept loop and the threads it starts use the listener, context
    // and handler at once.
    state->acceptor = std::thread([this] { state->accept_loop(); });
}

TlsTestServer::~TlsTestServer() {
    {
        // Setting the flag and shutting down the sockets under one lock leaves no gap for a new
        // connection. The shutdown ends blocked TLS reads and writes, but a handler waiting on
        // anything else must return by itself, or the joins below hang.
        std::lock_guard lock(state->mutex);
        state->stopping = true;
        for (const int socket : state->open_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    state->stop_signal.notify_all();
    state->acceptor.join();
    // No new connection threads can appear once the acceptor has ended.
    for (auto& thread : state->connection_threads)
        thread.join();
    ::close(state->listener);
    SSL_CTX_free(state->context);
}

std::uint16_t TlsTestServer::port() const {
    return state->port;
}

std::string TlsTestServer::url(std::string_view path) const {
    // `path` follows the port directly, so it should begin with a slash.
    return "https://localhost:" + std::to_string(state->port) + std::string(path);
}

std::size_t TlsTestServer::connections() const {
    return state->connections.load();
}

std::vector<HttpRequest> TlsTestServer::requests() const {
    // The copy is made under the lock, so the caller can inspect it while further requests arrive.
    std::lock_guard lock(state->mutex);
    return state->requests;
}

void TlsTestServer::wait_until_idle() const {
    std::unique_lock lock(state->mutex);
    // Returns at once when no connection is open. A handler must not call this: its own socket
    // stays in the set until it returns.
    state->idle_signal.wait(lock, [&] { return state->open_sockets.empty(); });
}

} // namespace quorvel_test
