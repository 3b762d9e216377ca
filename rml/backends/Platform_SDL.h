// The engine's SDL 2 input handler: SDL events of a window turned into the context's mouse, keyboard, text
// and size input, with SDL's keys, modifiers and buttons converted. Pairs with SystemInterface_SDL.h.
#pragma once

#include "rml/core/Input.h"

struct SDL_Window;
union SDL_Event;

namespace Rml {
class Context;
}

namespace RmlSDL {

// Passes one event of `window` to the context. Mouse positions arrive in window coordinates and reach the
// context in pixels of the window's drawable, so a high-density display hits what it shows; a size change
// sets the context's dimensions to the drawable's pixel size. Returns false when the document consumed the
// event, true when the application may handle it.
bool InputEventHandler(Rml::Context* context, SDL_Window* window, const SDL_Event& event);

// An SDL_Keycode as the engine's key; KI_UNKNOWN for keys the engine has no use for.
Rml::Input::KeyIdentifier ConvertKey(int sdl_key);
// SDL's left, right and middle buttons as the engine's 0, 1 and 2; other buttons as 3 and up.
int ConvertMouseButton(int sdl_button);
// An SDL_Keymod as the engine's modifier flags.
int ConvertKeyModifiers(unsigned sdl_modifiers);
// The modifiers held now, by SDL's keyboard state.
int GetKeyModifierState();

} // namespace RmlSDL
