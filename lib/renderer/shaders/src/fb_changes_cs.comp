#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Decodes framebuffer pixels the game wrote into RDRAM into the change images. With
// COMPARE defined a pixel equal to the previous contents is marked unchanged and every
// changed pixel is counted; without it every pixel counts as changed.

#include "console_pixels.glsl"
#include "fb_common_constants.glsl"
#include "framebuffer_words.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
#ifdef COMPARE
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3, std430) buffer OutputCount {
    uint gOutputCount[];
};
#endif
layout(set = 1, binding = 0) uniform writeonly image2D gOutputChangeColor;
layout(set = 1, binding = 1) uniform writeonly image2D gOutputChangeDepth;
layout(set = 1, binding = 2) uniform writeonly uimage2D gOutputChangeBoolean;

vec4 decodeColour(uint v) {
    if (siz == 3u && fmt == FB_FMT_RGBA) {
        return vec4((v >> 24) & 255u, (v >> 16) & 255u, (v >> 8) & 255u, v & 255u) / 255.0;
    }
    if (siz == 2u && fmt == FB_FMT_RGBA) return unpackRGBA5551(v);
    if (siz == 1u) return vec4(float(v)) / 255.0;
    return vec4(0.0);
}

void main() {
    const uvec2 thread = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(thread, resolution))) return;
    const int i = int(thread.y * resolution.x + thread.x);
    const ivec2 p = ivec2(offset + thread);
    const uint word = texelFetch(gNewInput, i).r;
#ifdef COMPARE
    if (word == texelFetch(gCurInput, i).r) {
        imageStore(gOutputChangeBoolean, p, uvec4(0u));
        return;
    }
#endif
    const uint v = swapRdramOrder(word, siz);
    if (fmt == FB_FMT_DEPTH) {
        imageStore(gOutputChangeDepth, p, vec4(decodeDepth(v)));
    } else {
        imageStore(gOutputChangeColor, p, decodeColour(v));
    }
    imageStore(gOutputChangeBoolean, p, uvec4(1u));
#ifdef COMPARE
    atomicAdd(gOutputCount[0], 1u);
#endif
}
