// Fuzz target of markup_to_text: the plain text it gives is never longer than the markup and its white
// space is already collapsed.
#include "content/article_text.h"
#include "fuzz/properties.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quorvel_fuzz::require;
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::string text = quorvel_ui::markup_to_text(html);
    require(text.size() <= html.size());
    require(text.empty() || (text.front() != ' ' && text.front() != '\n'));
    char previous = 0;
    for (const char c : text) {
        require(c == ' ' || c == '\n' || c < '\t' || c > '\r');
        require(!((previous == ' ' || previous == '\n') && (c == ' ' || c == '\n')));
        previous = c;
    }
    return 0;
}
