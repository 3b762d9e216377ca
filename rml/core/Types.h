// Basic value types shared by the document engine and its backends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Rml {

using String = std::string;
using byte = unsigned char;
template <typename T> using Span = std::span<T>;

using FileHandle = std::uintptr_t;
using TextureHandle = std::uintptr_t;
using CompiledGeometryHandle = std::uintptr_t;

struct Vector2i {
    int x = 0;
    int y = 0;
    friend bool operator==(const Vector2i&, const Vector2i&) = default;
};

struct Vector2f {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vector2f&, const Vector2f&) = default;
    Vector2f operator+(Vector2f other) const { return {x + other.x, y + other.y}; }
    Vector2f operator-(Vector2f other) const { return {x - other.x, y - other.y}; }
    Vector2f operator*(float factor) const { return {x * factor, y * factor}; }
};

// Straight (not premultiplied) 8-bit colour, as written in style sheets.
struct Colourb {
    byte red = 0;
    byte green = 0;
    byte blue = 0;
    byte alpha = 255;
    friend bool operator==(const Colourb&, const Colourb&) = default;
};

// Colour whose red, green and blue are already multiplied by alpha; what the render interface receives.
struct ColourbPremultiplied {
    byte red = 0;
    byte green = 0;
    byte blue = 0;
    byte alpha = 0;
    friend bool operator==(const ColourbPremultiplied&, const ColourbPremultiplied&) = default;
};

// An integer rectangle: top-left corner and size, in pixels.
struct Rectanglei {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rectanglei&, const Rectanglei&) = default;
};

struct Vertex {
    Vector2f position;
    ColourbPremultiplied colour;
    Vector2f tex_coord;
};

} // namespace Rml
