// Fuzz target of the X resource reader: any bytes give a positive, finite resolution or nothing.
#include "fuzz/properties.h"
#include "platform/linux/x_resources.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto dpi = quorvel_ui::xft_dpi(std::string_view(reinterpret_cast<const char*>(data), size));
    if (dpi)
        quorvel_fuzz::require(std::isfinite(*dpi) && *dpi > 0);
    return 0;
}
