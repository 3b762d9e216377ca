// SDL 2 clock, cursors, text input and clipboard for the engine; pairs with SystemInterface_SDL.h.
#include "rml/backends/SystemInterface_SDL.h"

#include <SDL.h>

SystemInterface_SDL::SystemInterface_SDL(SDL_Window* window)
    : window(window), start_counter(SDL_GetPerformanceCounter()),
      counter_frequency(static_cast<double>(SDL_GetPerformanceFrequency())),
      cursor_arrow(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW)),
      cursor_hand(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND)),
      cursor_text(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM)) {}

SystemInterface_SDL::~SystemInterface_SDL() {
    SDL_FreeCursor(cursor_text);
    SDL_FreeCursor(cursor_hand);
    SDL_FreeCursor(cursor_arrow);
}

double SystemInterface_SDL::GetElapsedTime() {
    return static_cast<double>(SDL_GetPerformanceCounter() - start_counter) / counter_frequency;
}

void SystemInterface_SDL::SetMouseCursor(const Rml::String& cursor_name) {
    SDL_Cursor* cursor = cursor_arrow;
    if (cursor_name == "pointer")
        cursor = cursor_hand;
    else if (cursor_name == "text")
        cursor = cursor_text;
    // Without a video subsystem SDL makes no cursors; there is then nothing to show.
    if (cursor && cursor != SDL_GetCursor())
        SDL_SetCursor(cursor);
}

void SystemInterface_SDL::ActivateKeyboard(Rml::Vector2f caret_position, float line_height) {
    if (window) {
        // The caret is in drawable pixels; the input method places its window in window coordinates.
        int window_width = 0, window_height = 0, pixel_width = 0, pixel_height = 0;
        SDL_GetWindowSize(window, &window_width, &window_height);
        SDL_GL_GetDrawableSize(window, &pixel_width, &pixel_height);
        const float scale =
            pixel_width > 0 ? static_cast<float>(window_width) / static_cast<float>(pixel_width) : 1.0f;
        SDL_Rect area{static_cast<int>(caret_position.x * scale), static_cast<int>(caret_position.y * scale),
                      1, static_cast<int>(line_height * scale)};
        SDL_SetTextInputRect(&area);
    }
    SDL_StartTextInput();
}

void SystemInterface_SDL::DeactivateKeyboard() {
    SDL_StopTextInput();
}

void SystemInterface_SDL::GetClipboardText(Rml::String& text) {
    // SDL gives an empty string, never null, when the clipboard holds no text.
    char* clipboard = SDL_GetClipboardText();
    text = clipboard ? clipboard : "";
    SDL_free(clipboard);
}
