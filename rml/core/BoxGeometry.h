// Triangles for one element's box: its background (a colour or a vertical two-colour gradient) inside the
// borders, the borders of per-side width and colour, rounded corners and a one-pixel antialiasing ramp along
// the outer edge. Drawing feeds it from the laid-out tree and hands the result to
// RenderInterface::CompileGeometry.
#pragma once

#include "rml/core/Types.h"

#include <array>
#include <vector>

namespace Rml {

struct BoxStyle {
    // The border box in pixels.
    Vector2f position;
    Vector2f size;
    // Top, right, bottom, left.
    std::array<float, 4> border_widths{};
    std::array<Colourb, 4> border_colours{};
    // Top-left, top-right, bottom-right, bottom-left; scaled down together when adjacent ones overlap.
    std::array<float, 4> border_radii{};
    // Top and bottom colour of the background; equal for a plain colour.
    Colourb background_top{0, 0, 0, 0};
    Colourb background_bottom{0, 0, 0, 0};
    // Multiplies every alpha, 0 to 1.
    float opacity = 1.0f;
};

struct BoxGeometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
};

// Empty when nothing of the box is visible. Colours come out premultiplied. Meant to be drawn translated by
// whole pixels, as element boxes are.
BoxGeometry GenerateBoxGeometry(const BoxStyle& style);

} // namespace Rml
