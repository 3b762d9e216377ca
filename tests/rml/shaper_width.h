// The width HarfBuzz itself gives a text shaped in one piece, unhinted at an exact size, over one of the
// project's font files: what a browser sets a line as wide as, for the engine's width tests.
#pragma once

#include <hb.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace rml_test {

// `path` is relative to the project folder ("ui/assets/Arimo.ttf"), `size` in pixels.
inline float shaper_width(const std::string& path, float size, std::string_view text) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/" + path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const int scale = static_cast<int>(std::lround(size * 64));
    hb_font_set_scale(font, scale, scale);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    float width = 0;
    for (unsigned i = 0; i < count; ++i)
        width += static_cast<float>(positions[i].x_advance) / 64;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return width;
}

} // namespace rml_test
