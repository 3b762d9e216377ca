// The loopback CONNECT proxy of the tests: an accept thread and one thread per connection, which reads the
// request head, answers it and then relays bytes both ways until either side closes. Pairs with
// connect_proxy.h.
#include "tests/support/connect_proxy.h"

#include "tests/support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string_view>
#include <thread>

namespace quorvel_test {

namespace {

// Checked before each read of up to 4096 bytes, so a head can end up to 4095 bytes longer than
// this.
constexpr std::size_t max_request_head = 16 * 1024;

bool send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // One call may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, writing
        // to a connection the peer has closed would raise SIGPIPE and by default end the test
        // process.
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Gives the caller an open socket to close, or -1 with nothing left open. SOCK_CLOEXEC keeps the
// socket out of child processes the tests start, where a copy would hold the connection open after
// it is closed here.
int connect_to_loopback(std::uint16_t port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

// Copies bytes both ways until one side ends or the proxy stops (the sockets are shut down then).
void relay(int client, int server) {
    pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[64 * 1024];
    for (;;) {
        if (::poll(both, 2, -1) <= 0)
            return;
        for (int side = 0; side < 2; ++side) {
            // A hang-up or an error is read like data: recv then returns what is left, or zero or
            // less, and that ends the relay.
            if (!(both[side].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t received = ::recv(both[side].fd, buffer, sizeof buffer, 0);
            if (received <= 0 || !send_all(both[1 - side].fd, std::string_view(buffer, received)))
                return;
        }
    }
}

} // namespace

// The mutex guards stopping, open_sockets, threads and targets while the threads run. The answer,
// listener and port are set before the acceptor starts and only read afterwards, so they are used
// without it.
struct ConnectProxy::State {
    Answer answer = Answer::Tunnel;
    int listener = -1;
    std::uint16_t port = 0;
    std::thread acceptor;
    mutable std::mutex mutex;
    bool stopping = false;
    std::set<int> open_sockets;
    std::vector<std::thread> threads;
    std::vector<std::string> targets;

    // Registers a socket so that stopping shuts it down; false once the proxy stops.
    bool track(int socket) {
        std::lock_guard lock(mutex);
        // Once stopping is set, the destructor has already gone through the open sockets, so one
        // added now would not be woken. On false the socket still belongs to the caller, who must
        // close it.
        if (stopping)
            return false;
        open_sockets.insert(socket);
        return true;
    }

    // Erasing and closing happen under one lock. Otherwise the destructor could shut down a number
    // that was closed here and already given to another socket.
    void forget(int socket) {
        std::lock_guard lock(mutex);
        open_sockets.erase(socket);
        ::close(socket);
    }

    // Runs on its own thread with a client that accept_loop has registered; each way out passes
    // the client to forget.
    void serve(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < max_request_head) {
            const ssize_t received = ::recv(client, buffer, sizeof buffer, 0);
            if (received <= 0)
                return forget(client);
            head.append(buffer, static_cast<std::size_t>(received));
        }
        const auto line_end = head.find("\r\n");
        const std::string_view line = std::string_view(head).substr(0, line_end);
        if (line.starts_with("GET /proxy.pac ")) {
            const std::string script =
                "function FindProxyForURL(url, host) { return \"PROXY 127.0.0.1:" + std::to_string(port) +
                "\"; }\n";
            send_all(client, "HTTP/1.1 200 OK\r\nContent-Type: application/x-ns-proxy-autoconfig\r\n"
                             "Content-Length: " +
                                 std::to_string(script.size()) + "\r\nConnection: close\r\n\r\n" + script);
            return forget(client);
        }
        // 8 is the length of "CONNECT ". In "CONNECT localhost:443 HTTP/1.1" the next space is at
        // 21, so the target is the 13 characters from 8.
        const auto target_end = line.find(' ', 8);
        if (!line.starts_with("CONNECT ") || target_end == std::string_view::npos) {
            send_all(client, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
            return forget(client);
        }
        const std::string target(line.substr(8, target_end - 8));
        {
            // Recorded before the answer is chosen, so targets() also lists the requests that are
            // turned away.
            std::lock_guard lock(mutex);
            targets.push_back(target);
        }
        if (answer == Answer::AskForSignIn) {
            send_all(client, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                             "realm=\"office\"\r\nContent-Length: 0\r\n\r\n");
            return forget(client);
        }
        const auto colon = target.rfind(':');
        const int server =
            answer == Answer::Tunnel && colon != std::string::npos
                ? connect_to_loopback(static_cast<std::uint16_t>(std::stoul(target.substr(colon + 1))))
                : -1;
        if (server < 0 || !track(server)) {
            if (server >= 0)
                ::close(server);
            send_all(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
            return forget(client);
        }
        if (send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
            relay(client, server);
        forget(server);
        forget(client);
    }

    void accept_loop() {
        for (;;) {
            pollfd waiting{listener, POLLIN, 0};
            // Waits at most 50 ms at a time, so that stopping is noticed even if no client
            // connects.
            const int ready = ::poll(&waiting, 1, 50);
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
            }
            if (ready <= 0)
                continue;
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // The client is registered before its thread starts, so serve cannot forget it ahead
            // of its being added.
            std::lock_guard lock(mutex);
            open_sockets.insert(client);
            threads.emplace_back([this, client] { serve(client); });
        }
    }
};

ConnectProxy::ConnectProxy(Answer answer) : state(std::make_unique<State>()) {
    state->answer = answer;
    state->listener = listen_on_loopback(state->port);
    // Started last, because the thread reads the other fields at once.
    state->acceptor = std::thread([this] { state->accept_loop(); });
}

ConnectProxy::~ConnectProxy() {
    {
        std::lock_guard lock(state->mutex);
        state->stopping = true;
        // Shutting down wakes threads blocked in recv or poll, while closing is left to the thread
        // that uses the socket. The lock is released before the joins, since those threads need it
        // in forget.
        for (const int socket : state->open_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // Joined first: only the acceptor adds to threads, so afterwards the list can be walked
    // without the lock.
    state->acceptor.join();
    for (auto& thread : state->threads)
        thread.join();
    ::close(state->listener);
}

std::uint16_t ConnectProxy::port() const {
    return state->port;
}

std::string ConnectProxy::url() const {
    return "http://127.0.0.1:" + std::to_string(state->port);
}

std::string ConnectProxy::pac_url() const {
    return url() + "/proxy.pac";
}

std::vector<std::string> ConnectProxy::targets() const {
    // The copy is made under the lock, as connections may still be adding targets.
    std::lock_guard lock(state->mutex);
    return state->targets;
}

} // namespace quorvel_test
