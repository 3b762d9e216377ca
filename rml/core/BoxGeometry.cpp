// Box geometry as nested rounded rectangles: the outer edge blurred over one pixel, the border ring inside
// it, the background filling the rest. Every layer has the same number of points per corner, so neighbouring
// layers join into strips of quads. Pairs with BoxGeometry.h.
#include "rml/core/BoxGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Rml {
namespace {

enum Side { top, right, bottom, left };

// Corners in drawing order: top-left, top-right, bottom-right, bottom-left.
struct RoundedRect {
    float left_edge = 0;
    float top_edge = 0;
    float right_edge = 0;
    float bottom_edge = 0;
    std::array<Vector2f, 4> radii{};
    friend bool operator==(const RoundedRect&, const RoundedRect&) = default;
};

// How much two radii on one side must shrink to fit its length.
float fit_factor(float length, float a, float b) {
    return a + b > length ? length / (a + b) : 1.0f;
}

// Shrinks (positive) or grows (negative) a rounded rectangle per side; a sharp corner stays sharp.
RoundedRect inset(const RoundedRect& outer, const std::array<float, 4>& by) {
    RoundedRect inner;
    inner.left_edge = outer.left_edge + by[left];
    inner.right_edge = outer.right_edge - by[right];
    inner.top_edge = outer.top_edge + by[top];
    inner.bottom_edge = outer.bottom_edge - by[bottom];
    if (inner.left_edge > inner.right_edge)
        inner.left_edge = inner.right_edge = (inner.left_edge + inner.right_edge) / 2;
    if (inner.top_edge > inner.bottom_edge)
        inner.top_edge = inner.bottom_edge = (inner.top_edge + inner.bottom_edge) / 2;
    const std::array<float, 4> horizontal{by[left], by[right], by[right], by[left]};
    const std::array<float, 4> vertical{by[top], by[top], by[bottom], by[bottom]};
    for (int corner = 0; corner < 4; ++corner) {
        const Vector2f r = outer.radii[corner];
        if (r.x <= 0 || r.y <= 0)
            continue;
        inner.radii[corner] = {std::max(0.0f, r.x - horizontal[corner]),
                               std::max(0.0f, r.y - vertical[corner])};
    }
    // Beside a sharp corner a shrunk radius can outgrow its side.
    const float width = inner.right_edge - inner.left_edge;
    const float height = inner.bottom_edge - inner.top_edge;
    const auto& q = inner.radii;
    const float factor = std::min({fit_factor(width, q[0].x, q[1].x), fit_factor(width, q[3].x, q[2].x),
                                   fit_factor(height, q[0].y, q[3].y), fit_factor(height, q[1].y, q[2].y)});
    for (Vector2f& radius : inner.radii)
        radius = radius * factor;
    return inner;
}

std::array<float, 4> uniform(float value) {
    return {value, value, value, value};
}

// Segments per corner: even, so that the point between two sides falls on a vertex.
std::array<int, 4> corner_segments(const RoundedRect& outer) {
    std::array<int, 4> segments{};
    for (int corner = 0; corner < 4; ++corner) {
        const float r = std::max(outer.radii[corner].x, outer.radii[corner].y);
        segments[corner] = r > 0 ? 2 * std::clamp(static_cast<int>(std::ceil(std::sqrt(r))), 1, 16) : 0;
    }
    return segments;
}

Vector2f corner_point(const RoundedRect& rect, int corner, int index, int segments) {
    const Vector2f r = rect.radii[corner];
    const Vector2f centres[4] = {{rect.left_edge + r.x, rect.top_edge + r.y},
                                 {rect.right_edge - r.x, rect.top_edge + r.y},
                                 {rect.right_edge - r.x, rect.bottom_edge - r.y},
                                 {rect.left_edge + r.x, rect.bottom_edge - r.y}};
    constexpr float quarter = std::numbers::pi_v<float> / 2;
    const float start_angles[4] = {2 * quarter, 3 * quarter, 0, quarter};
    const float angle =
        start_angles[corner] + (segments ? quarter * static_cast<float>(index) / segments : 0.0f);
    return {centres[corner].x + r.x * std::cos(angle), centres[corner].y + r.y * std::sin(angle)};
}

// The points along one side: the second half of the corner before it and the first half of the one after.
std::vector<Vector2f> side_points(const RoundedRect& rect, int side, const std::array<int, 4>& segments) {
    std::vector<Vector2f> points;
    const int first = side;
    const int second = (side + 1) % 4;
    for (int i = segments[first] / 2; i <= segments[first]; ++i)
        points.push_back(corner_point(rect, first, i, segments[first]));
    for (int i = 0; i <= segments[second] / 2; ++i)
        points.push_back(corner_point(rect, second, i, segments[second]));
    return points;
}

class Builder {
public:
    // `plain_caps`: the caps of the fill as compact pieces (add_plain_cap).
    Builder(const BoxStyle& style, const RoundedRect& background_area, bool plain_caps)
        : style(style), plain_caps(plain_caps) {
        gradient_top = background_area.top_edge;
        gradient_height = background_area.bottom_edge - background_area.top_edge;
    }

    Colourb background_at(float y) const {
        const float t =
            gradient_height > 0 ? std::clamp((y - gradient_top) / gradient_height, 0.0f, 1.0f) : 0.0f;
        auto mix = [t](byte a, byte b) {
            return static_cast<byte>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * t));
        };
        const Colourb& a = style.background_top;
        const Colourb& b = style.background_bottom;
        return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha)};
    }

    // A side without a border shows the background up to the outer edge.
    Colourb side_colour(int side, Vector2f point) const {
        return style.border_widths[side] > 0 ? style.border_colours[side] : background_at(point.y);
    }

    int add_vertex(Vector2f position, Colourb colour) {
        const float alpha = std::clamp(static_cast<float>(colour.alpha) * style.opacity, 0.0f, 255.0f);
        const auto a = static_cast<unsigned>(std::lround(alpha));
        auto premultiply = [a](byte c) { return static_cast<byte>((c * a + 127) / 255); };
        geometry.vertices.push_back({position,
                                     {premultiply(colour.red), premultiply(colour.green),
                                      premultiply(colour.blue), static_cast<byte>(a)},
                                     {}});
        return static_cast<int>(geometry.vertices.size()) - 1;
    }

    void add_triangle(int a, int b, int c) {
        const auto& v = geometry.vertices;
        if (v[a].colour.alpha == 0 && v[b].colour.alpha == 0 && v[c].colour.alpha == 0)
            return;
        geometry.indices.insert(geometry.indices.end(), {a, b, c});
    }

    // A strip per side between two layers; `outer_visible` / `inner_visible` false make that edge
    // transparent; `corners_only` leaves out the straight part of each side.
    void add_ring(const RoundedRect& outer, bool outer_visible, const RoundedRect& inner, bool inner_visible,
                  const std::array<int, 4>& segments, bool corners_only = false) {
        for (int side = 0; side < 4; ++side) {
            const std::vector<Vector2f> outer_points = side_points(outer, side, segments);
            const std::vector<Vector2f> inner_points = side_points(inner, side, segments);
            int previous_outer = -1;
            int previous_inner = -1;
            for (std::size_t i = 0; i < outer_points.size(); ++i) {
                Colourb outer_colour = side_colour(side, outer_points[i]);
                Colourb inner_colour = side_colour(side, inner_points[i]);
                if (!outer_visible)
                    outer_colour = {0, 0, 0, 0};
                if (!inner_visible)
                    inner_colour = {0, 0, 0, 0};
                const int o = add_vertex(outer_points[i], outer_colour);
                const int n = add_vertex(inner_points[i], inner_colour);
                // The straight part joins the last point of the side's first corner to the next one.
                const bool straight = i == static_cast<std::size_t>(segments[side] - segments[side] / 2 + 1);
                if (previous_outer >= 0 && !(corners_only && straight)) {
                    add_triangle(previous_outer, previous_inner, o);
                    add_triangle(o, previous_inner, n);
                }
                previous_outer = o;
                previous_inner = n;
            }
        }
    }

    // The part between the corners is one rectangle of two triangles, which software renderers fill
    // fastest; the rounded caps above and below it are fans from the middle of their straight edge, or for a
    // plain box on whole pixels compact pieces (add_plain_cap). Colours vary only with y, so the gradient
    // stays exact across the pieces. `reach`, when given, is where the straight parts of the sides end
    // instead of the area's edges (see GenerateBoxGeometry).
    void add_fill(const RoundedRect& area, const std::array<int, 4>& segments,
                  const RoundedRect* reach = nullptr) {
        const auto& r = area.radii;
        const bool sharp =
            std::all_of(r.begin(), r.end(), [](Vector2f radius) { return radius == Vector2f{}; });
        float band_top = area.top_edge + std::max(r[0].y, r[1].y);
        float band_bottom = area.bottom_edge - std::max(r[3].y, r[2].y);
        if (!(band_top < band_bottom)) {
            add_fan(area, segments);
            return;
        }
        const RoundedRect& sides = reach ? *reach : area;
        if (reach && sharp) {
            band_top = reach->top_edge;
            band_bottom = reach->bottom_edge;
        }
        const int a = add_vertex({sides.left_edge, band_top}, background_at(band_top));
        const int b = add_vertex({sides.right_edge, band_top}, background_at(band_top));
        const int c = add_vertex({sides.left_edge, band_bottom}, background_at(band_bottom));
        const int d = add_vertex({sides.right_edge, band_bottom}, background_at(band_bottom));
        add_triangle(a, b, c);
        add_triangle(c, b, d);
        if (reach && sharp)
            return;
        const float middle = (area.left_edge + area.right_edge) / 2;
        add_cap(area, segments, 0, band_top, middle, reach ? reach->top_edge : area.top_edge);
        add_cap(area, segments, 2, band_bottom, middle, reach ? reach->bottom_edge : area.bottom_edge);
    }

    // The cap beyond a horizontal line: the two corners starting at `first_corner` (0: the top ones, 2: the
    // bottom ones) and the straight side pieces down (or up) to the line.
    void add_cap(const RoundedRect& area, const std::array<int, 4>& segments, int first_corner, float line,
                 float middle, float straight_edge) {
        const bool top = first_corner == 0;
        const float near_edge = top ? area.left_edge : area.right_edge;
        const float far_edge = top ? area.right_edge : area.left_edge;
        std::vector<Vector2f> points{{near_edge, line}};
        for (int corner = first_corner; corner < first_corner + 2; ++corner)
            for (int i = 0; i <= segments[corner]; ++i)
                points.push_back(corner_point(area, corner, i, segments[corner]));
        points.push_back({far_edge, line});
        if (plain_caps) {
            add_plain_cap(area, segments, first_corner, line, straight_edge);
            return;
        }
        const int centre = add_vertex({middle, line}, background_at(line));
        int previous = -1;
        for (const Vector2f& point : points) {
            const int next = add_vertex(point, background_at(point.y));
            if (previous >= 0)
                add_triangle(centre, previous, next);
            previous = next;
        }
    }

    // The same cap in one colour, as a fan per corner from the point of the line under (over) the corner's
    // end on the top (bottom) edge, and the rectangle between the two: the same outline, so the same pixels,
    // but no long slivers from the middle, each of which costs a software renderer a partly covered tile of
    // its own along its whole length. (A gradient keeps the fans from the middle: with other triangles its
    // rounded vertex colours would blend a little differently.)
    void add_plain_cap(const RoundedRect& area, const std::array<int, 4>& segments, int first_corner,
                       float line, float straight_edge) {
        const bool top = first_corner == 0;
        const Colourb colour = background_at(line);
        std::array<int, 2> pivots{};
        std::array<int, 2> edge_points{};
        for (int k = 0; k < 2; ++k) {
            const int corner = first_corner + k;
            std::vector<Vector2f> points;
            if (k == 0)
                points.push_back({top ? area.left_edge : area.right_edge, line});
            for (int i = 0; i <= segments[corner]; ++i)
                points.push_back(corner_point(area, corner, i, segments[corner]));
            if (k == 1)
                points.push_back({top ? area.right_edge : area.left_edge, line});
            // The corner's point on the top (bottom) edge: its last for the first corner, its first for the
            // second.
            const Vector2f on_edge = k == 0 ? points[points.size() - 1] : points[0];
            const int pivot = add_vertex({on_edge.x, line}, colour);
            int previous = -1;
            int edge_point = -1;
            for (const Vector2f& point : points) {
                const int next = add_vertex(point, colour);
                if (point == on_edge)
                    edge_point = next;
                if (previous >= 0)
                    add_triangle(pivot, previous, next);
                previous = next;
            }
            pivots[k] = pivot;
            edge_points[k] = edge_point;
        }
        if (straight_edge != (top ? area.top_edge : area.bottom_edge))
            for (int& point : edge_points)
                point = add_vertex(
                    {geometry.vertices[static_cast<std::size_t>(point)].position.x, straight_edge}, colour);
        add_triangle(edge_points[0], edge_points[1], pivots[0]);
        add_triangle(pivots[0], edge_points[1], pivots[1]);
    }

    // The straight parts of a border from the outer edge to the inner one, as rectangles that meet the
    // corners where the rings' straight parts did (see GenerateBoxGeometry).
    void add_border_sides(const RoundedRect& outer, const RoundedRect& inner, Colourb colour) {
        const float r = outer.radii[0].x;
        const bool sharp = !(r > 0);
        const auto add_rectangle = [&](float left, float top, float right, float bottom) {
            const int a = add_vertex({left, top}, colour);
            const int b = add_vertex({right, top}, colour);
            const int c = add_vertex({left, bottom}, colour);
            const int d = add_vertex({right, bottom}, colour);
            add_triangle(a, b, c);
            add_triangle(c, b, d);
        };
        const float across_left = sharp ? outer.left_edge : outer.left_edge + r;
        const float across_right = sharp ? outer.right_edge : outer.right_edge - r;
        const float down_top = sharp ? inner.top_edge : outer.top_edge + outer.radii[0].y;
        const float down_bottom = sharp ? inner.bottom_edge : outer.bottom_edge - outer.radii[0].y;
        add_rectangle(across_left, outer.top_edge, across_right, inner.top_edge);
        add_rectangle(across_left, inner.bottom_edge, across_right, outer.bottom_edge);
        add_rectangle(outer.left_edge, down_top, inner.left_edge, down_bottom);
        add_rectangle(inner.right_edge, down_top, outer.right_edge, down_bottom);
    }

    // A box too small for a straight part between its corners (a dot): one fan from the middle.
    void add_fan(const RoundedRect& area, const std::array<int, 4>& segments) {
        const Vector2f centre{(area.left_edge + area.right_edge) / 2, (area.top_edge + area.bottom_edge) / 2};
        const int first = add_vertex(centre, background_at(centre.y));
        for (int corner = 0; corner < 4; ++corner)
            for (int i = 0; i <= segments[corner]; ++i) {
                const Vector2f point = corner_point(area, corner, i, segments[corner]);
                add_vertex(point, background_at(point.y));
            }
        const int last = static_cast<int>(geometry.vertices.size()) - 1;
        for (int i = first + 1; i <= last; ++i)
            add_triangle(first, i, i == last ? first + 1 : i + 1);
    }

    BoxGeometry take() {
        if (geometry.indices.empty())
            geometry.vertices.clear();
        return std::move(geometry);
    }

private:
    const BoxStyle& style;
    bool plain_caps = false;
    float gradient_top = 0;
    float gradient_height = 0;
    BoxGeometry geometry;
};

// Scales all radii by one factor so that no two corners on a side overlap.
RoundedRect outer_edge(const BoxStyle& style) {
    RoundedRect outer{style.position.x,
                      style.position.y,
                      style.position.x + style.size.x,
                      style.position.y + style.size.y,
                      {}};
    std::array<float, 4> r{};
    for (int corner = 0; corner < 4; ++corner)
        r[corner] = std::max(0.0f, style.border_radii[corner]);
    const float factor =
        std::min({fit_factor(style.size.x, r[0], r[1]), fit_factor(style.size.x, r[3], r[2]),
                  fit_factor(style.size.y, r[0], r[3]), fit_factor(style.size.y, r[1], r[2])});
    for (int corner = 0; corner < 4; ++corner) {
        const float radius = r[corner] * factor;
        outer.radii[corner] = {radius, radius};
    }
    return outer;
}

} // namespace

BoxGeometry GenerateBoxGeometry(const BoxStyle& style) {
    if (!(style.size.x > 0) || !(style.size.y > 0) || !(style.opacity > 0))
        return {};
    constexpr float half = 0.5f;
    const RoundedRect outer = outer_edge(style);
    const std::array<int, 4> segments = corner_segments(outer);
    const bool has_background = style.background_top.alpha > 0 || style.background_bottom.alpha > 0;

    // The edge ramp straddles the outer edge, so a pixel-aligned edge stays sharp.
    const RoundedRect ramp_outside = inset(outer, uniform(-half));
    const RoundedRect solid_edge = inset(outer, uniform(half));
    std::array<float, 4> border_inset{};
    std::array<float, 4> inner_ramp_end{};
    for (int side = 0; side < 4; ++side) {
        const float width = std::max(0.0f, style.border_widths[side]);
        // Without a background the inner edge of the border gets its own ramp.
        border_inset[side] = std::max(has_background ? width : width - half, half);
        inner_ramp_end[side] = width > 0 ? width + half : half;
    }
    const RoundedRect border_inner = inset(outer, border_inset);

    // (Whole pixels: its edges as given, which element boxes keep when drawn, at whole-pixel positions.)
    // A plain box on whole pixels without a border, its corners all alike: the straight parts of its edge
    // ramp hold no pixel centre but on their two edges, where they add nothing (outside) or the box's
    // colour (inside), so the fill reaches the outer edge there instead. That leaves out a 1-pixel sliver
    // along each side, which costs a software renderer a partly covered tile for each tile it crosses.
    const auto whole = [](float edge) { return edge == std::floor(edge); };
    const Vector2f radius = outer.radii[0];
    const bool corners_alike =
        std::all_of(outer.radii.begin(), outer.radii.end(), [radius](Vector2f r) { return r == radius; }) &&
        (radius == Vector2f{} || (radius.x > half && radius.y > half));
    const bool plain_caps = has_background && style.background_top == style.background_bottom &&
                            whole(outer.left_edge) && whole(outer.top_edge) && whole(outer.right_edge) &&
                            whole(outer.bottom_edge);
    const bool plain_on_pixels = plain_caps && corners_alike;
    const float width = style.border_widths[0];
    const bool plain_sides =
        plain_on_pixels &&
        std::all_of(style.border_widths.begin(), style.border_widths.end(), [](float w) { return !(w > 0); });
    // The same holds for a border of whole pixels, the same all round, whose straight parts (the edge ramp's
    // and the border ring's) then become one rectangle per side in the border's colour; inside rounded
    // corners the border must leave the inner corners round, so that every layer's straight part starts where
    // the outer one does.
    const bool plain_border = plain_on_pixels && width >= 1 && whole(width) &&
                              std::all_of(style.border_widths.begin(), style.border_widths.end(),
                                          [width](float w) { return w == width; }) &&
                              std::all_of(style.border_colours.begin(), style.border_colours.end(),
                                          [&style](Colourb c) { return c == style.border_colours[0]; }) &&
                              (radius == Vector2f{} || (radius.x > width && radius.y > width));

    Builder builder(style, border_inner, plain_caps);
    builder.add_ring(ramp_outside, false, solid_edge, true, segments, plain_sides || plain_border);
    // Without a border the two are the same line, and the ring between them has no area.
    if (!(border_inner == solid_edge))
        builder.add_ring(solid_edge, true, border_inner, true, segments, plain_border);
    if (plain_border)
        builder.add_border_sides(outer, border_inner, style.border_colours[0]);
    if (has_background)
        builder.add_fill(border_inner, segments, plain_sides ? &outer : nullptr);
    else
        builder.add_ring(border_inner, true, inset(outer, inner_ramp_end), false, segments);
    return builder.take();
}

} // namespace Rml
