// The RCSS parser: comments, rules with comma-grouped selectors, declaration blocks and @keyframes, read by
// a cursor over bounded text; anything malformed is skipped up to the end of its rule. Also the sheet's
// rule indexes. Pairs with StyleSheet.h and Selector.cpp.
#include "rml/core/StyleSheet.h"
#include "rml/core/StringUtilities.h"

#include "rml/core/Element.h"

#include <algorithm>
#include <charconv>

namespace Rml {
namespace {

// Turns RCSS text into a StyleSheet, then answers which rules an element matches.
// StyleSheet::parse strips comments and walks the rest with one Cursor, passing each piece of a
// prelude to parse_selector and each block to parse_block; add_rule files the result in a bucket,
// and index_features runs once when all rules are in. Lookups go through candidate_rules, which
// filters the buckets with matches. The likeness methods remember those answers in mutable
// members, so const calls do change shared state, and a likeness number is good only until
// bound_likenesses empties the table.
constexpr std::size_t max_compounds = 32;
// Tested once per top-level item, not per selector, so a comma group begun just under the limit is
// still added whole.
constexpr std::size_t max_rules = 100000;

// ASCII only: a byte of a multi-byte UTF-8 character ends the name, and there are no backslash
// escapes. A digit may start a name.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Changes A to Z only; bytes of multi-byte UTF-8 characters pass through untouched.
String lower_case(std::string_view text) {
    String out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The text with every /* comment */ replaced by one space; an unterminated comment runs to the end.
String strip_comments(std::string_view text) {
    String out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            out += ' ';
            if (end == std::string_view::npos)
                break;
            i = end + 2;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// A position in text owned by someone else. The views it returns point into that text, so the
// owner must outlive them.
struct Cursor {
    std::string_view text;
    std::size_t position = 0;

    bool at_end() const { return position >= text.size(); }
    // Does no bounds check; callers test at_end() first.
    char peek() const { return text[position]; }
    void skip_space() {
        while (!at_end() && is_space(peek()))
            ++position;
    }
    // Reads up to (not including) the first top-level character of `stops`; parentheses and quotes nest.
    std::string_view read_until(std::string_view stops) {
        const std::size_t start = position;
        int depth = 0;
        char quote = 0;
        while (!at_end()) {
            const char c = peek();
            // Inside quotes, parentheses and stop characters are plain text, and only the same
            // kind of quote ends the stretch. One left open runs to the end of the text.
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                // Clamped at zero, so a stray ")" cannot push the depth negative and hide the
                // stops after it: "a) {" still stops at the brace.
                depth = std::max(0, depth - 1);
            } else if (depth == 0 && stops.find(c) != std::string_view::npos) {
                break;
            }
            ++position;
        }
        // The stop character stays under the cursor, so callers peek to learn which one it was;
        // at_end() means none was found.
        return text.substr(start, position - start);
    }
    // Reads a {...} block whose opening brace is at the cursor; returns its inside. Nested braces are kept.
    std::string_view read_block() {
        ++position;
        const std::size_t start = position;
        int depth = 1;
        // For "{a{b}c}" the depth goes 1, 2, 1, 0 and the result is "a{b}c". A block that is never
        // closed takes all the remaining text.
        while (!at_end()) {
            const char c = peek();
            if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0)
                break;
            ++position;
        }
        const std::string_view inside = text.substr(start, position - start);
        // Steps over the closing brace, which is absent when the block ran to the end.
        if (!at_end())
            ++position;
        return inside;
    }
};

// Ignores case and adds to the bits already set, so repeating a pseudo-class changes nothing. An
// unknown name leaves the bits alone and makes parse_selector reject the whole selector.
bool parse_pseudo_class(std::string_view name, std::uint8_t& bits) {
    static constexpr std::pair<std::string_view, PseudoClass> names[] = {{"hover", PseudoClass::Hover},
                                                                         {"focus", PseudoClass::Focus},
                                                                         {"active", PseudoClass::Active},
                                                                         {"disabled", PseudoClass::Disabled}};
    for (const auto& [pseudo_name, pseudo_class] : names)
        if (lower_case(name) == pseudo_name) {
            bits |= static_cast<std::uint8_t>(pseudo_class);
            return true;
        }
    return false;
}

// One complex selector ("#navigation input:hover"); false when it is not valid RCSS of the supported kinds.
bool parse_selector(std::string_view text, Selector& out) {
    // The second piece of "a, b" is " b"; untrimmed, its leading space would be taken for a
    // character that starts no compound.
    Cursor cursor{trim(text)};
    if (cursor.text.empty())
        return false;
    // Remembers a ">" until the compound on its right has been read, since the flag is stored on
    // the one to its left.
    bool pending_child = false;
    while (!cursor.at_end()) {
        // The compound after the 32nd makes the selector invalid instead of being cut off.
        if (out.compounds.size() >= max_compounds)
            return false;
        CompoundSelector compound;
        bool empty = true;
        const auto read_name = [&cursor] {
            const std::size_t start = cursor.position;
            while (!cursor.at_end() && is_name_char(cursor.peek()))
                ++cursor.position;
            return cursor.text.substr(start, cursor.position - start);
        };
        // "*" leaves the tag empty, which already means any tag; `empty` records that something
        // was written here.
        if (cursor.peek() == '*') {
            ++cursor.position;
            empty = false;
        } else if (is_name_char(cursor.peek())) {
            compound.tag = lower_case(read_name());
            empty = false;
        }
        while (!cursor.at_end() && (cursor.peek() == '#' || cursor.peek() == '.' || cursor.peek() == ':')) {
            const char kind = cursor.peek();
            ++cursor.position;
            const std::string_view name = read_name();
            if (name.empty())
                return false;
            // Ids and classes keep their case, whereas tags and pseudo-classes are compared in
            // lower case.
            if (kind == '#')
                compound.id = String(name);
            else if (kind == '.')
                compound.classes.emplace_back(name);
            else if (!parse_pseudo_class(name, compound.pseudo_classes))
                return false;
            empty = false;
        }
        if (empty)
            return false;
        // In "ul > li" the flag is set after "ul" and stored on the "ul" compound once "li" has
        // been read.
        if (!out.compounds.empty())
            out.compounds.back().child_combinator = pending_child;
        out.compounds.push_back(std::move(compound));
        pending_child = false;
        // Tells a descendant space from no separator at all: "a b" moves the cursor on, while
        // "a+b" leaves it before the "+" and is rejected.
        const std::size_t before_space = cursor.position;
        cursor.skip_space();
        if (!cursor.at_end() && cursor.peek() == '>') {
            pending_child = true;
            ++cursor.position;
            cursor.skip_space();
            // A ">" with nothing to its right is invalid.
            if (cursor.at_end())
                return false;
        } else if (cursor.position == before_space && !cursor.at_end()) {
            return false; // a character that starts no compound
        }
    }
    int ids = 0, classes = 0, tags = 0;
    for (const CompoundSelector& compound : out.compounds) {
        ids += compound.id.empty() ? 0 : 1;
        classes += static_cast<int>(compound.classes.size()) + std::popcount(compound.pseudo_classes);
        tags += compound.tag.empty() ? 0 : 1;
    }
    // "#navigation input:hover" has one id, one pseudo-class and one tag: 1001001. Tags cannot
    // spill into the class digits, because max_compounds allows 32 at most.
    out.specificity = ids * 1000000 + classes * 1000 + tags;
    return true;
}

DeclarationBlock parse_block(std::string_view inside) {
    DeclarationBlock declarations;
    parse_declaration_list(inside, declarations);
    return declarations;
}

bool parse_keyframe_offset(std::string_view text, float& offset) {
    text = trim(text);
    const String name = lower_case(text);
    if (name == "from") {
        offset = 0;
        return true;
    }
    if (name == "to") {
        offset = 1;
        return true;
    }
    // The length test turns away a lone "%", which has no number before it.
    if (text.size() < 2 || text.back() != '%')
        return false;
    float percent = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size() - 1, percent);
    // The number must fill everything before the "%", so "50 %" fails. Writing the range as a
    // negated test also refuses NaN, which from_chars can read.
    if (error != std::errc() || end != text.data() + text.size() - 1 || !(percent >= 0 && percent <= 100))
        return false;
    offset = percent / 100;
    return true;
}

Keyframes parse_keyframes(std::string_view inside) {
    Keyframes keyframes;
    Cursor cursor{inside};
    while (true) {
        cursor.skip_space();
        if (cursor.at_end())
            break;
        const std::string_view prelude = cursor.read_until("{}");
        if (cursor.at_end())
            break;
        if (cursor.peek() == '}') {
            ++cursor.position;
            continue;
        }
        // Parsed once and copied into a frame for each valid offset, so "0%, 100% {...}" yields
        // two frames with equal declarations.
        const DeclarationBlock declarations = parse_block(cursor.read_block());
        std::size_t start = 0;
        while (start <= prelude.size()) {
            // Without a further comma, find gives npos and min turns it into the prelude's end;
            // start then lands one past the end and the loop stops.
            const std::size_t comma = std::min(prelude.find(',', start), prelude.size());
            float offset = 0;
            if (parse_keyframe_offset(prelude.substr(start, comma - start), offset))
                keyframes.frames.push_back({offset, declarations});
            start = comma + 1;
        }
    }
    // Stable, so frames with equal offsets stay in source order.
    std::stable_sort(keyframes.frames.begin(), keyframes.frames.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.offset < b.offset; });
    return keyframes;
}

} // namespace

std::unique_ptr<StyleSheet> StyleSheet::parse(std::string_view rcss) {
    auto sheet = std::make_unique<StyleSheet>();
    // The cursor and its views point into this local string, so it must live through the whole
    // loop; names taken from it are copied into Strings.
    const String text = strip_comments(rcss);
    Cursor cursor{text};
    while (sheet->all_rules.size() < max_rules) {
        cursor.skip_space();
        if (cursor.at_end())
            break;
        if (cursor.peek() == '@') {
            ++cursor.position;
            const std::string_view prelude = cursor.read_until("{;");
            if (cursor.at_end())
                break;
            // An at-rule that ends in ";" has no block and is skipped.
            if (cursor.peek() == ';') {
                ++cursor.position;
                continue;
            }
            // The block is consumed before the name is checked, so rules nested in an unknown
            // at-rule are not read as top-level ones.
            const std::string_view inside = cursor.read_block();
            const std::string_view trimmed = trim(prelude);
            // Nine letters, a space and at least one character of name make 11, so index 9 exists.
            // A later block of the same name replaces the earlier one.
            if (trimmed.size() > 10 && lower_case(trimmed.substr(0, 9)) == "keyframes" &&
                is_space(trimmed[9]))
                sheet->keyframes_by_name[String(trim(trimmed.substr(9)))] = parse_keyframes(inside);
            continue;
        }
        const std::string_view prelude = cursor.read_until("{}");
        if (cursor.at_end())
            break;
        if (cursor.peek() == '}') {
            ++cursor.position; // a stray closing brace
            continue;
        }
        auto declarations = std::make_shared<const DeclarationBlock>(parse_block(cursor.read_block()));
        std::size_t start = 0;
        while (start <= prelude.size()) {
            const std::size_t comma = std::min(prelude.find(',', start), prelude.size());
            // Fresh for each piece, because parse_selector appends to what it is given and can
            // leave it half filled when it fails. A bad piece loses only itself; the rest of the
            // group is kept.
            Selector selector;
            if (parse_selector(prelude.substr(start, comma - start), selector))
                sheet->add_rule(std::move(selector), declarations);
            start = comma + 1;
        }
    }
    // Must follow the loop, since it reads the finished rule list.
    sheet->index_features();
    return sheet;
}

// Files each rule under one key of its last compound: the id, else the first class, else the tag.
// "li.item:hover" goes under class "item", and ":hover" alone into `universal`. The selector must
// have a compound, which parse_selector guarantees.
void StyleSheet::add_rule(Selector selector, std::shared_ptr<const DeclarationBlock> declarations) {
    const int index = static_cast<int>(all_rules.size());
    // Refers into `selector`, so the buckets have to be filled before the move at the end.
    const CompoundSelector& last = selector.compounds.back();
    if (!last.id.empty())
        by_id[last.id].push_back(index);
    else if (!last.classes.empty())
        by_class[last.classes.front()].push_back(index);
    else if (!last.tag.empty())
        by_tag[last.tag].push_back(index);
    else
        universal.push_back(index);
    all_rules.push_back({std::move(selector), std::move(declarations), index});
}

void StyleSheet::index_features() {
    for (const StyleRule& rule : all_rules) {
        const std::size_t count = rule.selector.compounds.size();
        for (std::size_t i = 0; i < count; ++i) {
            const CompoundSelector& compound = rule.selector.compounds[i];
            if (!compound.id.empty())
                named_ids.insert(compound.id);
            named_classes.insert(compound.classes.begin(), compound.classes.end());
            named_pseudo_classes |= compound.pseudo_classes;
            // For "#menu a:hover", "#menu" becomes an ancestor feature and ":hover" a self
            // feature.
            auto& features = i + 1 == count ? self_features : ancestor_features;
            if (!compound.id.empty())
                features.insert("#" + compound.id);
            for (const String& class_name : compound.classes)
                features.insert("." + class_name);
            // Shifting past the top bit of the byte gives 0. Without the test for it, a mask with
            // that bit set would loop forever.
            for (std::uint8_t bit = 1; bit != 0 && bit <= compound.pseudo_classes;
                 bit = static_cast<std::uint8_t>(bit << 1))
                if (compound.pseudo_classes & bit)
                    features.insert(pseudo_class_feature(bit));
        }
    }
}

// Null when there is no such name, which is compared with its case. The pointer is into the sheet
// and must not outlive it.
const Keyframes* StyleSheet::keyframes(const String& name) const {
    const auto found = keyframes_by_name.find(name);
    return found == keyframes_by_name.end() ? nullptr : &found->second;
}

// The results point into all_rules, which does not grow after parsing; they live as long as the
// sheet.
void StyleSheet::candidate_rules(const Element& element, std::vector<const StyleRule*>& out) const {
    out.clear();
    const auto add = [&](const std::vector<int>& indexes) {
        for (const int index : indexes) {
            const StyleRule& rule = all_rules[static_cast<std::size_t>(index)];
            // A bucket vouches for one part of the last compound only; the other parts and the
            // ancestors are checked here.
            if (matches(rule.selector, element))
                out.push_back(&rule);
        }
    };
    const auto add_bucket = [&](const std::unordered_map<String, std::vector<int>>& buckets,
                                const String& key) {
        const auto found = buckets.find(key);
        if (found != buckets.end())
            add(found->second);
    };
    if (!element.GetId().empty())
        add_bucket(by_id, element.GetId());
    for (const String& class_name : element.classes)
        add_bucket(by_class, class_name);
    add_bucket(by_tag, element.GetTagName());
    add(universal);
    // Ascending, so stronger rules come later. `order` differs between rules, so ties need no
    // stable sort.
    std::sort(out.begin(), out.end(), [](const StyleRule* a, const StyleRule* b) {
        return a->selector.specificity != b->selector.specificity
                   ? a->selector.specificity < b->selector.specificity
                   : a->order < b->order;
    });
}

namespace {

// Beyond this many likenesses the table starts afresh, so that ever-new trees cannot grow it without end.
constexpr std::size_t likeness_limit = 16384;

// Depends on the order of calls, so the same values mixed in another sequence give another hash.
std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

} // namespace

// Finds or creates the number for this element. Since the parent's number is part of the key,
// equal numbers mean the whole chain of ancestors is alike as well.
int StyleSheet::likeness(const Element& element, int parent_likeness) const {
    const std::hash<String> hash_text;
    // An id that no selector names counts as none, so elements differing only in such ids share a
    // number. Binding to the const reference keeps the temporary alive.
    const String& id = named_ids.count(element.GetId()) ? element.GetId() : String();
    const std::uint8_t pseudo = element.pseudo_classes & named_pseudo_classes;
    // Adding 1 turns no_likeness (-1) into 0 before the cast to unsigned.
    std::size_t hash = mix(static_cast<std::size_t>(parent_likeness + 1), hash_text(element.GetTagName()));
    hash = mix(mix(hash, hash_text(id)), pseudo);
    std::size_t named = 0;
    for (const String& class_name : element.classes)
        if (named_classes.count(class_name)) {
            hash = mix(hash, hash_text(class_name));
            ++named;
        }
    // Equal hashes do not prove equal elements, so the real values are compared.
    const auto same = [&](const Likeness& known) {
        if (known.parent != parent_likeness || known.pseudo_classes != pseudo ||
            known.classes.size() != named || known.tag != element.GetTagName() || known.id != id)
            return false;
        std::size_t next = 0;
        // `next` moves only on named classes, and the size test above has ensured that
        // known.classes holds just as many.
        for (const String& class_name : element.classes)
            if (named_classes.count(class_name) && known.classes[next++] != class_name)
                return false;
        return true;
    };
    for (auto [found, end] = likeness_index.equal_range(hash); found != end; ++found)
        if (same(likenesses[static_cast<std::size_t>(found->second)]))
            return found->second;
    Likeness fresh{parent_likeness, element.GetTagName(), id, {}, pseudo, false, {}};
    for (const String& class_name : element.classes)
        if (named_classes.count(class_name))
            fresh.classes.push_back(class_name);
    likenesses.push_back(std::move(fresh));
    // The number is the position in `likenesses`.
    const int number = static_cast<int>(likenesses.size() - 1);
    likeness_index.emplace(hash, number);
    return number;
}

// `number` must be this element's own and come from the current generation; the first element
// asked about stands for the others.
void StyleSheet::matched_rules(const Element& element, int number, std::vector<const StyleRule*>& out) const {
    Likeness& known = likenesses[static_cast<std::size_t>(number)];
    if (!known.matched) {
        candidate_rules(element, known.rules);
        known.matched = true;
    }
    // A copy, so the caller's list survives when `likenesses` grows or is cleared.
    out = known.rules;
}

void StyleSheet::bound_likenesses() const {
    if (likenesses.size() < likeness_limit)
        return;
    // Cleared together, because the index holds positions in the vector. Numbering restarts at 0,
    // so an old number could mean a different likeness; the new generation lets its holder notice.
    likenesses.clear();
    likeness_index.clear();
    ++generation;
}

// Expects a single bit; a combination of bits matches no case and gives an empty string.
String pseudo_class_feature(std::uint8_t pseudo_class) {
    switch (static_cast<PseudoClass>(pseudo_class)) {
    case PseudoClass::Hover:
        return ":hover";
    case PseudoClass::Focus:
        return ":focus";
    case PseudoClass::Active:
        return ":active";
    case PseudoClass::Disabled:
        return ":disabled";
    }
    return String();
}

} // namespace Rml
