// Fuzz target of parse_server_status: every body maps to one of the three states without failing.
#include "content/server_status.h"
#include "fuzz/properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvel_ui::ServerState;
    const auto state = quorvel_ui::parse_server_status({reinterpret_cast<const char*>(data), size});
    quorvel_fuzz::require(state == ServerState::Unavailable || state == ServerState::Online ||
                          state == ServerState::Offline);
    return 0;
}
