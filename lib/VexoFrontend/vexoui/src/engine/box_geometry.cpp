/*
 * Builds triangle meshes for boxes with rounded corners. contour samples each corner's arc along
 * the border-box edge and the padding-box edge at matching angles. append_background fans
 * triangles from the box centre over the padding-box points. append_border stitches quads between
 * consecutive outer and inner pairs and colours each quad by the side it belongs to. append_quad
 * adds a plain rectangle with texture coordinates.
 */
#include "box_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexoui::engine {

namespace {

struct Point {
    float x, y;
};

// One corner of the outer (border-box) and inner (padding-box) contour, sampled at the same angles so
// that outer and inner points pair up.
struct CornerPoints {
    std::vector<Point> outer, inner;
};

// Radii shrink together when adjacent ones overlap along a side.
void fit_radii(const BoxShape& s, float r[4]) {
    float scale = 1;
    auto limit = [&](float a, float b, float side) {
        // The check a + b > 0 keeps the division away from a zero sum.
        if (a + b > side && a + b > 0) scale = std::min(scale, side / (a + b));
    };
    limit(s.radius[0], s.radius[1], s.width);
    limit(s.radius[3], s.radius[2], s.width);
    limit(s.radius[0], s.radius[3], s.height);
    limit(s.radius[1], s.radius[2], s.height);
    for (int i = 0; i < 4; ++i) r[i] = std::max(0.f, s.radius[i]) * scale;
}

std::vector<CornerPoints> contour(const BoxShape& s) {
    float r[4];
    fit_radii(s, r);
    const float left = s.x, top = s.y, right = s.x + s.width, bottom = s.y + s.height;
    // For each corner: its point, the directions towards the box, the borders meeting there, the arc start.
    struct Corner {
        float cx, cy, sx, sy, bx, by, start;
    } corners[4] = {
        {left, top, 1, 1, s.border[3], s.border[0], 180},
        {right, top, -1, 1, s.border[1], s.border[0], 270},
        {right, bottom, -1, -1, s.border[1], s.border[2], 0},
        {left, bottom, 1, -1, s.border[3], s.border[2], 90},
    };
    std::vector<CornerPoints> out(4);
    for (int k = 0; k < 4; ++k) {
        const Corner& c = corners[k];
        // One segment per 2 units of radius, clamped to 2 to 16. A radius of 10 gives 5 segments
        // and 6 points. A radius of 0 gives 0 segments and a single point, at 45 degrees, which
        // lands on the corner itself.
        int segments = r[k] > 0 ? std::clamp(static_cast<int>(std::ceil(r[k] / 2)), 2, 16) : 0;
        Point outer_centre{c.cx + c.sx * r[k], c.cy + c.sy * r[k]};
        // The inner centre is offset by the larger of the radius and the border. When the border
        // is wider than the radius, the inner radius is 0 and the inner corner is square.
        Point inner_centre{c.cx + c.sx * std::max(r[k], c.bx), c.cy + c.sy * std::max(r[k], c.by)};
        float inner_rx = std::max(r[k] - c.bx, 0.f), inner_ry = std::max(r[k] - c.by, 0.f);
        for (int i = 0; i <= segments; ++i) {
            // Each arc sweeps 90 degrees from its start angle, with y pointing down. For the
            // top-left corner, 180 degrees is on the left side and 270 degrees is on the top.
            float angle = (c.start + (segments ? 90.f * static_cast<float>(i) / static_cast<float>(segments) : 45.f)) *
                          std::numbers::pi_v<float> / 180.f;
            float cos = std::cos(angle), sin = std::sin(angle);
            out[k].outer.push_back({outer_centre.x + cos * r[k], outer_centre.y + sin * r[k]});
            out[k].inner.push_back({inner_centre.x + cos * inner_rx, inner_centre.y + sin * inner_ry});
        }
    }
    return out;
}

Vertex vertex(Point p, Colour c, float u = 0, float v = 0) { return {p.x, p.y, c.red, c.green, c.blue, c.alpha, u, v}; }

}  // namespace

// The two triangles 0-1-2 and 0-2-3 have their indices offset by the number of vertices already in
// the mesh.
void append_quad(Mesh& mesh, float x0, float y0, float x1, float y1, Colour c, float u0, float v0, float u1, float v1) {
    auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back(vertex({x0, y0}, c, u0, v0));
    mesh.vertices.push_back(vertex({x1, y0}, c, u1, v0));
    mesh.vertices.push_back(vertex({x1, y1}, c, u1, v1));
    mesh.vertices.push_back(vertex({x0, y1}, c, u0, v1));
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

void append_background(Mesh& mesh, const BoxShape& shape, Colour colour) {
    // Nothing is added for a transparent colour or an empty box.
    if (colour.alpha == 0 || shape.width <= 0 || shape.height <= 0) return;
    auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back(vertex({shape.x + shape.width / 2, shape.y + shape.height / 2}, colour));
    for (const auto& corner : contour(shape))
        for (Point p : corner.inner) mesh.vertices.push_back(vertex(p, colour));
    // Count is the number of contour points, without the centre vertex. The modulo closes the fan
    // from the last point back to the first.
    auto count = static_cast<std::uint32_t>(mesh.vertices.size()) - base - 1;
    for (std::uint32_t i = 0; i < count; ++i)
        for (std::uint32_t index : {base, base + 1 + i, base + 1 + (i + 1) % count}) mesh.indices.push_back(index);
}

void append_border(Mesh& mesh, const BoxShape& shape, const Colour colours[4]) {
    if (shape.width <= 0 || shape.height <= 0) return;
    if (shape.border[0] <= 0 && shape.border[1] <= 0 && shape.border[2] <= 0 && shape.border[3] <= 0) return;
    // The ring as pairs of (outer, inner) points with the side each segment after a pair belongs to:
    // the first half of a corner's arc to the side before it, the second half to the side after it.
    struct Pair {
        Point outer, inner;
        int side;
    };
    std::vector<Pair> ring;
    auto corners = contour(shape);
    for (int k = 0; k < 4; ++k) {
        const auto& c = corners[static_cast<std::size_t>(k)];
        std::size_t n = c.outer.size();
        int before = (k + 3) % 4, after = k;  // side indices: 0 top, 1 right, 2 bottom, 3 left
        for (std::size_t i = 0; i < n; ++i) {
            // The first segments of an arc, up to half of them, go to the side before the corner.
            // For example, 6 points (5 segments) give the first two segments to the side before
            // and the rest to the side after. A single point belongs to the side after.
            int side = i + 1 < n && 2 * (i + 1) <= n - 1 ? before : after;
            ring.push_back({c.outer[i], c.inner[i], side});
        }
    }
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Pair& a = ring[i];
        // The last pair wraps to the first, which closes the left side from bottom-left to
        // top-left.
        const Pair& b = ring[(i + 1) % ring.size()];
        Colour colour = colours[a.side];
        // Each quad takes the side of the pair it starts from. It is skipped when that side's
        // colour is transparent or its width is 0 or less.
        if (colour.alpha == 0 || shape.border[a.side] <= 0) continue;
        auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back(vertex(a.outer, colour));
        mesh.vertices.push_back(vertex(b.outer, colour));
        mesh.vertices.push_back(vertex(b.inner, colour));
        mesh.vertices.push_back(vertex(a.inner, colour));
        for (std::uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + index);
    }
}

}  // namespace vexoui::engine
