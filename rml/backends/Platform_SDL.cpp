// SDL 2 events to the engine's context: pointer positions scaled from window coordinates to drawable pixels,
// the wheel with SDL's natural-scrolling flip undone, keys, typed text and size changes. Pairs with
// Platform_SDL.h.
#include "rml/backends/Platform_SDL.h"

#include "rml/core/Context.h"

#include <SDL.h>

#include <cmath>

namespace RmlSDL {
namespace {

// Window coordinates to drawable pixels: on a high-density display the drawable has more pixels than the
// window has coordinates.
Rml::Vector2i to_pixels(SDL_Window* window, int x, int y) {
    int window_width = 0, window_height = 0, pixel_width = 0, pixel_height = 0;
    SDL_GetWindowSize(window, &window_width, &window_height);
    SDL_GL_GetDrawableSize(window, &pixel_width, &pixel_height);
    // A size of zero would divide by zero below or place every position at 0, so the coordinates
    // pass through unscaled.
    if (window_width <= 0 || window_height <= 0 || pixel_width <= 0 || pixel_height <= 0)
        return {x, y};
    // With a window 800 wide and a drawable 1200 wide, x = 101 gives 151.5 and so pixel 151.
    // Rounding is down rather than toward zero, so positions left of or above the window stay
    // outside: x = -1 gives -1.5 and so -2.
    return {static_cast<int>(std::floor(static_cast<double>(x) * pixel_width / window_width)),
            static_cast<int>(std::floor(static_cast<double>(y) * pixel_height / window_height))};
}

// Only the pointer's leaving can be consumed by the document; a size change and every other window
// event return true and stay available to the application.
bool window_event(Rml::Context& context, SDL_Window* window, const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int width = 0, height = 0;
        // The event carries its size in window coordinates, so the drawable's pixel size is asked
        // for instead.
        SDL_GL_GetDrawableSize(window, &width, &height);
        context.SetDimensions({width, height});
        return true;
    }
    case SDL_WINDOWEVENT_LEAVE:
        return context.ProcessMouseLeave();
    default:
        return true;
    }
}

} // namespace

bool InputEventHandler(Rml::Context* context, SDL_Window* window, const SDL_Event& event) {
    if (!context)
        return true;
    switch (event.type) {
    case SDL_MOUSEMOTION: {
        const Rml::Vector2i pixel = to_pixels(window, event.motion.x, event.motion.y);
        return context->ProcessMouseMove(pixel.x, pixel.y, GetKeyModifierState());
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // The press or release is where the button went, which may differ from the last motion's position.
        const Rml::Vector2i pixel = to_pixels(window, event.button.x, event.button.y);
        // This move's result is dropped: the caller learns only whether the press or release
        // itself was consumed.
        context->ProcessMouseMove(pixel.x, pixel.y, GetKeyModifierState());
        const int button = ConvertMouseButton(event.button.button);
        return event.type == SDL_MOUSEBUTTONDOWN
                   ? context->ProcessMouseButtonDown(button, GetKeyModifierState())
                   : context->ProcessMouseButtonUp(button, GetKeyModifierState());
    }
    case SDL_MOUSEWHEEL: {
        // SDL's y grows away from the user; the engine's grows down the page.
        const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // One notch away from the user has preciseY 1 and gives -1, up the page. With natural
        // scrolling SDL reports the same notch as -1 and flipped, and -(-1) * -1 is again -1.
        return context->ProcessMouseWheel({flip * event.wheel.preciseX, -flip * event.wheel.preciseY},
                                          GetKeyModifierState());
    }
    case SDL_KEYDOWN:
        // The modifiers come from the event, as they were at the press, not from the keyboard's
        // present state.
        return context->ProcessKeyDown(ConvertKey(event.key.keysym.sym),
                                       ConvertKeyModifiers(event.key.keysym.mod), event.key.repeat != 0);
    case SDL_TEXTINPUT:
        return context->ProcessTextInput(event.text.text);
    case SDL_WINDOWEVENT:
        return window_event(*context, window, event.window);
    default:
        return true;
    }
}

// Keycodes follow the keyboard layout, so KI_V is the key that types v, wherever it lies.
Rml::Input::KeyIdentifier ConvertKey(int sdl_key) {
    switch (sdl_key) {
    case SDLK_SPACE:
        return Rml::Input::KI_SPACE;
    case SDLK_RETURN:
        return Rml::Input::KI_RETURN;
    case SDLK_KP_ENTER:
        return Rml::Input::KI_NUMPADENTER;
    case SDLK_TAB:
        return Rml::Input::KI_TAB;
    case SDLK_BACKSPACE:
        return Rml::Input::KI_BACK;
    case SDLK_DELETE:
        return Rml::Input::KI_DELETE;
    case SDLK_LEFT:
        return Rml::Input::KI_LEFT;
    case SDLK_RIGHT:
        return Rml::Input::KI_RIGHT;
    case SDLK_UP:
        return Rml::Input::KI_UP;
    case SDLK_DOWN:
        return Rml::Input::KI_DOWN;
    case SDLK_HOME:
        return Rml::Input::KI_HOME;
    case SDLK_END:
        return Rml::Input::KI_END;
    case SDLK_ESCAPE:
        return Rml::Input::KI_ESCAPE;
    case SDLK_INSERT:
        return Rml::Input::KI_INSERT;
    case SDLK_v:
        return Rml::Input::KI_V;
    default:
        return Rml::Input::KI_UNKNOWN;
    }
}

int ConvertMouseButton(int sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        // SDL counts left 1, middle 2, right 3, which is why the cases above swap the last two;
        // from 4 on, subtracting one keeps the numbers free of clashes, so 4 becomes 3.
        return sdl_button - 1;
    }
}

int ConvertKeyModifiers(unsigned sdl_modifiers) {
    int modifiers = 0;
    // Each KMOD mask joins the left and right key's bits, so either key sets the flag; Caps Lock,
    // Num Lock and the GUI keys are dropped.
    if (sdl_modifiers & KMOD_CTRL)
        modifiers |= Rml::Input::KM_CTRL;
    if (sdl_modifiers & KMOD_SHIFT)
        modifiers |= Rml::Input::KM_SHIFT;
    if (sdl_modifiers & KMOD_ALT)
        modifiers |= Rml::Input::KM_ALT;
    return modifiers;
}

// Serves the mouse events, whose SDL structures carry no modifiers; the state may be newer than an
// event that waited in the queue.
int GetKeyModifierState() {
    return ConvertKeyModifiers(static_cast<unsigned>(SDL_GetModState()));
}

} // namespace RmlSDL
