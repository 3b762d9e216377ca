// The engine's system interface over SDL 2: the clock from SDL's performance counter, the `cursor` property
// as SDL system cursors, SDL text input while a text field has focus, and SDL's clipboard. Pairs with an SDL
// window.
#pragma once

#include "rml/core/SystemInterface.h"

struct SDL_Window;
struct SDL_Cursor;

class SystemInterface_SDL : public Rml::SystemInterface {
public:
    // The window whose text input area follows the caret; may be null.
    explicit SystemInterface_SDL(SDL_Window* window = nullptr);
    ~SystemInterface_SDL() override;
    SystemInterface_SDL(const SystemInterface_SDL&) = delete;
    SystemInterface_SDL& operator=(const SystemInterface_SDL&) = delete;

    // Seconds since construction.
    double GetElapsedTime() override;
    // "pointer" shows the hand, "text" the I-beam; every other name the arrow.
    void SetMouseCursor(const Rml::String& cursor_name) override;
    void ActivateKeyboard(Rml::Vector2f caret_position, float line_height) override;
    void DeactivateKeyboard() override;
    void GetClipboardText(Rml::String& text) override;

private:
    SDL_Window* window;
    unsigned long long start_counter;
    double counter_frequency;
    SDL_Cursor* cursor_arrow;
    SDL_Cursor* cursor_hand;
    SDL_Cursor* cursor_text;
};
