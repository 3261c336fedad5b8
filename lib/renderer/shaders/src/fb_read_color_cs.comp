#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Writes a colour target back to RDRAM pixels of fmt and siz, dithering 16-bit pixels.

#include "console_pixels.glsl"
#include "fb_common_constants.glsl"
#include "framebuffer_words.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1, r32ui) uniform writeonly uimageBuffer gOutput;
layout(set = 1, binding = 0) uniform texture2D gInput;

uint pixelValue(vec4 c, uvec2 p, uint i) {
    if (siz == 3u) {
        if (fmt != FB_FMT_RGBA) return 0u;
        return (channel8(c.r) << 24) | (channel8(c.g) << 16) | (channel8(c.b) << 8) | channel8(c.a);
    }
    if (siz == 2u) {
        if (fmt != FB_FMT_RGBA) return 0u;
        return packRGBA5551(c, ditherValue(ditherPattern, p, ditherRandomSeed, i), usesHDR != 0u);
    }
    // An 8-bit target keeps two neighbouring pixels in its red and green channels.
    if (siz == 1u && (fmt == FB_FMT_CI || fmt == FB_FMT_I)) return channel8((p.x & 1u) != 0u ? c.g : c.r);
    return 0u;
}

void main() {
    const uvec2 thread = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(thread, resolution))) return;
    const uvec2 p = offset + thread;
    const uint i = p.y * resolution.x + p.x;
    const vec4 c = texelFetch(gInput, ivec2(p), 0);
    imageStore(gOutput, int(i), uvec4(swapRdramOrder(pixelValue(c, p, i), siz)));
}
