// Feeds arbitrary bytes to the news picture decoder, as a hostile website could: it must refuse or produce
// exactly one 64 by 64 texture, never read or write out of bounds, and stay within the fuzzer's memory and
// time limits whatever the bytes inflate to or however many scans they hold.
#include "ui/news_picture.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto texture = quorvel_ui::news_picture_texture({data, size});
    if (texture && texture->size() != quorvel_ui::news_texture_bytes)
        std::abort();
    return 0;
}
