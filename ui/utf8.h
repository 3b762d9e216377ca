// Strict conversions between UTF-8 byte strings and the wide strings (one code point per element) in which
// the window keeps every user-visible text.
#pragma once

#include <string>
#include <string_view>

namespace quorvel_ui {

static_assert(sizeof(wchar_t) == 4, "wide text holds one 32-bit code point per element");

// Decodes shortest-form UTF-8 up to U+10FFFF; throws std::range_error("wstring_convert: from_bytes error")
// on any malformed, overlong, surrogate or truncated sequence. A byte-order mark is kept as U+FEFF.
std::wstring from_utf8(std::string_view bytes);

// Encodes each element as UTF-8; throws std::range_error("wstring_convert: to_bytes error") for a
// surrogate or a value above U+10FFFF. No byte-order mark is written.
std::string to_utf8(std::wstring_view wide);

} // namespace quorvel_ui
