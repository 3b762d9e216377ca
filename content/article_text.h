// Reduction of the website's HTML fragments (article bodies, titles, short fields) to plain display text;
// the news feed parser applies it to every text it reads.
#pragma once

#include "content/news_item.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel_ui {

// ASCII capitals become small letters; every other byte is kept.
std::string lower(std::string text);

// Article body markup to plain UTF-8 lines: block ends become line feeds, list items "- " bullets, comments
// and script-like blocks vanish, other tags are dropped and white space collapses. Entities are kept.
std::string markup_to_text(std::string_view html);

// Replaces the known named entities and numeric character references; anything else is kept as written.
std::string decode_entities(std::string_view text);

// UTF-8 of one code point; 0, surrogates and values above U+10FFFF become "?".
void append_codepoint(std::string& out, std::uint32_t codepoint);

// Entities decoded, UTF-8 decoded strictly (throws the conversion's error), white space collapsed and
// trimmed: to one line, or keeping single line feeds between lines. A character keeps at most 30 of the
// combining marks that follow it.
std::wstring clean_text(std::string_view text, bool keep_line_breaks);

// An article body's plain lines and the stretches its markup set in bold or italic.
struct ArticleText {
    std::wstring text;
    std::vector<TextEmphasis> emphasis;
};

// clean_text, keeping line breaks, of markup_to_text of the body, with the stretches that `b`, `strong`, `i`
// and `em` enclose kept beside the text. Fails as clean_text does.
ArticleText clean_article(std::string_view html);

} // namespace quorvel_ui
