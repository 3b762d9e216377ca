// A cursor over RML text producing plain nodes: tags, attributes, text and character references. It never
// reads past the end and never fails; see MarkupParser.h for how malformed markup is read.
#include "rml/core/MarkupParser.h"

#include <array>

namespace Rml {
namespace {

// Reads markup in one forward pass and builds a tree of nodes without ever rejecting input.
// parse_markup alternates between the text before a '<' and the construct that starts there, using
// Parser as its cursor and a stack of open elements to decide where new nodes go. Text and
// attribute values pass through decode_character_references, while CDATA content is stored raw.
// Each turn of the loop must move the cursor forward, so every unexpected character is either kept
// as text or skipped.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
// ASCII only, so a byte of a multi-byte character ends a name. '#' is not included, so no parsed
// tag can equal the "#text" of text nodes.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares exactly, so the tag must already be in lower case, as read_name returns it.
bool is_void_element(std::string_view tag) {
    static constexpr std::array<std::string_view, 6> names = {"br", "img", "input", "link", "meta", "hr"};
    for (const std::string_view name : names)
        if (tag == name)
            return true;
    return false;
}

// Zero, surrogates and values above 0x10FFFF become U+FFFD, so the output stays valid UTF-8. For
// example 0xD7 gives the two bytes C3 97: 0xD7 >> 6 is 3, and its low six bits are 0x17.
void append_utf8(String& out, std::uint32_t code_point) {
    if (code_point == 0 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        code_point = 0xFFFD;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// A numeric reference body ("xd7" or "215"); false when it is not one.
bool parse_numeric_reference(std::string_view body, std::uint32_t& code_point) {
    const bool hex = !body.empty() && (body.front() == 'x' || body.front() == 'X');
    if (hex)
        body.remove_prefix(1);
    // Eight digits, hexadecimal or decimal, always fit in 32 bits, so the sum below cannot
    // overflow. Values too large for Unicode still pass here and are replaced by append_utf8.
    if (body.empty() || body.size() > 8)
        return false;
    code_point = 0;
    for (const char c : body) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
            digit = lower(c) - 'a' + 10;
        if (digit < 0)
            return false;
        // "xd7" gives 13 * 16 + 7 = 215, the same as "215".
        code_point = code_point * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// The position must stay at or below the size of the text, because substr throws beyond it.
// Callers therefore advance by a fixed amount only after starts_with or at_end has shown that the
// characters exist.
struct Parser {
    std::string_view text;
    std::size_t position = 0;

    bool at_end() const { return position >= text.size(); }
    bool starts_with(std::string_view prefix) const { return text.substr(position).starts_with(prefix); }
    void skip_space() {
        while (!at_end() && is_space(text[position]))
            ++position;
    }
    // Without the terminator the rest of the input is consumed.
    void skip_past(std::string_view terminator) {
        const std::size_t end = text.find(terminator, position);
        position = end == std::string_view::npos ? text.size() : end + terminator.size();
    }
    String read_name() {
        String name;
        while (!at_end() && is_name_char(text[position]))
            name += lower(text[position++]);
        return name;
    }
    String read_attribute_value() {
        if (at_end())
            return String();
        const char quote = text[position];
        if (quote == '"' || quote == '\'') {
            ++position;
            // Inside quotes only the same quote character ends the value, so '>' and the other
            // quote are plain content. An unclosed quote takes the rest of the input.
            const std::size_t end = text.find(quote, position);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            const String value = decode_character_references(text.substr(position, stop - position));
            position = end == std::string_view::npos ? text.size() : end + 1;
            return value;
        }
        const std::size_t start = position;
        // A slash ends an unquoted value only when '>' follows it, so a value such as a/b stays
        // whole.
        while (!at_end() && !is_space(text[position]) && text[position] != '>' && !starts_with("/>"))
            ++position;
        return decode_character_references(text.substr(start, position - start));
    }
};

void add_text(std::vector<MarkupNode>& siblings, std::string_view raw) {
    // The raw text is tested before decoding, so a text made of &nbsp; or &#32; is kept although
    // plain white space between tags is dropped.
    bool only_space = true;
    for (const char c : raw)
        only_space = only_space && is_space(c);
    if (only_space)
        return;
    // Text split by a comment or by a stray '<' continues the previous text node instead of
    // starting a second one.
    if (!siblings.empty() && siblings.back().tag == "#text") {
        siblings.back().text += decode_character_references(raw);
        return;
    }
    MarkupNode node;
    node.tag = "#text";
    node.text = decode_character_references(raw);
    siblings.push_back(std::move(node));
}

} // namespace

// A single pass that never reads its own output again, so "&amp;lt;" becomes "&lt;" and not "<".
String decode_character_references(std::string_view text) {
    String out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const std::size_t semicolon = text.find(';', i + 1);
        // Limits a reference body to 11 characters, enough for every form accepted below, so an
        // ampersand in ordinary text does not pair with a distant semicolon.
        if (semicolon == std::string_view::npos || semicolon - i > 12) {
            out += text[i++];
            continue;
        }
        const std::string_view body = text.substr(i + 1, semicolon - i - 1);
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> named = {
            {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}}};
        bool decoded = false;
        for (const auto& [name, replacement] : named)
            if (body == name) {
                out += replacement;
                decoded = true;
            }
        std::uint32_t code_point = 0;
        if (!decoded && body.size() > 1 && body.front() == '#' &&
            parse_numeric_reference(body.substr(1), code_point)) {
            append_utf8(out, code_point);
            decoded = true;
        }
        if (decoded) {
            i = semicolon + 1;
        } else {
            // Only the ampersand is copied. The scan goes on right after it, so an unknown
            // reference appears unchanged and a valid one later in the text is still found.
            out += text[i++];
        }
    }
    return out;
}

std::vector<MarkupNode> parse_markup(std::string_view rml) {
    std::vector<MarkupNode> roots;
    // The chain of open elements; each entry points into its parent's children, which only grow at the end
    // of the innermost open element, so the pointers stay valid.
    std::vector<MarkupNode*> open;
    int ignored_depth = 0; // opening tags past the depth limit, whose closing tags must be swallowed
    // Evaluated at each use, because the innermost open element changes as tags open and close.
    const auto siblings = [&]() -> std::vector<MarkupNode>& {
        return open.empty() ? roots : open.back()->children;
    };

    Parser parser{rml};
    while (!parser.at_end()) {
        const std::size_t tag_start = rml.find('<', parser.position);
        const std::size_t text_end = tag_start == std::string_view::npos ? rml.size() : tag_start;
        if (text_end > parser.position)
            add_text(siblings(), rml.substr(parser.position, text_end - parser.position));
        parser.position = text_end;
        if (parser.at_end())
            break;

        // Must be tested before the general "<!" case, which would end the comment at its first
        // '>'. The same holds for CDATA.
        if (parser.starts_with("<!--")) {
            parser.position += 4;
            parser.skip_past("-->");
            continue;
        }
        if (parser.starts_with("<![CDATA[")) {
            parser.position += 9;
            const std::size_t end = rml.find("]]>", parser.position);
            const std::size_t stop = end == std::string_view::npos ? rml.size() : end;
            if (stop > parser.position) {
                MarkupNode node;
                node.tag = "#text";
                // Kept exactly as written: no decoding, and white space alone still makes a node.
                // It does not join a text node before it, but text that follows is appended to it
                // by add_text.
                node.text = String(rml.substr(parser.position, stop - parser.position));
                siblings().push_back(std::move(node));
            }
            parser.position = end == std::string_view::npos ? rml.size() : end + 3;
            continue;
        }
        if (parser.starts_with("<!") || parser.starts_with("<?")) {
            parser.skip_past(">");
            continue;
        }
        if (parser.starts_with("</")) {
            parser.position += 2;
            const String name = parser.read_name();
            parser.skip_past(">");
            // While ignored elements are open, a closing tag of any name is counted against them,
            // so it cannot close an element that is in the tree.
            if (ignored_depth > 0) {
                --ignored_depth;
                continue;
            }
            // Closes the nearest open element with this name and everything inside it: in
            // <b><i></b> both are closed. A name that matches nothing has no effect.
            for (std::size_t depth = open.size(); depth > 0; --depth)
                if (open[depth - 1]->tag == name) {
                    open.resize(depth - 1);
                    break;
                }
            continue;
        }

        ++parser.position; // '<'
        MarkupNode node;
        node.tag = parser.read_name();
        // A '<' that starts no name is text. In "a < b" it is appended to "a ", and the next turn
        // appends " b", giving one node.
        if (node.tag.empty()) {
            add_text(siblings(), "<");
            continue;
        }
        bool self_closing = false;
        while (!parser.at_end()) {
            parser.skip_space();
            if (parser.at_end())
                break;
            if (parser.starts_with("/>")) {
                parser.position += 2;
                self_closing = true;
                break;
            }
            if (rml[parser.position] == '>') {
                ++parser.position;
                break;
            }
            String name = parser.read_name();
            // Skipping one character keeps the loop moving. A lone slash inside the tag is passed
            // over this way.
            if (name.empty()) {
                ++parser.position; // a stray character inside the tag
                continue;
            }
            parser.skip_space();
            // Stays empty for an attribute without '='.
            String value;
            if (!parser.at_end() && rml[parser.position] == '=') {
                ++parser.position;
                parser.skip_space();
                value = parser.read_attribute_value();
            }
            // The first occurrence of a name wins; later ones are parsed but dropped.
            bool duplicate = false;
            for (const auto& attribute : node.attributes)
                duplicate = duplicate || attribute.first == name;
            if (!duplicate)
                node.attributes.emplace_back(std::move(name), std::move(value));
        }
        const bool takes_children = !self_closing && !is_void_element(node.tag);
        // An element at the limit is dropped with its attributes, but text inside it still goes to
        // the innermost open element. Only elements that expect a closing tag are counted, or a
        // later closing tag would be swallowed wrongly.
        if (static_cast<int>(open.size()) >= max_markup_depth) {
            if (takes_children)
                ++ignored_depth;
            continue;
        }
        std::vector<MarkupNode>& parent_children = siblings();
        parent_children.push_back(std::move(node));
        if (takes_children)
            open.push_back(&parent_children.back());
    }
    // Elements still open at the end need no closing step, since each was put into the tree when
    // its tag was read.
    return roots;
}

} // namespace Rml
