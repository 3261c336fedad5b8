#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Shows a framebuffer's colour image as a tile of another pixel size and format would
// sample it, through the palette in the upper half of TMEM where the tile uses one.

#include "console_pixels.glsl"
#include "framebuffer_words.glsl"

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant) uniform FbReinterpretCB {
    uvec2 resolution;
    float sampleScale;
    uint srcSiz;
    uint srcFmt;
    uint dstSiz;
    uint dstFmt;
    uint tlutFormat;
    uint ditherPattern;
    uint ditherRandomSeed;
    uvec2 ditherOffset;
    uint usesHDR;
};

layout(set = 0, binding = 1) uniform texture2D gInputColor;
layout(set = 0, binding = 2) uniform utexture1D gInputTLUT;
layout(set = 0, binding = 3) uniform writeonly image2D gOutput;

const uint TLUT_RGBA16 = 0x8000u;
const uint TLUT_IA16 = 0xC000u;

uint tmemByte(uint index) {
    return texelFetch(gInputTLUT, int(index & 4095u), 0).r;
}

vec4 paletteColour(vec4 col, uint sx, uint x, uint y) {
    const uvec2 p = uvec2(sx, y) + ditherOffset;
    const uint i = p.y * resolution.x + p.x;
    const uint w = packRGBA5551(col, ditherValue(ditherPattern, p, ditherRandomSeed, i), usesHDR != 0u);
    const uint index = (x & 1u) == 0u ? (w >> 8) & 0xFFu : w & 0xFFu;
    const uint entry = (tmemByte(2048u + 8u * index) << 8) | tmemByte(2048u + 8u * index + 1u);
    const uint kind = tlutFormat - 1u;
    if (kind == TLUT_RGBA16) return unpackRGBA5551(entry);
    if (kind == TLUT_IA16) return vec4(vec3(float(entry >> 8)), float(entry & 0xFFu)) / 255.0;
    return vec4(0.0, 0.0, 0.0, 1.0);
}

// An 8-bit colour image keeps two neighbouring pixels in its red and green channels.
uint eightBitValue(vec4 col, uint sx) {
    const float v = (sx & 1u) == 0u ? col.r : col.g;
    return uint(roundEven(clamp(v, 0.0, 1.0) * 255.0));
}

vec4 intensityAlpha16(vec4 col) {
    const uvec4 c = uvec4(roundEven(clamp(col * 1023.0, 0.0, 1023.0)));
    const uint w = (c.r << 22) | (c.g << 12) | (c.b << 2) | (c.a > 0u ? 3u : 0u);
    const float intensity = float((w >> 16) & 0xFFFFu);
    return vec4(vec3(intensity), float(w & 0xFFFFu)) / 65535.0;
}

void main() {
    const uvec2 thread = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(thread, resolution))) return;
    const uint sx = uint(floor(float(thread.x) * sampleScale));
    const vec4 col = texelFetch(gInputColor, ivec2(sx, thread.y), 0);
    vec4 result = col;
    if (srcFmt == FB_FMT_RGBA && srcSiz == 2u && dstSiz == 1u && tlutFormat > 0u) {
        result = paletteColour(col, sx, thread.x, thread.y);
    } else if (srcSiz == 1u && dstSiz == 1u && (dstFmt == FB_FMT_CI || dstFmt == FB_FMT_I)) {
        result = vec4(float(eightBitValue(col, sx))) / 255.0;
    } else if (srcSiz == 1u && dstFmt == FB_FMT_IA && dstSiz == 1u) {
        const uint b = eightBitValue(col, sx);
        const uint h = b >> 4;
        const uint l = b & 15u;
        result = vec4(vec3(float((h << 4) | h)), float((l << 4) | l)) / 255.0;
    } else if (srcFmt == FB_FMT_RGBA && srcSiz == 2u && dstFmt == FB_FMT_IA && dstSiz == 2u) {
        result = intensityAlpha16(col);
    }
    imageStore(gOutput, ivec2(thread), result);
}
