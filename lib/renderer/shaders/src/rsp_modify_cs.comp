#version 450
// Screen-space modifications of RSP vertices: depth, line widening and positions.

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform RSPModifyCB {
    uint modifyCount;
};

layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2, std430) buffer ScreenPos { vec4 screenPos[]; };

void main() {
    const uint t = gl_GlobalInvocationID.x;
    if (t >= modifyCount) return;
    const uint w0 = texelFetch(srcModifyPos, int(2u * t)).r;
    const uint w1 = texelFetch(srcModifyPos, int(2u * t + 1u)).r;
    const uint kind = w0 & 3u;
    const uint i = w0 >> 2;
    if (kind == 1u) {
        screenPos[i].z = float(w1) / 65536.0;
    } else if (kind == 2u) {
        const uint j = w1 >> 9;
        const float width = float(w1 & 0xFFu) * 0.5 + 1.5;
        const float h = (w1 & 0x100u) != 0u ? width * -0.5 : width * 0.5;
        const vec2 delta = screenPos[j].xy - screenPos[i].xy;
        const float length = length(delta);
        const vec2 e = length > 0.0 ? delta / length : vec2(1.0, 0.0);
        screenPos[i].xy += vec2(-e.y, e.x) * h;
    } else {
        screenPos[i].x = float(int(w1) >> 16) * 0.25;
        screenPos[i].y = float((int(w1) << 16) >> 16) * 0.25;
    }
}
