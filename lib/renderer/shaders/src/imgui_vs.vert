#version 450
// The inspector's UI vertices: positions in display pixels mapped to clip space by a scale
// and an offset, texture coordinates and a packed colour passed on.

layout(push_constant) uniform InspectorCB {
    vec2 scale;
    vec2 translate;
};

layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUV;
layout(location = 2) in vec4 inColour;

layout(location = 0) out vec4 colour;
layout(location = 1) out vec2 uv;

void main() {
    colour = inColour;
    uv = inUV;
    gl_Position = vec4(inPosition * scale + translate, 0.0, 1.0);
}
