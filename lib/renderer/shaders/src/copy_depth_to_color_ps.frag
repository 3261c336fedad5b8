#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Converts a depth image into console depth values shown as RGBA5551 colour. With SAMPLES
// defined the input is multisampled and the smallest depth of its samples is converted.

#include "console_pixels.glsl"

#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif

layout(location = 0) out vec4 outColour;

void main() {
    const ivec2 pixel = ivec2(gl_FragCoord.xy);
#ifdef SAMPLES
    float depth = 1.0;
    for (int i = 0; i < SAMPLES; ++i) depth = min(depth, texelFetch(gInput, pixel, i).r);
#else
    const float depth = texelFetch(gInput, pixel, 0).r;
#endif
    outColour = unpackRGBA5551(encodeDepth(depth));
}
