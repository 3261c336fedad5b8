#version 450
// One triangle that covers the viewport, with texture coordinates running from 0 to 1
// across it: vertices 0, 1 and 2 land on (-1, -1), (3, -1) and (-1, 3).

layout(location = 0) out vec2 outCoordinate;

void main() {
    const vec2 corner = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    outCoordinate = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
