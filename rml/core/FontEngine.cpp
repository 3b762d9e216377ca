// HarfBuzz and FreeType behind the font engine of FontEngine.h: one FreeType memory face per loaded file and
// size for hinting and rasterising, one HarfBuzz font over the same bytes for shaping with the design's own
// advances scaled to the exact size; shaped pieces of text are kept per face, so layout never shapes a text
// twice.
#include "rml/core/FontEngine.h"

#include "rml/core/Bidi.h"
#include "rml/core/CharacterClasses.h"
#include "rml/core/FileInterface.h"
#include "rml/core/SystemFonts.h"
#include "rml/core/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace Rml {
namespace {

// The auto-hinter in its light mode fits outlines to the pixel grid vertically only (baseline, x-height,
// horizontal bars), so stems stay crisp across lines while a glyph's shape and width along the line stay as
// designed, and a glyph can be drawn at any fraction of a pixel across. Both faces are hinted alike.
constexpr FT_Int32 hinting = FT_LOAD_TARGET_LIGHT | FT_LOAD_FORCE_AUTOHINT;

// Where a family has no face of the weight or style asked for, browsers make one from the face they have:
// its outlines widened by FreeType's emboldening, by a 24th of the em on each axis, and leaned right by a
// quarter of their height above the baseline (14 degrees). Neither changes an advance: Chromium sets
// synthetic bold in the regular face's widths, so its lines hold and break as the browser's do.
constexpr unsigned synthetic_bold = 1;
constexpr unsigned synthetic_italic = 2;
constexpr FT_Fixed oblique_slant = 0x4000; // 1/4 in 16.16
constexpr FT_F26Dot6 emboldening_divisor = 24;

constexpr hb_feature_t without_ligatures[] = {
    {HB_TAG('l', 'i', 'g', 'a'), 0, 0, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
    {HB_TAG('d', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
    {HB_TAG('h', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'a', 'l', 't'), 0, 0, HB_FEATURE_GLOBAL_END},
};

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// A piece ends before and after every space and every ellipsis.
template <typename Visit> void for_each_piece(std::string_view text, Visit visit) {
    std::size_t start = 0;
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        const char c = text[offset];
        std::size_t length = 0;
        if (c == ' ')
            length = 1;
        else if (c == ellipsis[0] && text.compare(offset, ellipsis.size(), ellipsis) == 0)
            length = ellipsis.size();
        else
            continue;
        if (offset > start)
            visit(text.substr(start, offset - start), start);
        visit(text.substr(offset, length), offset);
        start = offset + length;
        offset = start - 1;
    }
    if (text.size() > start)
        visit(text.substr(start), start);
}

// Shaped positions are kept in 26.6 fixed point, as HarfBuzz gives them, and summed exactly.
float pixels(hb_position_t value) {
    return static_cast<float>(value) / 64;
}

// The letter spacing that `characters` characters add.
float spacing_pixels(float letter_spacing, std::uint32_t characters) {
    return letter_spacing * static_cast<float>(characters);
}

struct LoadedFile {
    String family;
    int weight = 400;
    bool italic = false;
    bool fallback = false;
    // A face loaded through the file interface is read from `bytes` for as long as any face of it lives; a
    // system face from its file, `path`, face `index`.
    String bytes;
    String path;
    int index = 0;
    hb_face_t* shaping = nullptr;

    LoadedFile() = default;
    LoadedFile(const LoadedFile&) = delete;
    LoadedFile& operator=(const LoadedFile&) = delete;
    ~LoadedFile() {
        if (shaping)
            hb_face_destroy(shaping);
    }
};

// Positions in 26.6 fixed point.
struct PieceGlyph {
    GlyphId glyph;
    hb_position_t x = 0;                      // the pen, from the start of the piece, before letter spacing
    hb_position_t advance = 0;                // kerning included
    hb_position_t offset_x = 0, offset_y = 0; // of the glyph from the pen (marks), y upwards
    std::uint32_t byte_offset = 0;
    std::uint32_t characters_before = 0; // for the letter spacing that comes before this glyph
    bool right_to_left = false;          // shaped in a right-to-left run (its glyphs in visual order)
};

// One piece of text shaped at one face and size.
struct Piece {
    hb_position_t advance = 0;
    std::uint32_t characters = 0;
    std::vector<PieceGlyph> glyphs;
};

struct PieceHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
using PieceCache = std::unordered_map<String, Piece, PieceHash, std::equal_to<>>;

// How a piece is shaped: with the default features or without ligatures (for letter-spaced text), and in
// which direction.
struct Shaping {
    bool ligatures = true;
    bool right_to_left = false;
    std::size_t index() const { return (ligatures ? 0u : 1u) | (right_to_left ? 2u : 0u); }
};

// The words of one text, each as its advance and character count, so that any letter spacing applies; a word
// of several pieces (one holding an ellipsis) is measured again whenever it is spaced.
struct MeasuredWord {
    hb_position_t advance = 0;
    hb_position_t kerning_before = 0; // of one space joining it to the word before (see space_kerning)
    std::uint32_t characters = 0;
    std::uint32_t start = 0, length = 0;
    bool one_piece = true;
};
using WordCache = std::unordered_map<String, std::vector<MeasuredWord>, PieceHash, std::equal_to<>>;

bool is_bold(int weight) {
    return weight >= 600;
}

bool is_word_break(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
// Beyond this many pieces a face starts its cache afresh, so that ever-changing text cannot grow it.
constexpr std::size_t piece_cache_limit = 16384;

struct SizedFace {
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    FontMetrics metrics;
    std::size_t file_index = 0;
    FT_F26Dot6 size = 0; // the em size in 26.6 pixels
    // The style asked for (400 or 700), which the file's own style and `synthesis` make together;
    // characters the face lacks are looked for in this style.
    int weight = 400;
    bool italic = false;
    unsigned synthesis = 0; // synthetic_bold, synthetic_italic
    // Characters beyond ASCII, each with the face of the same size that draws it: this one, a fallback face
    // or a system face; this one again when no face has it (it then draws its missing-glyph box).
    std::unordered_map<char32_t, SizedFace*> substitutes;
    std::array<PieceCache, 4> pieces; // by Shaping::index()
    WordCache words, words_unligatured;

    SizedFace() = default;
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;
    ~SizedFace() {
        if (font)
            hb_font_destroy(font);
        if (face)
            FT_Done_Face(face);
    }
};

String lower_ascii(std::string_view text) {
    String lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered;
}

SizedFace& sized(FontFaceHandle handle) {
    return *reinterpret_cast<SizedFace*>(handle);
}

} // namespace

struct FontEngine::Data {
    FT_Library library = nullptr;
    hb_buffer_t* buffer = nullptr;
    std::vector<std::unique_ptr<LoadedFile>> files;
    // Keyed by the index into `files`, the pixel size in 26.6 fixed point and the style asked for (bold 2,
    // italic 1).
    std::map<std::tuple<std::size_t, FT_F26Dot6, unsigned>, std::unique_ptr<SizedFace>> faces;
    std::map<std::tuple<String, int, bool, FT_F26Dot6>, FontFaceHandle> chosen;
    SystemFonts system;
    // What the system was asked, by family, weight and style, and by character, bold and italic: the index
    // into `files` of the face it gave, or none.
    static constexpr std::size_t no_file = std::numeric_limits<std::size_t>::max();
    std::map<std::tuple<String, int, bool>, std::size_t> styled_answers;
    std::unordered_map<std::uint64_t, std::size_t> character_answers;
    std::map<std::pair<String, int>, std::size_t> system_files; // by path and face index
    // System faces the system gave for characters in a style they do not have (one CJK face for every
    // weight), by file index and style, so that they serve that style's other characters without asking.
    std::set<std::pair<std::size_t, unsigned>> serving_styles;
    // Scratch for shaping one piece: its characters and where each begins, the face that draws each and its
    // script.
    std::vector<std::pair<char32_t, std::uint32_t>> characters;
    std::vector<SizedFace*> character_faces;
    std::vector<hb_script_t> character_scripts;
    std::vector<std::pair<std::size_t, std::size_t>> stretches; // [begin, end) into `characters`

    Data() { buffer = hb_buffer_create(); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data() {
        faces.clear();
        files.clear();
        hb_buffer_destroy(buffer);
        if (library)
            FT_Done_FreeType(library);
    }

    // The loaded face of `family` nearest the style (italic first, then weight); failing the family, the
    // first fallback face, else the first face. Faces found for characters never serve a family.
    std::size_t choose_file(std::string_view family, int weight, bool italic) const {
        const String wanted = lower_ascii(family);
        std::size_t best = files.size();
        int best_distance = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (lower_ascii(files[i]->family) != wanted)
                continue;
            const int distance =
                std::abs(files[i]->weight - weight) + (files[i]->italic != italic ? 1000 : 0);
            if (best == files.size() || distance < best_distance)
                best = i, best_distance = distance;
        }
        if (best != files.size())
            return best;
        for (std::size_t i = 0; i < files.size(); ++i)
            if (files[i]->fallback)
                return i;
        return 0;
    }

    static bool has_style(const LoadedFile& file, int weight, bool italic) {
        return file.italic == italic && is_bold(file.weight) == is_bold(weight);
    }

    // The file of a system face, loaded on first use; none when FreeType or HarfBuzz cannot read it.
    std::size_t system_file(const SystemFace& found) {
        const auto key = std::make_pair(found.path, found.index);
        if (const auto known = system_files.find(key); known != system_files.end())
            return known->second;
        std::size_t index = no_file;
        FT_Face face = nullptr;
        if (FT_New_Face(library, found.path.c_str(), found.index, &face) == 0) {
            if (FT_IS_SCALABLE(face)) {
                auto file = std::make_unique<LoadedFile>();
                file->family = face->family_name ? face->family_name : "";
                file->weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
                file->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
                file->path = found.path;
                file->index = found.index;
                hb_blob_t* blob = hb_blob_create_from_file_or_fail(found.path.c_str());
                if (blob) {
                    file->shaping = hb_face_create(blob, static_cast<unsigned>(found.index));
                    hb_blob_destroy(blob);
                    index = files.size();
                    files.push_back(std::move(file));
                }
            }
            FT_Done_Face(face);
        }
        system_files.emplace(key, index);
        return index;
    }

    // The system's face of a family in a style, asked once; none when it has none.
    std::size_t system_styled_file(std::string_view family, int weight, bool italic) {
        auto [answer, asked] = styled_answers.try_emplace({String(family), weight, italic}, no_file);
        if (asked)
            if (const auto found = system.styled_face(family, weight, italic))
                answer->second = system_file(*found);
        return answer->second;
    }

    // The face for a family and style: the loaded one, unless it lacks the style and the system has a face
    // with it (a real bold or italic is never stood in for by the regular face when one exists). A family
    // no face serves is set in its stand-in's family, whose own face of the style serves, loaded or the
    // system's. What the face returned lacks of the style is synthesised.
    std::size_t styled_file(std::string_view family, int weight, bool italic) {
        std::size_t loaded = choose_file(family, weight, italic);
        const bool own_family = lower_ascii(files[loaded]->family) == lower_ascii(family);
        if (has_style(*files[loaded], weight, italic) && own_family)
            return loaded;
        if (!has_style(*files[loaded], weight, italic) || weight != 400 || italic) {
            if (const std::size_t found = system_styled_file(family, weight, italic); found != no_file)
                return found;
            if (!own_family) {
                const String stand_in = files[loaded]->family;
                loaded = choose_file(stand_in, weight, italic);
                if (!has_style(*files[loaded], weight, italic))
                    if (const std::size_t found = system_styled_file(stand_in, weight, italic);
                        found != no_file)
                        return found;
            }
        }
        return loaded;
    }

    // The face of the system that draws `character` in a style; none when no font has it.
    std::size_t system_file_for(char32_t character, int weight, bool italic) {
        // Faces the system gave before are tried first: a script's characters mostly come from one face.
        const unsigned style = (is_bold(weight) ? 2u : 0u) | (italic ? 1u : 0u);
        for (const auto& [key, index] : system_files)
            if (index != no_file &&
                (has_style(*files[index], weight, italic) || serving_styles.count({index, style})) &&
                FT_Get_Char_Index(sized_probe(index), character) != 0)
                return index;
        auto [answer, asked] =
            character_answers.try_emplace(static_cast<std::uint64_t>(character) << 2 | style, no_file);
        if (asked)
            if (const auto found = system.face_for(character, weight, italic)) {
                answer->second = system_file(*found);
                if (answer->second != no_file)
                    serving_styles.emplace(answer->second, style);
            }
        return answer->second;
    }

    // An FT_Face of the file at some size, for asking which characters it has.
    FT_Face sized_probe(std::size_t file_index) {
        for (const auto& [key, face] : faces)
            if (std::get<0>(key) == file_index)
                return face->face;
        SizedFace* face =
            open_size(file_index, 16 * 64, files[file_index]->weight, files[file_index]->italic);
        return face ? face->face : nullptr;
    }

    // The face of a file at a size in the style asked for (bold or not, italic or not), what the file lacks
    // of it synthesised.
    SizedFace* open_size(std::size_t file_index, FT_F26Dot6 size, int weight, bool italic) {
        const unsigned style = (is_bold(weight) ? 2u : 0u) | (italic ? 1u : 0u);
        auto& slot = faces[{file_index, size, style}];
        if (slot)
            return slot.get();
        LoadedFile& file = *files[file_index];
        const unsigned synthesis = (is_bold(weight) && !is_bold(file.weight) ? synthetic_bold : 0u) |
                                   (italic && !file.italic ? synthetic_italic : 0u);
        auto face = std::make_unique<SizedFace>();
        const FT_Error opened =
            file.path.empty()
                ? FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.bytes.data()),
                                     static_cast<FT_Long>(file.bytes.size()), 0, &face->face)
                : FT_New_Face(library, file.path.c_str(), file.index, &face->face);
        if (opened != 0 || FT_Set_Char_Size(face->face, 0, size, 72, 72) != 0) {
            faces.erase({file_index, size, style});
            return nullptr;
        }
        // Measured from the design units without hinting, so that text at twice the size is exactly twice as
        // high, whatever the pixel grid does to the drawn glyphs.
        FT_Face ft = face->face;
        const float scale = pixels(static_cast<hb_position_t>(size)) / static_cast<float>(ft->units_per_EM);
        FontMetrics& metrics = face->metrics;
        metrics.size = pixels(static_cast<hb_position_t>(size));
        metrics.ascent = static_cast<float>(ft->ascender) * scale;
        metrics.descent = static_cast<float>(-ft->descender) * scale;
        metrics.line_height = static_cast<float>(ft->height) * scale;
        metrics.line_gap = std::max(0.0f, metrics.line_height - metrics.ascent - metrics.descent);
        const FT_UInt x_index = FT_Get_Char_Index(ft, 'x');
        if (x_index != 0 && FT_Load_Glyph(ft, x_index, FT_LOAD_NO_SCALE) == 0)
            metrics.x_height = static_cast<float>(ft->glyph->metrics.height) * scale;
        else
            metrics.x_height = metrics.ascent * 0.5f;
        // HarfBuzz positions in 26.6 pixels with its own functions: the design's advances and kerning at the
        // exact size, never rounded to the pixel grid, which is how a browser sets text.
        face->font = hb_font_create(file.shaping);
        hb_font_set_scale(face->font, static_cast<int>(size), static_cast<int>(size));
        // The shaper places marks on a leaning letter where the lean takes its top.
        if (synthesis & synthetic_italic)
            hb_font_set_synthetic_slant(face->font, static_cast<float>(oblique_slant) / 65536);
        face->file_index = file_index;
        face->size = size;
        face->weight = is_bold(weight) ? 700 : 400;
        face->italic = italic;
        face->synthesis = synthesis;
        slot = std::move(face);
        return slot.get();
    }

    // The face that draws `character` at the size of `face`: the face itself when it has the character, else
    // the first fallback face that has it, else the system's face for it in the same style; the face itself
    // again when none has it.
    SizedFace& glyph_face(SizedFace& face, char32_t character) {
        if (character < 128)
            return face;
        if (const auto found = face.substitutes.find(character); found != face.substitutes.end())
            return *found->second;
        SizedFace* chosen = &face;
        if (FT_Get_Char_Index(face.face, character) == 0 && !draws_nothing(character)) {
            chosen = nullptr;
            for (std::size_t i = 0; i < files.size() && !chosen; ++i) {
                if (!files[i]->fallback || i == face.file_index)
                    continue;
                SizedFace* other = open_size(i, face.size, face.weight, face.italic);
                if (other && FT_Get_Char_Index(other->face, character) != 0)
                    chosen = other;
            }
            if (!chosen) {
                const std::size_t system_index = system_file_for(character, face.weight, face.italic);
                if (system_index != no_file)
                    chosen = open_size(system_index, face.size, face.weight, face.italic);
            }
            if (!chosen)
                chosen = &face;
        }
        face.substitutes.emplace(character, chosen);
        return *chosen;
    }

    const Piece& piece(SizedFace& face, std::string_view text, Shaping shaping) {
        PieceCache& cache = face.pieces[shaping.index()];
        if (const auto found = cache.find(text); found != cache.end())
            return found->second;
        if (cache.size() >= piece_cache_limit)
            cache.clear();
        Piece& shaped = cache.emplace(String(text), Piece{}).first->second;
        shape(face, text, shaping, shaped);
        return shaped;
    }

    // Shapes each stretch of characters that one face draws in one script on its own, so that kerning never
    // pairs glyphs of two faces and each script is shaped by its own rules. A mark stays with the face of
    // the character it sits on when that face has it; characters of no script of their own (spaces, digits,
    // punctuation, marks) belong to the script before them. Right to left, every stretch is shaped right to
    // left and the stretches follow each other from the right; left to right, only a stretch holding a
    // right-to-left letter is (see TextDirection).
    void shape(SizedFace& primary, std::string_view text, Shaping shaping, Piece& out) {
        characters.clear();
        for (std::size_t offset = 0; offset < text.size();) {
            const auto start = static_cast<std::uint32_t>(offset);
            characters.emplace_back(DecodeUtf8(text, offset), start);
        }
        out.characters = static_cast<std::uint32_t>(characters.size());
        hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
        character_faces.clear();
        character_scripts.clear();
        hb_script_t script = HB_SCRIPT_COMMON;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const char32_t character = characters[i].first;
            SizedFace* face = &glyph_face(primary, character);
            if (i > 0 && face != character_faces.back() && is_mark(character) &&
                FT_Get_Char_Index(character_faces.back()->face, character) != 0)
                face = character_faces.back();
            character_faces.push_back(face);
            const hb_script_t own = hb_unicode_script(unicode, character);
            if (own != HB_SCRIPT_COMMON && own != HB_SCRIPT_INHERITED && own != HB_SCRIPT_UNKNOWN) {
                if (script == HB_SCRIPT_COMMON)
                    std::fill(character_scripts.begin(), character_scripts.end(), own);
                script = own;
            }
            character_scripts.push_back(script);
        }
        stretches.clear();
        for (std::size_t begin = 0; begin < characters.size();) {
            std::size_t end = begin + 1;
            while (end < characters.size() && character_faces[end] == character_faces[begin] &&
                   character_scripts[end] == character_scripts[begin])
                ++end;
            stretches.emplace_back(begin, end);
            begin = end;
        }
        if (shaping.right_to_left)
            std::reverse(stretches.begin(), stretches.end());
        for (const auto& [begin, end] : stretches) {
            SizedFace& face = *character_faces[begin];
            hb_buffer_clear_contents(buffer);
            hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
            bool right_to_left = shaping.right_to_left;
            for (std::size_t i = begin; i < end; ++i) {
                hb_buffer_add(buffer, characters[i].first, characters[i].second);
                right_to_left = right_to_left || layout::is_right_to_left_letter(characters[i].first);
            }
            hb_buffer_set_script(buffer, character_scripts[begin]);
            hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(face.font, buffer, shaping.ligatures ? nullptr : without_ligatures,
                     shaping.ligatures ? 0 : static_cast<unsigned>(std::size(without_ligatures)));
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned i = 0; i < count; ++i) {
                PieceGlyph glyph;
                glyph.glyph = {reinterpret_cast<FontFaceHandle>(&face), infos[i].codepoint};
                glyph.x = out.advance;
                glyph.advance = positions[i].x_advance;
                glyph.offset_x = positions[i].x_offset;
                glyph.offset_y = positions[i].y_offset;
                glyph.byte_offset = infos[i].cluster;
                const auto first = std::lower_bound(characters.begin(), characters.end(), infos[i].cluster,
                                                    [](const std::pair<char32_t, std::uint32_t>& c,
                                                       std::uint32_t cluster) { return c.second < cluster; });
                glyph.characters_before = static_cast<std::uint32_t>(first - characters.begin());
                glyph.right_to_left = right_to_left;
                out.advance += glyph.advance;
                out.glyphs.push_back(glyph);
            }
        }
    }

    // The kerning a face sets between the last character of `before`, a space and the first character of
    // `after` (two pairs: a space before "A", "T" or "Y" sits closer in most Latin faces), in 26.6; 0 where
    // either side is empty or white space. A line shaped in pieces is then as wide as shaped whole.
    hb_position_t space_kerning(SizedFace& face, std::string_view before, std::string_view after,
                                Shaping shaping) {
        if (before.empty() || after.empty() || is_word_break(before.back()) || is_word_break(after.front()))
            return 0;
        std::size_t last = before.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(before[last]) & 0xC0) == 0x80)
            --last;
        std::size_t first_end = 0;
        DecodeUtf8(after, first_end);
        const std::string_view left = before.substr(last), right = after.substr(0, first_end);
        String joined;
        joined.reserve(left.size() + 1 + right.size());
        joined.append(left).append(" ").append(right);
        return piece(face, joined, shaping).advance - piece(face, left, shaping).advance -
               piece(face, " ", shaping).advance - piece(face, right, shaping).advance;
    }

    // Calls `visit(part, start, kerning)` for each piece of the text as for_each_piece does, with the space
    // kerning (see space_kerning) that a space piece adds to its advance. Right-to-left text comes in visual
    // order, its words from the left, so that the word right of a space is the one read before it.
    template <typename Visit>
    void for_each_kerned_piece(SizedFace& face, std::string_view text, Shaping shaping, Visit visit) {
        for_each_piece(text, [&](std::string_view part, std::size_t start) {
            hb_position_t kerning = 0;
            if (part == " ") {
                std::string_view before = text.substr(0, start), after = text.substr(start + 1);
                if (shaping.right_to_left) {
                    before = before.substr(before.rfind(' ') + 1);
                    after = after.substr(0, after.find(' '));
                    std::swap(before, after);
                }
                kerning = space_kerning(face, before, after, shaping);
            }
            visit(part, start, kerning);
        });
    }

    const std::vector<MeasuredWord>& words(SizedFace& face, std::string_view text, bool ligatures) {
        WordCache& cache = ligatures ? face.words : face.words_unligatured;
        if (const auto found = cache.find(text); found != cache.end())
            return found->second;
        if (cache.size() >= piece_cache_limit)
            cache.clear();
        std::vector<MeasuredWord> measured;
        for (std::size_t offset = 0; offset < text.size();) {
            if (is_word_break(text[offset])) {
                ++offset;
                continue;
            }
            const std::size_t start = offset;
            while (offset < text.size() && !is_word_break(text[offset]))
                ++offset;
            MeasuredWord word;
            word.start = static_cast<std::uint32_t>(start);
            word.length = static_cast<std::uint32_t>(offset - start);
            int pieces = 0;
            for_each_piece(text.substr(start, offset - start), [&](std::string_view part, std::size_t) {
                const Piece& shaped = piece(face, part, {ligatures, false});
                word.advance += shaped.advance;
                word.characters += shaped.characters;
                ++pieces;
            });
            word.one_piece = pieces == 1;
            if (!measured.empty())
                word.kerning_before =
                    space_kerning(face, text.substr(measured.back().start, measured.back().length),
                                  text.substr(start, offset - start), {ligatures, false});
            measured.push_back(word);
        }
        return cache.emplace(String(text), std::move(measured)).first->second;
    }

    float width(SizedFace& face, std::string_view text, float letter_spacing, bool right_to_left) {
        const Shaping shaping{letter_spacing == 0, right_to_left};
        hb_position_t advance = 0;
        std::uint32_t characters = 0;
        for_each_kerned_piece(face, text, shaping,
                              [&](std::string_view part, std::size_t, hb_position_t kerning) {
                                  const Piece& shaped = piece(face, part, shaping);
                                  advance += shaped.advance + kerning;
                                  characters += shaped.characters;
                              });
        return std::max(0.0f, pixels(advance) + spacing_pixels(letter_spacing, characters));
    }

    // Every caret position of the text, in byte order, then the end. A caret stands before each cluster
    // that shaping made (a letter with its marks, a syllable) and, inside a ligature of several letters,
    // before each of them, the ligature's width shared out evenly; in a right-to-left run a cluster's first
    // caret is at its right edge.
    void carets(SizedFace& face, std::string_view text, float letter_spacing,
                std::vector<std::pair<std::size_t, float>>& out) {
        hb_position_t x = 0;
        std::uint32_t characters = 0; // before the piece, for the letter spacing
        float end = 0;                // where the caret after the last character stands
        for_each_kerned_piece(
            face, text, Shaping{letter_spacing == 0},
            [&](std::string_view part, std::size_t start, hb_position_t kerning) {
                const Piece& shaped = piece(face, part, Shaping{letter_spacing == 0});
                struct Cluster {
                    std::uint32_t start = 0;
                    hb_position_t left = 0, right = 0;
                    bool right_to_left = false;
                };
                std::vector<Cluster> clusters;
                for (const PieceGlyph& glyph : shaped.glyphs) {
                    auto found = std::find_if(clusters.begin(), clusters.end(),
                                              [&](const Cluster& c) { return c.start == glyph.byte_offset; });
                    if (found == clusters.end()) {
                        clusters.push_back(
                            {glyph.byte_offset, glyph.x, glyph.x + glyph.advance, glyph.right_to_left});
                    } else {
                        found->left = std::min(found->left, glyph.x);
                        found->right = std::max(found->right, glyph.x + glyph.advance);
                    }
                }
                std::sort(clusters.begin(), clusters.end(),
                          [](const Cluster& a, const Cluster& b) { return a.start < b.start; });
                std::uint32_t index = 0; // characters before, for the letter spacing
                for (std::size_t c = 0; c < clusters.size(); ++c) {
                    const std::size_t end = c + 1 < clusters.size() ? clusters[c + 1].start : part.size();
                    std::vector<std::pair<std::size_t, std::uint32_t>> stops; // byte, characters before
                    for (std::size_t offset = clusters[c].start; offset < end; ++index) {
                        const std::size_t character = offset;
                        const char32_t code = DecodeUtf8(part, offset);
                        if (character == clusters[c].start || (!is_mark(code) && !draws_nothing(code)))
                            stops.emplace_back(character, index);
                    }
                    const float width = pixels(clusters[c].right - clusters[c].left);
                    for (std::size_t k = 0; k < stops.size(); ++k) {
                        const float share = width * static_cast<float>(k) / static_cast<float>(stops.size());
                        const float caret = clusters[c].right_to_left ? pixels(clusters[c].right) - share
                                                                      : pixels(clusters[c].left) + share;
                        out.emplace_back(start + stops[k].first,
                                         pixels(x) + caret +
                                             spacing_pixels(letter_spacing, characters + stops[k].second));
                    }
                }
                // After right-to-left text the caret stands at its left end.
                const bool ends_right_to_left = !clusters.empty() && clusters.back().right_to_left;
                const float before = pixels(x) + spacing_pixels(letter_spacing, characters);
                x += shaped.advance + kerning;
                characters += shaped.characters;
                end = ends_right_to_left ? before : pixels(x) + spacing_pixels(letter_spacing, characters);
            });
        out.emplace_back(text.size(), end);
    }
};

FontEngine::FontEngine() : data(std::make_unique<Data>()) {}
FontEngine::~FontEngine() = default;

bool FontEngine::LoadFontFace(FileInterface& files, const String& path, bool fallback_face, int weight) {
    if (!data->library && FT_Init_FreeType(&data->library) != 0) {
        data->library = nullptr;
        return false;
    }
    auto file = std::make_unique<LoadedFile>();
    if (!files.LoadFile(path, file->bytes) || file->bytes.empty())
        return false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(data->library, reinterpret_cast<const FT_Byte*>(file->bytes.data()),
                           static_cast<FT_Long>(file->bytes.size()), 0, &face) != 0)
        return false;
    const bool scalable = FT_IS_SCALABLE(face);
    file->family = face->family_name ? face->family_name : "";
    file->weight = weight > 0 ? weight : (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    file->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    FT_Done_Face(face);
    if (!scalable)
        return false;
    hb_blob_t* blob = hb_blob_create(file->bytes.data(), static_cast<unsigned>(file->bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    file->shaping = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    file->fallback = fallback_face;
    data->files.push_back(std::move(file));
    // Characters a face lacked may now have a fallback, which changes how its texts are shaped.
    for (auto& [key, face] : data->faces) {
        face->substitutes.clear();
        for (PieceCache& pieces : face->pieces)
            pieces.clear();
        face->words.clear();
        face->words_unligatured.clear();
    }
    // A new face can change which face a family and weight resolve to.
    data->chosen.clear();
    return true;
}

FontFaceHandle FontEngine::GetFontFaceHandle(std::string_view family, int weight, float size, bool italic) {
    if (data->files.empty())
        return 0;
    const FT_F26Dot6 fixed = std::max<FT_F26Dot6>(64, std::lround(size * 64));
    auto key = std::make_tuple(String(family), weight, italic, fixed);
    if (const auto found = data->chosen.find(key); found != data->chosen.end())
        return found->second;
    SizedFace* face = data->open_size(data->styled_file(family, weight, italic), fixed, weight, italic);
    const FontFaceHandle handle = reinterpret_cast<FontFaceHandle>(face);
    data->chosen.emplace(std::move(key), handle);
    return handle;
}

const FontMetrics& FontEngine::GetMetrics(FontFaceHandle handle) const {
    static const FontMetrics none;
    return handle ? sized(handle).metrics : none;
}

float FontEngine::GetStringWidth(FontFaceHandle handle, std::string_view text, float letter_spacing,
                                 TextDirection direction) {
    return handle ? data->width(sized(handle), text, letter_spacing, direction == TextDirection::RightToLeft)
                  : 0;
}

void FontEngine::GetWordWidths(FontFaceHandle handle, std::string_view text, float letter_spacing,
                               std::vector<WordWidth>& words) {
    words.clear();
    if (!handle) {
        for (std::size_t offset = 0; offset < text.size();) {
            while (offset < text.size() && is_word_break(text[offset]))
                ++offset;
            const std::size_t start = offset;
            while (offset < text.size() && !is_word_break(text[offset]))
                ++offset;
            if (offset > start)
                words.push_back(
                    {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(offset - start), 0});
        }
        return;
    }
    SizedFace& face = sized(handle);
    const bool ligatures = letter_spacing == 0;
    for (const MeasuredWord& word : data->words(face, text, ligatures)) {
        float width = 0;
        if (ligatures)
            width = std::max(0.0f, pixels(word.advance));
        else if (word.one_piece)
            width = std::max(0.0f, pixels(word.advance) + spacing_pixels(letter_spacing, word.characters));
        else
            width = data->width(face, text.substr(word.start, word.length), letter_spacing, false);
        words.push_back({word.start, word.length, width, pixels(word.kerning_before)});
    }
}

float FontEngine::ShapeText(FontFaceHandle handle, std::string_view text, float letter_spacing,
                            std::vector<ShapedGlyph>& glyphs, TextDirection direction) {
    if (!handle)
        return 0;
    SizedFace& face = sized(handle);
    hb_position_t x = 0;
    std::uint32_t characters = 0;
    const Shaping shaping{letter_spacing == 0, direction == TextDirection::RightToLeft};
    data->for_each_kerned_piece(
        face, text, shaping, [&](std::string_view part, std::size_t start, hb_position_t kerning) {
            const Piece& shaped = data->piece(face, part, shaping);
            for (const PieceGlyph& glyph : shaped.glyphs)
                glyphs.push_back({glyph.glyph,
                                  {pixels(x + glyph.x + glyph.offset_x) +
                                       spacing_pixels(letter_spacing, characters + glyph.characters_before),
                                   pixels(glyph.offset_y)},
                                  static_cast<std::uint32_t>(start + glyph.byte_offset)});
            x += shaped.advance + kerning;
            characters += shaped.characters;
        });
    return std::max(0.0f, pixels(x) + spacing_pixels(letter_spacing, characters));
}

float FontEngine::GetCaretOffset(FontFaceHandle handle, std::string_view text, std::size_t byte_index,
                                 float letter_spacing) {
    if (!handle)
        return 0;
    std::vector<std::pair<std::size_t, float>> carets;
    data->carets(sized(handle), text, letter_spacing, carets);
    float offset = 0;
    for (const auto& [index, x] : carets)
        if (index <= byte_index)
            offset = x;
    return offset;
}

void FontEngine::GetCaretStops(FontFaceHandle handle, std::string_view text, float letter_spacing,
                               std::vector<std::size_t>& stops) {
    stops.assign(1, 0);
    if (!handle) {
        for (std::size_t offset = 0; offset < text.size();) {
            DecodeUtf8(text, offset);
            stops.push_back(offset);
        }
        return;
    }
    std::vector<std::pair<std::size_t, float>> carets;
    data->carets(sized(handle), text, letter_spacing, carets);
    for (const auto& [index, x] : carets)
        if (index > stops.back())
            stops.push_back(index);
}

std::size_t FontEngine::GetCaretIndex(FontFaceHandle handle, std::string_view text, float x,
                                      float letter_spacing) {
    if (!handle)
        return 0;
    std::vector<std::pair<std::size_t, float>> carets;
    data->carets(sized(handle), text, letter_spacing, carets);
    std::size_t nearest = 0;
    float distance = std::numeric_limits<float>::infinity();
    for (const auto& [index, caret] : carets)
        if (std::abs(caret - x) < distance) {
            distance = std::abs(caret - x);
            nearest = index;
        }
    return nearest;
}

bool FontEngine::RasteriseGlyph(GlyphId glyph, int phase, GlyphBitmap& out) {
    if (!glyph.face || phase < 0 || phase >= glyph_phases)
        return false;
    SizedFace& face = sized(glyph.face);
    if (FT_Load_Glyph(face.face, glyph.index, hinting) != 0)
        return false;
    const FT_GlyphSlot slot = face.face->glyph;
    // The hinted outline leaned and emboldened where the face is synthesised, then moved right by the phase
    // before it is rendered: hinting never depends on where along the line a glyph stands.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (face.synthesis & synthetic_italic) {
            FT_Matrix lean{0x10000, oblique_slant, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &lean);
        }
        // FreeType keeps the left and lower edges where they are and widens the ink rightwards, into the
        // space before the next letter, and upwards.
        if (face.synthesis & synthetic_bold)
            FT_Outline_Embolden(&slot->outline, face.size / emboldening_divisor);
        FT_Outline_Translate(&slot->outline, phase * 64 / glyph_phases, 0);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
        return false;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    std::vector<byte> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        // A negative pitch means FreeType stores the rows bottom first.
        const int source_row = bitmap.pitch >= 0 ? row : rows - 1 - row;
        const byte* source = bitmap.buffer + static_cast<std::ptrdiff_t>(source_row) * std::abs(bitmap.pitch);
        std::copy(source, source + width, coverage.begin() + static_cast<std::ptrdiff_t>(row) * width);
    }
    out.dimensions = {width, rows};
    out.bearing = {slot->bitmap_left, slot->bitmap_top};
    out.coverage = std::move(coverage);
    return true;
}

void FontEngine::PrepareSystemFonts() {
    data->system.read_in_background();
}

FontEngine& GetFontEngine() {
    static FontEngine engine;
    return engine;
}

void FontEngine::ReleaseFontResources() {
    data->chosen.clear();
    data->faces.clear();
    data->files.clear();
    data->styled_answers.clear();
    data->character_answers.clear();
    data->system_files.clear();
    data->serving_styles.clear();
}

} // namespace Rml
