// What kind of character a code point is, as text layout needs to know it (private to rml/core): marks
// that belong to the character before them, and characters that draw nothing of their own. Implemented
// over HarfBuzz's Unicode data in CharacterClasses.cpp; the font engine and line breaking use it.
#pragma once

namespace Rml {

// A combining mark (general category Mn, Mc or Me): an accent, a vowel sign.
bool is_mark(char32_t character);

// A control, format character or separator (a space, a joiner, a direction mark) or a variation selector:
// it needs no face of its own.
bool draws_nothing(char32_t character);

} // namespace Rml
