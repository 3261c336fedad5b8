#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Copies the input texel at the truncated coordinate of uv scaled and scrolled.

layout(push_constant) uniform TextureCopyCB {
    vec2 uvScroll;
    vec2 uvScale;
};

layout(set = 0, binding = 1) uniform texture2D gInput;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

void main() {
    outColour = texelFetch(gInput, ivec2(uv * uvScale + uvScroll), 0);
}
