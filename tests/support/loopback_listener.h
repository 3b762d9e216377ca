// A listening TCP socket on 127.0.0.1 at a port the kernel picks, shared by the tests' loopback servers.
// Pairs with loopback_listener.cpp.
#pragma once

#include <cstdint>

namespace quorvel_test {

// The listening socket (close-on-exec); `port` receives its port. Throws std::runtime_error when it cannot
// be made.
int listen_on_loopback(std::uint16_t& port);

} // namespace quorvel_test
