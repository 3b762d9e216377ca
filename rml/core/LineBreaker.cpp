// Greedy line breaking and ellipsis cutting over measured inline fragments; pairs with LineBreaker.h.
#include "rml/core/LineBreaker.h"

#include "rml/core/CharacterClasses.h"
#include "rml/core/Utf8.h"

#include <linebreak.h>
#include <thai/thbrk.h>
#include <thai/thwbrk.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace Rml::layout {
namespace {

// Turns a run of measured fragments into lines, and later shortens a line that is still too wide.
// break_lines walks the fragments once, keeping the extent of the current line up to its last
// content and the latest place it may end, and goes back to that place when a piece overflows.
// Lines refer to fragments by index, and both functions may rewrite fragments, so lines are valid
// only with the vector they were made from. cut_with_ellipsis works on one finished line and never
// inserts fragments, so the other lines keep their indices.
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
// Widths are sums of floats; a line that fits exactly must not break for the last bit of rounding.
constexpr float slack = 0.001f;

// The longest prefix of `text` (whole characters with their marks) no wider than `room`; with
// `at_least_one`, never empty. The search starts where the word's average width per byte puts the end, widens
// its step until the end is bracketed and then halves it, so the bytes measured grow with the part that fits
// (a few times over), never with the rest of the text.
std::size_t fitting_prefix(const Fragment& fragment, std::string_view text, float room, bool at_least_one,
                           const MeasureText& measure) {
    // By characters with the marks that follow them, so that no line starts with a mark.
    const auto next_boundary = [&text](std::size_t offset) {
        if (offset >= text.size())
            return text.size();
        DecodeUtf8(text, offset);
        for (std::size_t next = offset; next < text.size() && is_mark(DecodeUtf8(text, next));)
            offset = next;
        return offset;
    };
    const auto boundary_at_or_before = [&text](std::size_t offset) {
        offset = std::min(offset, text.size());
        while (offset > 0 && offset < text.size()) {
            while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
                --offset;
            std::size_t probe = offset;
            if (offset == 0 || !is_mark(DecodeUtf8(text, probe)))
                break;
            --offset;
        }
        return offset;
    };
    const auto fits = [&](std::size_t end) { return measure(fragment, text.substr(0, end)) <= room + slack; };
    if (text.empty() || room < 0)
        return at_least_one ? next_boundary(0) : 0;

    std::size_t fitting = 0;                // a prefix known to fit
    std::size_t too_wide = text.size() + 1; // a prefix known not to fit, or past the end
    const float per_byte = fragment.width / static_cast<float>(text.size());
    std::size_t guess = per_byte > 0 ? static_cast<std::size_t>(room / per_byte) : text.size();
    guess = boundary_at_or_before(guess);
    if (guess == 0)
        guess = next_boundary(0);
    std::size_t step = std::max<std::size_t>(4, guess / 16);
    if (fits(guess)) {
        fitting = guess;
        while (fitting < text.size()) {
            std::size_t end = boundary_at_or_before(fitting + step);
            if (end <= fitting)
                end = next_boundary(fitting);
            if (!fits(end)) {
                too_wide = end;
                break;
            }
            fitting = end;
            step *= 2;
        }
    } else {
        too_wide = guess;
        while (too_wide > 0) {
            const std::size_t end = too_wide > step ? boundary_at_or_before(too_wide - step) : 0;
            if (end == 0 || fits(end)) {
                fitting = end;
                break;
            }
            too_wide = end;
            step *= 2;
        }
    }
    // Halve the bracket until no character lies between its ends.
    while (too_wide <= text.size()) {
        std::size_t middle = boundary_at_or_before(fitting + (too_wide - fitting) / 2);
        if (middle <= fitting)
            middle = next_boundary(fitting);
        if (middle >= too_wide)
            break;
        if (fits(middle))
            fitting = middle;
        else
            too_wide = middle;
    }
    if (fitting == 0 && at_least_one)
        return next_boundary(0);
    return fitting;
}

void measure_exactly(Fragment& fragment, const MeasureText& measure) {
    fragment.width = measure(fragment, fragment.text);
    fragment.estimated = false;
}

// Splits the word at fragment `i` before byte `split` (when that lies inside it): the first part is measured,
// the rest keeps an estimate until it is placed.
void split_word(std::vector<Fragment>& fragments, std::size_t i, std::size_t split,
                const MeasureText& measure) {
    if (split == 0 || split >= fragments[i].text.size())
        return;
    Fragment rest = fragments[i];
    rest.text = fragments[i].text.substr(split);
    rest.continues = true;
    fragments[i].text = fragments[i].text.substr(0, split);
    measure_exactly(fragments[i], measure);
    rest.width = std::max(0.0f, rest.width - fragments[i].width);
    rest.estimated = true;
    fragments.insert(fragments.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
}

// Unicode's line breaking rules decide a break opportunity from the characters around it; this many bytes
// beyond a place are enough context for it.
constexpr std::size_t break_context = 64;

bool is_thai(char32_t character) {
    return character >= 0x0E00 && character <= 0x0E7F;
}

// Thai is written without spaces between words: it may break between words, which only a dictionary
// knows, and libunibreak has none. libthai's breaker loads its dictionary once (a few milliseconds, on the
// first Thai text laid out) and serves every later paragraph, one at a time.
class ThaiWordBreaker {
public:
    // Byte offsets in `run` (Thai characters only) where a word begins, after its first.
    std::vector<std::size_t> word_starts(std::string_view run) {
        std::vector<wchar_t> characters;
        std::vector<std::size_t> offsets;
        for (std::size_t offset = 0; offset < run.size();) {
            offsets.push_back(offset);
            characters.push_back(static_cast<wchar_t>(DecodeUtf8(run, offset)));
        }
        characters.push_back(0);
        std::vector<int> positions(characters.size());
        std::vector<std::size_t> starts;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!breaker_)
            return starts;
        const int found =
            th_brk_wc_find_breaks(breaker_.get(), characters.data(), positions.data(), positions.size());
        for (int k = 0; k < found; ++k) {
            const auto position = static_cast<std::size_t>(positions[static_cast<std::size_t>(k)]);
            if (position > 0 && position < offsets.size())
                starts.push_back(offsets[position]);
        }
        return starts;
    }

    static ThaiWordBreaker& instance() {
        static ThaiWordBreaker breaker;
        return breaker;
    }

private:
    struct Delete {
        void operator()(ThBrk* breaker) const { th_brk_delete(breaker); }
    };
    // Without its dictionary installed, Thai breaks at spaces only.
    std::unique_ptr<ThBrk, Delete> breaker_{th_brk_new(nullptr)};
    std::mutex mutex_;
};

// Adds a break opportunity at each word boundary inside each run of Thai characters in `text`, where
// Unicode's rules alone saw none; never before a mark, which belongs to the character before it.
void allow_thai_word_breaks(std::string_view text, std::vector<char>& breaks) {
    std::size_t run_start = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t character_start = offset;
        const bool thai = is_thai(DecodeUtf8(text, offset));
        if (thai && offset < text.size())
            continue;
        const std::size_t run_end = thai ? offset : character_start;
        if (run_end > run_start) {
            const std::string_view run = text.substr(run_start, run_end - run_start);
            for (const std::size_t start : ThaiWordBreaker::instance().word_starts(run)) {
                std::size_t probe = start;
                if (!is_mark(DecodeUtf8(run, probe)) && breaks[run_start + start - 1] == LINEBREAK_NOBREAK)
                    breaks[run_start + start - 1] = LINEBREAK_ALLOWBREAK;
            }
        }
        run_start = offset;
    }
}

// For the text up to byte `end` and a little beyond, whether a line may end after each byte (UAX #14).
std::vector<char> break_opportunities(std::string_view text, std::size_t end) {
    static std::once_flag initialised;
    std::call_once(initialised, init_linebreak);
    // The text is decoded here, as everywhere in the engine, with each malformed byte one U+FFFD, and handed
    // over as code points: the library's own UTF-8 reader trusts lead bytes, so a sequence cut short (at the
    // window's end or anywhere in bad markup) would make it read past where we asked it to stop.
    const std::size_t wanted = std::min(text.size(), end + break_context);
    std::vector<utf32_t> characters;
    std::vector<std::size_t> character_ends;
    std::size_t window = 0;
    while (window < wanted) {
        characters.push_back(DecodeUtf8(text, window));
        character_ends.push_back(window);
    }
    std::vector<char> character_breaks(characters.size());
    set_linebreaks_utf32(characters.data(), characters.size(), nullptr, character_breaks.data());
    std::vector<char> breaks(window, LINEBREAK_INSIDEACHAR);
    for (std::size_t k = 0; k < characters.size(); ++k)
        breaks[character_ends[k] - 1] = character_breaks[k];
    allow_thai_word_breaks(text.substr(0, window), breaks);
    return breaks;
}

// The latest place before byte `end` (or at it) where the text may break by Unicode's line breaking rules;
// 0 when there is none. Only the text up to `end` and a little beyond is examined.
std::size_t last_opportunity(std::string_view text, std::size_t end) {
    if (end == 0 || text.empty())
        return 0;
    const std::vector<char> breaks = break_opportunities(text, end);
    for (std::size_t k = std::min(end, text.size() - 1); k > 0; --k)
        if (breaks[k - 1] == LINEBREAK_ALLOWBREAK)
            return k;
    return 0;
}

// The first place after byte `from` where the text may break; 0 when there is none.
std::size_t first_opportunity_after(std::string_view text, std::size_t from) {
    for (std::size_t end = from + break_context;; end *= 2) {
        const std::vector<char> breaks = break_opportunities(text, std::min(end, text.size()));
        const std::size_t last = std::min(end, text.size() - 1);
        for (std::size_t k = from + 1; k <= last; ++k)
            if (breaks[k - 1] == LINEBREAK_ALLOWBREAK)
                return k;
        if (end >= text.size())
            return 0;
    }
}

} // namespace

void break_lines(std::vector<Fragment>& fragments, float width, const MeasureText& measure,
                 std::vector<Line>& lines) {
    lines.clear();
    std::size_t begin = 0;
    float x = 0;
    bool has_content = false;
    std::size_t content_end = 0;
    float content_width = 0;
    // The last place on this line where it may end, and the line's extent if it does.
    std::size_t break_at = none;
    std::size_t break_content_end = 0;
    float break_width = 0;

    const auto start_line = [&](std::size_t first) {
        begin = first;
        x = 0;
        has_content = false;
        content_end = first;
        content_width = 0;
        break_at = none;
    };
    const auto allow_break_here = [&](std::size_t next) {
        break_at = next;
        break_content_end = content_end;
        break_width = content_width;
    };

    for (std::size_t i = 0; i < fragments.size(); ++i) {
        switch (fragments[i].kind) {
        case Fragment::Kind::Break:
            lines.push_back({begin, has_content ? content_end : begin, content_width, true, i});
            start_line(i + 1);
            continue;
        case Fragment::Kind::Space:
            if (!has_content)
                continue;
            if (fragments[i].wrap)
                allow_break_here(i + 1);
            x += fragments[i].width;
            continue;
        case Fragment::Kind::Open:
            x += fragments[i].width;
            continue;
        case Fragment::Kind::Close:
            x += fragments[i].width;
            if (has_content) {
                content_end = i + 1;
                content_width = x;
            }
            continue;
        case Fragment::Kind::Word:
        case Fragment::Kind::Atomic:
            break;
        }

        const bool atomic = fragments[i].kind == Fragment::Kind::Atomic;
        const auto overflows = [&] { return x + fragments[i].width > width + slack; };
        // The rest of a word broken on an earlier line was only estimated; once it may fit it is measured, so
        // that whatever is placed has its true width.
        const auto measure_if_it_may_fit = [&] {
            if (fragments[i].estimated && !overflows())
                measure_exactly(fragments[i], measure);
        };
        const auto breaks_inside = [&] {
            return !atomic && fragments[i].wrap && fragments[i].may_break_inside;
        };
        if (has_content && atomic && break_at == none)
            allow_break_here(i);
        measure_if_it_may_fit();
        // Text without spaces (Chinese, Japanese) fills the rest of the line up to its last break
        // opportunity.
        if (has_content && breaks_inside() && overflows()) {
            const std::size_t fit =
                fitting_prefix(fragments[i], fragments[i].text, width - x, false, measure);
            split_word(fragments, i, last_opportunity(fragments[i].text, fit), measure);
        }
        if (has_content && overflows() && break_at != none) {
            lines.push_back({begin, break_content_end, break_width, false});
            const std::size_t next = break_at;
            start_line(next);
            for (std::size_t j = next; j < i; ++j)
                x += fragments[j].kind == Fragment::Kind::Space ? 0 : fragments[j].width;
            measure_if_it_may_fit();
        }
        if (!has_content && !atomic && overflows() && (breaks_inside() || fragments[i].break_word)) {
            const std::string_view text = fragments[i].text;
            const std::size_t fit =
                fitting_prefix(fragments[i], text, width - x, fragments[i].break_word, measure);
            std::size_t split = breaks_inside() ? last_opportunity(text, fit) : 0;
            // Where no opportunity fits, `break-word` breaks anywhere; without it the line overflows as
            // little as it can.
            if (split == 0)
                split = fragments[i].break_word ? fit : first_opportunity_after(text, fit);
            split_word(fragments, i, split, measure);
        }
        if (fragments[i].estimated)
            measure_exactly(fragments[i], measure);
        x += fragments[i].width;
        has_content = true;
        content_end = i + 1;
        content_width = x;
        // Around pictures and inline-blocks, and between the pieces of a broken word, a line may end.
        if (atomic || (i + 1 < fragments.size() && fragments[i + 1].continues))
            allow_break_here(i + 1);
    }
    if (has_content)
        lines.push_back({begin, content_end, content_width, false});
}

void for_each_unbreakable_part(std::string_view word, const std::function<void(std::string_view)>& visit) {
    if (word.empty())
        return;
    const std::vector<char> breaks = break_opportunities(word, word.size());
    std::size_t start = 0;
    for (std::size_t k = 1; k < word.size(); ++k)
        if (breaks[k - 1] == LINEBREAK_ALLOWBREAK) {
            visit(word.substr(start, k - start));
            start = k;
        }
    visit(word.substr(start));
}

void cut_with_ellipsis(std::vector<Fragment>& fragments, Line& line, float width, const MeasureText& measure,
                       const std::function<float(const Fragment* last_word)>& ellipsis_width) {
    if (line.width <= width + slack)
        return;
    std::size_t first_word = none;
    std::size_t last_word = none;
    for (std::size_t i = line.begin; i < line.end; ++i)
        if (fragments[i].kind == Fragment::Kind::Word) {
            last_word = i;
            if (first_word == none)
                first_word = i;
        }
    // A line without a word is left as it is, since the ellipsis takes its style from a word and
    // must follow one.
    if (first_word == none)
        return;
    const float ellipsis = ellipsis_width(&fragments[last_word]);

    float x = 0;
    bool has_content = false;
    std::size_t kept_word = none;
    float kept_width = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        Fragment& fragment = fragments[i];
        if (fragment.kind == Fragment::Kind::Space && !has_content)
            continue;
        // Room for the ellipsis is reserved at every piece. With width 100, an ellipsis of 10, a
        // word of 60, a space of 5 and a word of 40, the second word gets 25 and is cut to what
        // fits.
        if (x + fragment.width + ellipsis <= width + slack) {
            x += fragment.width;
            if (fragment.kind == Fragment::Kind::Word || fragment.kind == Fragment::Kind::Atomic)
                has_content = true;
            if (fragment.kind == Fragment::Kind::Word) {
                kept_word = i;
                kept_width = x;
            }
            continue;
        }
        if (fragment.kind == Fragment::Kind::Word) {
            const std::size_t prefix =
                fitting_prefix(fragment, fragment.text, width - ellipsis - x, false, measure);
            if (prefix > 0) {
                fragment.text = fragment.text.substr(0, prefix);
                fragment.width = measure(fragment, fragment.text);
                kept_word = i;
                kept_width = x + fragment.width;
            }
        }
        break;
    }
    // The word is emptied but stays in the line, so ellipsis_after still names a valid fragment
    // that carries the node and style.
    if (kept_word == none) {
        // Nothing fits beside the ellipsis: the line shows the ellipsis alone.
        kept_word = first_word;
        fragments[kept_word].text = fragments[kept_word].text.substr(0, 0);
        fragments[kept_word].width = 0;
        kept_width = 0;
        line.begin = kept_word;
    }
    // Everything after the kept word is dropped, including spaces that did fit, so the ellipsis
    // sits directly against the text.
    line.end = kept_word + 1;
    line.ellipsis = true;
    line.ellipsis_after = kept_word;
    line.ellipsis_width = ellipsis;
    line.width = kept_width + ellipsis;
}

} // namespace Rml::layout
