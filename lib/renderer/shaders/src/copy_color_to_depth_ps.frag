#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Converts a colour image that holds console depth values, packed as RGBA5551, into depth.
// With SAMPLES defined the input is multisampled and the smallest depth of its samples wins.

#include "console_pixels.glsl"

layout(push_constant) uniform RenderTargetCopyCB {
    uint usesHDR;
};

#ifdef SAMPLES
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif

layout(location = 0) out vec4 outColour;

float depthOf(vec4 colour) {
    return decodeDepth(packRGBA5551(colour, 0u, usesHDR != 0u));
}

void main() {
    const ivec2 pixel = ivec2(gl_FragCoord.xy);
#ifdef SAMPLES
    float depth = 1.0;
    for (int i = 0; i < SAMPLES; ++i) depth = min(depth, depthOf(texelFetch(gInput, pixel, i)));
#else
    const float depth = depthOf(texelFetch(gInput, pixel, 0));
#endif
    outColour = vec4(0.0);
    gl_FragDepth = depth;
}
