#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
// Decodes the texels one RDP tile reads from TMEM into an RGBA image, with or without a
// palette in the upper half of TMEM.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(push_constant) uniform TextureDecodeCB {
    uvec2 Resolution;
    uint fmt;
    uint siz;
    uint address;
    uint stride;
    uint tlut;
    uint palette;
};

layout(set = 0, binding = 1) uniform utexture1D TMEM;
layout(set = 0, binding = 2, rgba8) uniform writeonly image2D RGBA32;

uint tmemByte(uint index) {
    return texelFetch(TMEM, int(index), 0).r;
}

#include "tmem_decode.glsl"

void main() {
    const uvec2 texel = gl_GlobalInvocationID.xy;
    if (texel.x >= Resolution.x || texel.y >= Resolution.y) return;
    const TmemTile tile = TmemTile(fmt, siz, address, stride, tlut, palette);
    imageStore(RGBA32, ivec2(texel), vec4(decodeTmemTexel(tile, texel)) / 255.0);
}
