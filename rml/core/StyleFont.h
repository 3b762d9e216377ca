// The font face a computed style asks for (private to rml/core): its family, weight, style and size, as
// layout, drawing and text fields all choose it.
#pragma once

#include "rml/core/ComputedValues.h"
#include "rml/core/FontEngine.h"

namespace Rml {

inline bool is_italic(const ComputedValues& values) {
    return values.font_style == FontStyle::Italic;
}

inline FontFaceHandle font_face_of(FontEngine& fonts, const ComputedValues& values) {
    return fonts.GetFontFaceHandle(values.font_family, values.font_weight, values.font_size,
                                   is_italic(values));
}

} // namespace Rml
