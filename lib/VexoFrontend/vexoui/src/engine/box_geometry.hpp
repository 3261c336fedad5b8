#pragma once
// Triangles of an element's box: the background inside the border and the border ring with per-side
// widths and colours, both following rounded corners.

#include <vector>

#include "vexoui/engine/property.hpp"
#include "vexoui/engine/render_interface.hpp"

namespace vexoui::engine {

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    bool empty() const { return indices.empty(); }
};

struct BoxShape {
    float x, y, width, height;
    float border[4];  // top, right, bottom, left
    float radius[4];  // top-left, top-right, bottom-right, bottom-left
};

void append_background(Mesh& mesh, const BoxShape& shape, Colour colour);
void append_border(Mesh& mesh, const BoxShape& shape, const Colour colours[4]);
// An axis-aligned rectangle with a texture coordinate at each corner.
void append_quad(Mesh& mesh, float x0, float y0, float x1, float y1, Colour colour, float u0 = 0, float v0 = 0,
                 float u1 = 1, float v1 = 1);

}  // namespace vexoui::engine
