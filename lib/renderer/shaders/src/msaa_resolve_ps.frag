#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The mean of all SAMPLES samples of the input at the scaled and scrolled coordinate.

layout(push_constant) uniform TextureCopyCB {
    vec2 uvScroll;
    vec2 uvScale;
};

layout(set = 0, binding = 1) uniform texture2DMS gInput;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 outColour;

void main() {
    const ivec2 texel = ivec2(uv * uvScale + uvScroll);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i) sum += texelFetch(gInput, texel, i);
    outColour = sum * (1.0 / float(SAMPLES));
}
