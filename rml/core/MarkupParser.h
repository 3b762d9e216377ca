// The RML parser: markup text into a forest of plain nodes (elements with attributes, text), with
// character references decoded. Private to the engine; ElementDocument builds elements from the nodes.
#pragma once

#include "rml/core/Types.h"

#include <string_view>
#include <utility>
#include <vector>

namespace Rml {

struct MarkupNode {
    String tag; // lower case; "#text" for text
    std::vector<std::pair<String, String>> attributes;
    String text;
    std::vector<MarkupNode> children;
};

// Elements nested deeper than this are not opened; their text joins the deepest open element.
inline constexpr int max_markup_depth = 100;

// Never fails: comments, declarations and processing instructions are skipped, void elements (br, img,
// input, link, meta, hr) take no children, a closing tag closes everything up to its matching open element
// and is ignored when nothing matches, and text of nothing but white space between tags is dropped.
std::vector<MarkupNode> parse_markup(std::string_view rml);

// `&amp;`, `&lt;`, `&gt;`, `&quot;`, `&apos;`, `&nbsp;`, `&#NNN;` and `&#xHH;` decoded to UTF-8 (invalid
// code points become U+FFFD); any other `&` is kept as written.
String decode_character_references(std::string_view text);

} // namespace Rml
