// libFuzzer target: any bytes as a desktop entry whose Exec program the application registry reads.
#include "platform/application_registry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto program =
        quorvel_ui::desktop_entry_program(std::string_view(reinterpret_cast<const char*>(data), size));
    // A program is never longer than the entry it came from.
    if (program && program->size() > size)
        __builtin_trap();
    return 0;
}
