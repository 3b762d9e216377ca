// The embedded icon, decoded by the program's one stb_image and handed to SDL; pairs with ui/window_icon.h.
// The build names the painted PNG in QUORVEL_KIT_ICON_FILE.
#include "ui/window_icon.h"

#include <SDL.h>
#include <stb_image.h>

#include <memory>

__asm__(".pushsection .rodata.window_icon, \"a\"\n"
        ".balign 16\n"
        ".globl window_icon_png\n"
        ".hidden window_icon_png\n"
        ".globl window_icon_png_end\n"
        ".hidden window_icon_png_end\n"
        "window_icon_png:\n"
        ".incbin \"" QUORVEL_KIT_ICON_FILE "\"\n"
        "window_icon_png_end:\n"
        ".popsection\n");

extern "C" {
extern const unsigned char window_icon_png[];
extern const unsigned char window_icon_png_end[];
}

namespace quorvel_ui {

void set_window_icon(SDL_Window* window) {
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(window_icon_png, static_cast<int>(window_icon_png_end - window_icon_png),
                              &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels)
        return;
    const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> icon(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), width, height, 32, width * 4,
                                           SDL_PIXELFORMAT_RGBA32),
        SDL_FreeSurface);
    if (icon)
        SDL_SetWindowIcon(window, icon.get());
}

} // namespace quorvel_ui
