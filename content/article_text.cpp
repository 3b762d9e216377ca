// Markup reduction, entity decoding and white-space normalisation of the website's texts; pairs with
// article_text.h.
#include "content/article_text.h"

#include "ui/utf8.h"

#include <hb.h>

#include <cassert>
#include <initializer_list>
#include <limits>
#include <unordered_map>

namespace quorvel_ui {

namespace {

// An entity name has at most 15 bytes. That bounds the search for its ";" and keeps a numeric reference
// to 15 digits, which never overflow unsigned long even in base 16, so the value needs no saturation.
constexpr std::size_t max_name_bytes = 15;
static_assert(std::numeric_limits<unsigned long>::digits >= 4 * max_name_bytes);

// Only ASCII counts: bytes of 128 and above are parts of UTF-8 sequences and are copied unchanged.
bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (ascii_lower(a[k]) != ascii_lower(b[k]))
            return false;
    return true;
}

bool is_any_of(std::string_view name, std::initializer_list<std::string_view> names) {
    for (const std::string_view candidate : names)
        if (equals_ignoring_case(name, candidate))
            return true;
    return false;
}

void line_break(std::string& out) {
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (!out.empty() && out.back() != '\n')
        out.push_back('\n');
}

// First "</" + name at or after `from`, the names compared without regard to letter case.
std::size_t find_closing_tag(std::string_view html, std::size_t from, std::string_view name) {
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 1))
        if (equals_ignoring_case(html.substr(at + 2, name.size()), name))
            return at;
    return std::string_view::npos;
}

// Position of the ">" that ends the tag opened at `open`; a ">" inside a quoted value does not count.
std::size_t find_tag_end(std::string_view html, std::size_t open) {
    char quote = 0;
    for (std::size_t j = open + 1; j < html.size(); ++j) {
        const char c = html[j];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return j;
        }
    }
    return std::string_view::npos;
}

const std::unordered_map<std::string_view, std::uint32_t>& named() {
    // A function-local static is initialised exactly once, even when the first calls race.
    static const std::unordered_map<std::string_view, std::uint32_t> table{
        {"amp", 0x26},     {"lt", 0x3C},      {"gt", 0x3E},       {"quot", 0x22},    {"apos", 0x27},
        {"nbsp", 0x20},    {"ndash", 0x2013}, {"mdash", 0x2014},  {"lsquo", 0x2018}, {"rsquo", 0x2019},
        {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"hellip", 0x2026}, {"bull", 0x2022},  {"copy", 0xA9},
        {"reg", 0xAE},     {"trade", 0x2122}, {"times", 0xD7},    {"ensp", 0x20},    {"emsp", 0x20},
    };
    return table;
}

unsigned digit_value(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned>(c - 'A' + 10);
    return 36;
}

// The number of a character reference, read as strtoul reads it in the C locale (leading white space, a
// sign, a "0x" prefix in base 16, a minus negating modulo the width of unsigned long), except that every
// byte must belong to the number. False when the reference is invalid.
bool read_reference_number(std::string_view digits, unsigned base, std::uint32_t& codepoint) {
    assert(digits.size() <= max_name_bytes);
    std::size_t k = 0;
    while (k < digits.size() && is_space(digits[k]))
        ++k;
    bool negative = false;
    if (k < digits.size() && (digits[k] == '+' || digits[k] == '-')) {
        negative = digits[k] == '-';
        ++k;
    }
    if (base == 16 && k + 2 < digits.size() && digits[k] == '0' &&
        (digits[k + 1] == 'x' || digits[k + 1] == 'X') && digit_value(digits[k + 2]) < 16)
        k += 2;
    const std::size_t first_digit = k;
    unsigned long value = 0;
    for (unsigned d; k < digits.size() && (d = digit_value(digits[k])) < base; ++k)
        value = value * base + d;
    if (k == first_digit || k != digits.size())
        return false;
    if (negative)
        value = 0 - value;
    if (value >= 0x110000)
        return false;
    codepoint = static_cast<std::uint32_t>(value);
    return true;
}

bool decode_reference(std::string_view name, std::uint32_t& codepoint) {
    const auto& table = named();
    if (const auto found = table.find(name); found != table.end()) {
        codepoint = found->second;
        return true;
    }
    if (name.size() < 2 || name[0] != '#')
        return false;
    if (name.size() >= 3 && (name[1] == 'x' || name[1] == 'X'))
        return read_reference_number(name.substr(2), 16, codepoint);
    return read_reference_number(name.substr(1), 10, codepoint);
}

// At most this many combining marks follow one character, as in Unicode's stream-safe text format: no script
// needs more on one letter, and a letter under thousands of stacked marks only costs time to shape and
// draws far outside its line.
constexpr std::size_t max_marks_per_character = 30;

bool is_combining_mark(char32_t c) {
    if (c < 0x300)
        return false;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string lower(std::string text) {
    for (char& c : text)
        c = ascii_lower(c);
    return text;
}

namespace {

// In the text that markup reduction keeps emphasis in, a NUL byte and one of these letters mark where an
// emphasis opens or closes. No text byte can be taken for one: the reduction turns NUL bytes of the markup
// into spaces (as cleaning would), and no character reference decodes to U+0000.
constexpr char emphasis_mark = '\0';
constexpr char bold_opens = 'B', bold_closes = 'b', italic_opens = 'I', italic_closes = 'i';

std::string reduce_markup(std::string_view html, bool keep_emphasis) {
    std::string out;
    out.reserve(html.size());
    std::size_t i = 0;
    while (i < html.size()) {
        if (html.compare(i, 4, "<!--") == 0) {
            const std::size_t close = html.find("-->", i + 4);
            if (close == std::string_view::npos)
                break;
            i = close + 3;
            continue;
        }
        if (html[i] == '<') {
            const std::size_t j = find_tag_end(html, i);
            if (j == std::string_view::npos)
                break;
            std::size_t k = i + 1;
            while (k < j && is_space(html[k]))
                ++k;
            const bool closing = k < j && html[k] == '/';
            if (closing)
                ++k;
            const std::size_t name_start = k;
            while (k < j && is_alnum(html[k]))
                ++k;
            const std::string_view name = html.substr(name_start, k - name_start);
            if (!closing && is_any_of(name, {"script", "style", "iframe", "object", "template"})) {
                const std::size_t end_tag = find_closing_tag(html, j + 1, name);
                if (end_tag == std::string_view::npos)
                    break;
                const std::size_t end = html.find('>', end_tag);
                if (end == std::string_view::npos)
                    break;
                i = end + 1;
                continue;
            }
            if (keep_emphasis && is_any_of(name, {"b", "strong", "i", "em"})) {
                const bool bold = is_any_of(name, {"b", "strong"});
                out.push_back(emphasis_mark);
                out.push_back(bold ? (closing ? bold_closes : bold_opens)
                                   : (closing ? italic_closes : italic_opens));
            } else if (!closing && equals_ignoring_case(name, "li")) {
                line_break(out);
                out += "- ";
            } else if (closing ? is_any_of(name, {"br", "p", "div", "li", "ul", "ol", "tr", "h1", "h2", "h3"})
                               : equals_ignoring_case(name, "br")) {
                line_break(out);
            }
            i = j + 1;
            continue;
        }
        if (is_space(html[i]) || (keep_emphasis && html[i] == emphasis_mark)) {
            if (!out.empty() && out.back() != ' ' && out.back() != '\n')
                out.push_back(' ');
        } else {
            out.push_back(html[i]);
        }
        ++i;
    }
    return out;
}

// White space normalised in place (the write position never overtakes the read position); with `emphasis`,
// the emphasis marks are taken out into it.
void normalise(std::wstring& wide, bool keep_line_breaks, std::vector<TextEmphasis>* emphasis) {
    std::size_t size = 0;
    const auto ends_with = [&](wchar_t c) { return size > 0 && wide[size - 1] == c; };
    int bold = 0, italic = 0; // how many enclosing elements ask for each
    std::size_t stretch_start = 0;
    const auto restyle = [&](int bold_change, int italic_change) {
        const bool was_bold = bold > 0, was_italic = italic > 0;
        bold = std::max(0, bold + bold_change);
        italic = std::max(0, italic + italic_change);
        if ((bold > 0) == was_bold && (italic > 0) == was_italic)
            return;
        if ((was_bold || was_italic) && size > stretch_start)
            emphasis->push_back({stretch_start, size - stretch_start, was_bold, was_italic});
        stretch_start = size;
    };
    std::size_t marks = 0; // in a row, since the last other character
    for (std::size_t read = 0; read < wide.size(); ++read) {
        const wchar_t element = wide[read];
        const auto u = static_cast<char32_t>(element);
        if (emphasis && u == 0 && read + 1 < wide.size()) {
            const wchar_t kind = wide[++read];
            restyle(kind == bold_opens    ? 1
                    : kind == bold_closes ? -1
                                          : 0,
                    kind == italic_opens    ? 1
                    : kind == italic_closes ? -1
                                            : 0);
            continue;
        }
        if (is_combining_mark(u)) {
            if (++marks > max_marks_per_character)
                continue;
        } else {
            marks = 0;
        }
        if (u == U'\n' && keep_line_breaks) {
            while (ends_with(L' '))
                --size;
            if (size > 0 && !ends_with(L'\n'))
                wide[size++] = L'\n';
        } else if (u > 0x20 && u != 0xA0) {
            wide[size++] = element;
        } else if (size > 0 && !ends_with(L' ') && !ends_with(L'\n')) {
            wide[size++] = L' ';
        }
    }
    while (ends_with(L' ') || ends_with(L'\n'))
        --size;
    wide.resize(size);
    if (!emphasis)
        return;
    restyle(-bold, -italic);
    // Stretches may have ended in white space that the end of the text trimmed.
    while (!emphasis->empty() && emphasis->back().start >= size)
        emphasis->pop_back();
    if (!emphasis->empty())
        emphasis->back().length = std::min(emphasis->back().length, size - emphasis->back().start);
}

} // namespace

std::string markup_to_text(std::string_view html) {
    return reduce_markup(html, false);
}

std::string decode_entities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        i = amp;
        const std::size_t last_semicolon = i + 1 + max_name_bytes;
        const std::size_t semicolon = text.substr(0, last_semicolon + 1).find(';', i + 1);
        std::uint32_t codepoint = 0;
        if (semicolon != std::string_view::npos &&
            decode_reference(text.substr(i + 1, semicolon - i - 1), codepoint)) {
            append_codepoint(out, codepoint);
            i = semicolon + 1;
        } else {
            out.push_back('&');
            ++i;
        }
    }
    return out;
}

void append_codepoint(std::string& out, std::uint32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out.push_back('?');
        return;
    }
    // Every value left is a scalar value, which the strict encoder accepts.
    const auto wide = static_cast<wchar_t>(c);
    out += to_utf8(std::wstring_view(&wide, 1));
}

std::wstring clean_text(std::string_view text, bool keep_line_breaks) {
    std::wstring wide = from_utf8(decode_entities(text));
    normalise(wide, keep_line_breaks, nullptr);
    return wide;
}

ArticleText clean_article(std::string_view html) {
    ArticleText article;
    article.text = from_utf8(decode_entities(reduce_markup(html, true)));
    normalise(article.text, true, &article.emphasis);
    return article;
}

} // namespace quorvel_ui
