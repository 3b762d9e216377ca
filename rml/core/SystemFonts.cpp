// fontconfig behind SystemFonts.h: one configuration of the system's fonts, loaded on the first question and
// kept; each question is one pattern matched as fontconfig's own tools match it.
#include "rml/core/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace Rml {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

std::optional<SystemFace> face_of(FcPattern* found) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::nullopt;
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(found, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable)
        return std::nullopt;
    int index = 0;
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    return SystemFace{String(reinterpret_cast<const char*>(file)), index};
}

bool has_style(FcPattern* found, int weight, bool italic) {
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found, FC_SLANT, 0, &slant);
    int found_weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(found, FC_WEIGHT, 0, &found_weight);
    const bool bold = weight >= 600;
    return (slant != FC_SLANT_ROMAN) == italic && (found_weight >= FC_WEIGHT_DEMIBOLD) == bold;
}

} // namespace

struct SystemFonts::Config {
    FcConfig* fonts = nullptr;
    ~Config() {
        if (fonts)
            FcConfigDestroy(fonts);
    }

    Pattern pattern(int weight, bool italic) const {
        Pattern wanted(FcPatternCreate());
        FcPatternAddInteger(wanted.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
        FcPatternAddInteger(wanted.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(wanted.get(), FC_SCALABLE, FcTrue);
        return wanted;
    }
    Pattern best_match(FcPattern* wanted) const {
        FcConfigSubstitute(fonts, wanted, FcMatchPattern);
        FcDefaultSubstitute(wanted);
        FcResult result = FcResultNoMatch;
        return Pattern(FcFontMatch(fonts, wanted, &result));
    }
};

SystemFonts::SystemFonts() = default;
// A reading still under way is waited for (the future's own destructor does), so that its thread never
// outlives the library's state it uses.
SystemFonts::~SystemFonts() = default;

std::unique_ptr<SystemFonts::Config> SystemFonts::read() {
    auto made = std::make_unique<Config>();
    made->fonts = FcInitLoadConfigAndFonts();
    if (!made->fonts)
        return nullptr;
    return made;
}

void SystemFonts::read_in_background() {
    if (opened || reading.valid())
        return;
    try {
        reading = std::async(std::launch::async, &SystemFonts::read);
    } catch (const std::system_error&) {
        // No thread to spare: the first question reads the list itself.
    }
}

SystemFonts::Config* SystemFonts::open() {
    if (!opened) {
        opened = true;
        // The thread's configuration is used here only once it has finished with it.
        config = reading.valid() ? reading.get() : read();
    }
    return config.get();
}

std::optional<SystemFace> SystemFonts::styled_face(std::string_view family, int weight, bool italic) {
    Config* fonts = open();
    if (!fonts)
        return std::nullopt;
    const String name(family);
    Pattern wanted = fonts->pattern(weight, italic);
    FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    const Pattern found = fonts->best_match(wanted.get());
    if (!found || !has_style(found.get(), weight, italic))
        return std::nullopt;
    // A face of another family serves when the system's configuration names it in the family's place
    // (Liberation Sans for Arimo), not when it is merely the face the system prefers for any text, which
    // would change the text's look.
    FcChar8* found_family = nullptr;
    if (FcPatternGetString(found.get(), FC_FAMILY, 0, &found_family) != FcResultMatch)
        return std::nullopt;
    if (FcStrCmpIgnoreCase(found_family, reinterpret_cast<const FcChar8*>(name.c_str())) != 0) {
        Pattern any = fonts->pattern(weight, italic);
        const Pattern preferred = fonts->best_match(any.get());
        const auto found_face = face_of(found.get());
        if (preferred && found_face) {
            const auto preferred_face = face_of(preferred.get());
            if (preferred_face && preferred_face->path == found_face->path &&
                preferred_face->index == found_face->index)
                return std::nullopt;
        }
    }
    return face_of(found.get());
}

std::optional<SystemFace> SystemFonts::face_for(char32_t character, int weight, bool italic) {
    Config* fonts = open();
    if (!fonts)
        return std::nullopt;
    Pattern wanted = fonts->pattern(weight, italic);
    FcCharSet* characters = FcCharSetCreate();
    FcCharSetAddChar(characters, character);
    FcPatternAddCharSet(wanted.get(), FC_CHARSET, characters);
    FcCharSetDestroy(characters);
    FcConfigSubstitute(fonts->fonts, wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());
    const auto covers = [character](FcPattern* found) {
        FcCharSet* has = nullptr;
        return FcPatternGetCharSet(found, FC_CHARSET, 0, &has) == FcResultMatch &&
               FcCharSetHasChar(has, character);
    };
    // The best match ranks coverage of the character first, but still lacks it when it is not the best
    // font's; the sorted list then says which face comes nearest among those that have it.
    FcResult result = FcResultNoMatch;
    if (const Pattern best(FcFontMatch(fonts->fonts, wanted.get(), &result)); best && covers(best.get()))
        if (auto face = face_of(best.get()))
            return face;
    const std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
        FcFontSort(fonts->fonts, wanted.get(), FcFalse, nullptr, &result));
    if (!sorted)
        return std::nullopt;
    for (int i = 0; i < sorted->nfont; ++i)
        if (covers(sorted->fonts[i]))
            if (auto face = face_of(sorted->fonts[i]))
                return face;
    return std::nullopt;
}

} // namespace Rml
