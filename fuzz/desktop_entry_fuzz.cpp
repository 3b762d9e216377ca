// Fuzz target of the desktop-entry reader of the application registry: any bytes give a program or nothing,
// and a program is a non-empty word no longer than the entry it came from.
#include "fuzz/properties.h"
#include "platform/application_registry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto program =
        quorvel_ui::desktop_entry_program(std::string_view(reinterpret_cast<const char*>(data), size));
    if (program)
        quorvel_fuzz::require(!program->empty() && program->size() <= size);
    return 0;
}
