// Greedy line breaking and ellipsis cutting over measured inline fragments; pairs with LineBreaker.h.
#include "rml/core/LineBreaker.h"

#include "rml/core/Utf8.h"

#include <algorithm>
#include <limits>

namespace Rml::layout {
namespace {

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
// Widths are sums of floats; a line that fits exactly must not break for the last bit of rounding.
constexpr float slack = 0.001f;

// The longest prefix of `text` (whole code points) no wider than `room`; with `at_least_one`, never empty.
// Prefixes of 1, 2, 4 ... code points are measured until one is too wide, then the last step is halved
// until it is exact, so the bytes measured grow with the part that fits, never with the rest of the text.
std::size_t fitting_prefix(const Fragment& fragment, std::string_view text, float room, bool at_least_one,
                           const MeasureText& measure) {
    const auto advance = [&text](std::size_t offset, std::size_t characters) {
        while (characters-- > 0 && offset < text.size())
            DecodeUtf8(text, offset);
        return offset;
    };
    const auto fits = [&](std::size_t end) { return measure(fragment, text.substr(0, end)) <= room + slack; };
    std::size_t fitting = 0; // a prefix known to fit
    std::size_t step = 1;
    std::size_t too_wide = text.size() + 1; // a prefix known not to fit, or past the end
    while (fitting < text.size()) {
        const std::size_t end = advance(fitting, step);
        if (!fits(end)) {
            too_wide = end;
            break;
        }
        fitting = end;
        step *= 2;
    }
    // Between `fitting` and `too_wide` lie fewer than `step` code points.
    while (too_wide <= text.size() && step > 1) {
        step /= 2;
        const std::size_t end = advance(fitting, step);
        if (end >= too_wide)
            continue;
        if (fits(end))
            fitting = end;
        else
            too_wide = end;
    }
    if (fitting == 0 && at_least_one && !text.empty())
        return advance(0, 1);
    return fitting;
}

void measure_exactly(Fragment& fragment, const MeasureText& measure) {
    fragment.width = measure(fragment, fragment.text);
    fragment.estimated = false;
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
        if (has_content && atomic && break_at == none)
            allow_break_here(i);
        if (has_content && x + fragments[i].width > width + slack && break_at != none) {
            lines.push_back({begin, break_content_end, break_width, false});
            const std::size_t next = break_at;
            start_line(next);
            for (std::size_t j = next; j < i; ++j)
                x += fragments[j].kind == Fragment::Kind::Space ? 0 : fragments[j].width;
        }
        if (!has_content && !atomic && fragments[i].break_word) {
            // The rest of a word broken on an earlier line was only estimated; once it may fit it is
            // measured, so that whatever is placed has its true width.
            if (fragments[i].estimated && x + fragments[i].width <= width + slack)
                measure_exactly(fragments[i], measure);
            if (x + fragments[i].width > width + slack) {
                const std::size_t split =
                    fitting_prefix(fragments[i], fragments[i].text, width - x, true, measure);
                if (split < fragments[i].text.size()) {
                    Fragment rest = fragments[i];
                    rest.text = fragments[i].text.substr(split);
                    fragments[i].text = fragments[i].text.substr(0, split);
                    measure_exactly(fragments[i], measure);
                    rest.width = std::max(0.0f, rest.width - fragments[i].width);
                    rest.estimated = true;
                    fragments.insert(fragments.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
                }
            }
        }
        if (fragments[i].estimated)
            measure_exactly(fragments[i], measure);
        x += fragments[i].width;
        has_content = true;
        content_end = i + 1;
        content_width = x;
        // Around pictures and inline-blocks, and between the pieces of a broken word, a line may end.
        if (atomic || (i + 1 < fragments.size() && fragments[i + 1].kind == Fragment::Kind::Word &&
                       fragments[i + 1].node == fragments[i].node && fragments[i].break_word))
            allow_break_here(i + 1);
    }
    if (has_content)
        lines.push_back({begin, content_end, content_width, false});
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
    if (kept_word == none) {
        // Nothing fits beside the ellipsis: the line shows the ellipsis alone.
        kept_word = first_word;
        fragments[kept_word].text = fragments[kept_word].text.substr(0, 0);
        fragments[kept_word].width = 0;
        kept_width = 0;
        line.begin = kept_word;
    }
    line.end = kept_word + 1;
    line.ellipsis = true;
    line.ellipsis_after = kept_word;
    line.ellipsis_width = ellipsis;
    line.width = kept_width + ellipsis;
}

} // namespace Rml::layout
