// A single pass with one cursor and a level counter over XML property-list markup; pairs with xml_nesting.h.
// Tags, processing instructions and the document type skip double-quoted stretches, comments and character
// data blocks do not, as in libplist.
#include "platform/linux/xml_nesting.h"

namespace quorvel_ui {

namespace {

constexpr std::size_t none = std::string_view::npos;

// Just past the first `marker` at or after `from`; none when there is none.
std::size_t past(std::string_view text, std::size_t from, std::string_view marker, bool skip_quotes) {
    for (std::size_t at = from; at < text.size();) {
        if (skip_quotes && text[at] == '"') {
            const std::size_t closing = text.find('"', at + 1);
            if (closing == none)
                return none;
            at = closing + 1;
            continue;
        }
        if (text.compare(at, marker.size(), marker) == 0)
            return at + marker.size();
        ++at;
    }
    return none;
}

// The first of `stops` at or after `from` outside double quotes; none when there is none.
std::size_t first_unquoted(std::string_view text, std::size_t from, std::string_view stops) {
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '"') {
            at = text.find('"', at + 1);
            if (at == none)
                return none;
        } else if (stops.find(text[at]) != none) {
            return at;
        }
    }
    return none;
}

} // namespace

bool xml_nests_within(std::string_view text, std::size_t deepest) {
    if (text.find('\0') != none)
        return false;
    std::size_t level = 0;
    std::size_t at = text.find('<');
    while (at != none) {
        const std::string_view rest = text.substr(at);
        std::size_t next = none;
        if (rest.starts_with("<?")) {
            // As in libplist, "<?>" is a whole instruction.
            next = past(text, at + 1, "?>", true);
        } else if (rest.starts_with("<!--")) {
            next = past(text, at + 4, "-->", false);
        } else if (rest.starts_with("<![CDATA[")) {
            next = past(text, at + 9, "]]>", false);
        } else if (rest.starts_with("<!DOCTYPE")) {
            // Up to its end, or through an internal subset to "]>".
            const std::size_t end = first_unquoted(text, at + 9, "[>");
            if (end != none)
                next = text[end] == '>' ? end + 1 : past(text, end + 1, "]>", true);
        } else if (rest.starts_with("<!")) {
            return false;
        } else {
            // An element's tag: its name runs to white space or the end of the tag, the rest to '>'. Only
            // arrays and dictionaries hold other elements; libplist reads any other element whole.
            const std::size_t name_end = text.find_first_of(" \r\n\t<>", at + 1);
            const std::size_t end = name_end == none ? none : first_unquoted(text, name_end, "<>");
            if (end == none || text[end] != '>')
                return false;
            const std::string_view name = text.substr(at + 1, name_end - at - 1);
            if (name == "/dict" || name == "/array") {
                if (level == 0)
                    return false;
                --level;
            } else if ((name == "dict" || name == "array") && text[end - 1] != '/' && ++level > deepest) {
                return false;
            }
            next = end + 1;
        }
        if (next == none)
            return false;
        at = text.find('<', next);
    }
    return true;
}

} // namespace quorvel_ui
