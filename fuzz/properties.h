// Properties shared by the fuzz targets: a broken one stops the run, and what every cleaned text looks like.
#pragma once

#include <string_view>

namespace quorvel_fuzz {

// A broken property is a finding: stop at once so that libFuzzer keeps the input.
inline void require(bool property) {
    if (!property)
        __builtin_trap();
}

// No white space at either end, no two separators in a row, no space beside a line feed, no control
// character or no-break space, and a line feed only where line breaks are kept.
inline void check_clean(std::wstring_view text, bool keep_line_breaks) {
    if (text.empty())
        return;
    require(text.front() != L' ' && text.front() != L'\n');
    require(text.back() != L' ' && text.back() != L'\n');
    wchar_t previous = 0;
    for (const wchar_t c : text) {
        require((c > L' ' && c != 0xA0) || c == L' ' || (c == L'\n' && keep_line_breaks));
        require(!((previous == L' ' || previous == L'\n') && (c == L' ' || c == L'\n')));
        previous = c;
    }
}

} // namespace quorvel_fuzz
