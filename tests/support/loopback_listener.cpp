// The loopback listener of the tests' servers; pairs with loopback_listener.h.
#include "tests/support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel_test {

// Gives a test server a listening socket on a free port. The zeroed port in the bind makes the
// kernel choose one, and getsockname then writes it into the same address, from which `port` is
// filled. A failed step closes any socket made and throws before `port` is touched; on success the
// caller owns the descriptor.
int listen_on_loopback(std::uint16_t& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        throw std::runtime_error("test server: cannot listen on loopback");
    }
    port = ntohs(address.sin_port);
    return listener;
}

} // namespace quorvel_test
