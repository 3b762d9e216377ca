// HarfBuzz's Unicode general categories behind CharacterClasses.h.
#include "rml/core/CharacterClasses.h"

#include <hb.h>

namespace Rml {
namespace {

// Both tests below classify a character through this one lookup. The default function table is
// HarfBuzz's shared one, so there is nothing to release after the call.
hb_unicode_general_category_t category(char32_t character) {
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), character);
}

} // namespace

bool is_mark(char32_t character) {
    switch (category(character)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

bool draws_nothing(char32_t character) {
    switch (category(character)) {
    case HB_UNICODE_GENERAL_CATEGORY_CONTROL:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
    case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR:
        return true;
    default:
        // Variation selectors have the category of non-spacing marks, so no case above catches
        // them and their range is tested by hand. For U+FE0F both functions therefore answer true.
        return character >= 0xFE00 && character <= 0xFE0F;
    }
}

} // namespace Rml
