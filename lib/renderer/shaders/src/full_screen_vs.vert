#version 450
// The shared vertex stage of the full-screen passes: one triangle without vertex input
// that covers the target, with uv (0, 0) at its top-left and (1, 1) at its bottom-right.
// With POSITION_ONLY defined it writes no uv, for the pixel stages that address their
// inputs by the pixel's own coordinates.

#ifndef POSITION_ONLY
layout(location = 0) out vec2 outUV;
#endif

void main() {
    const vec2 uv = vec2(gl_VertexIndex == 2 ? 2.0 : 0.0, gl_VertexIndex == 1 ? 2.0 : 0.0);
#ifndef POSITION_ONLY
    outUV = uv;
#endif
    gl_Position = vec4(uv * 2.0 - 1.0, 1.0, 1.0);
}
