// A real HTTP proxy on loopback for tests: it answers CONNECT requests, as a corporate proxy does for HTTPS,
// by opening a tunnel to the named port on 127.0.0.1, or it refuses them (403) or asks for a sign-in (407).
// It also serves a proxy auto-configuration script naming itself, as a network's WPAD or PAC host does. Each
// connection is served on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel_test {

class ConnectProxy {
public:
    enum class Answer { Tunnel, Refuse, AskForSignIn };

    explicit ConnectProxy(Answer answer = Answer::Tunnel);
    // Stops accepting, closes every tunnel and joins its threads.
    ~ConnectProxy();
    ConnectProxy(const ConnectProxy&) = delete;
    ConnectProxy& operator=(const ConnectProxy&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>"
    std::string url() const;
    // The address of its PAC script, url() + "/proxy.pac".
    std::string pac_url() const;
    // The "host:port" of every CONNECT request so far, in arrival order.
    std::vector<std::string> targets() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace quorvel_test
