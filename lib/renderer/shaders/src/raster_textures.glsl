// The textures of a draw's tiles. With descriptor indexing every texture and TMEM image of
// the frame is bound and a tile names its own by `textureIndex`; without, the draw's eight
// tiles have a texture and a sampler each and TMEM images are 4,096-byte slices of one
// buffer. Texel reads are clamped to the texture: a tile record never reads outside it.

layout(set = 0, binding = 7) uniform sampler gLinearWrapWrapSampler;
layout(set = 0, binding = 8) uniform sampler gLinearWrapMirrorSampler;
layout(set = 0, binding = 9) uniform sampler gLinearWrapClampSampler;
layout(set = 0, binding = 10) uniform sampler gLinearMirrorWrapSampler;
layout(set = 0, binding = 11) uniform sampler gLinearMirrorMirrorSampler;
layout(set = 0, binding = 12) uniform sampler gLinearMirrorClampSampler;
layout(set = 0, binding = 13) uniform sampler gLinearClampWrapSampler;
layout(set = 0, binding = 14) uniform sampler gLinearClampMirrorSampler;
layout(set = 0, binding = 15) uniform sampler gLinearClampClampSampler;

#ifdef DESCRIPTOR_INDEXING
#extension GL_EXT_nonuniform_qualifier : require

layout(set = 1, binding = 0) uniform texture2D gTextures[];
layout(set = 2, binding = 0) uniform utexture1D gTMEM[];

#define TILE_TEXTURE(tile, index) gTextures[nonuniformEXT(index)]

vec4 sampleLinear(uint tile, uint index, uint samplerChoice, vec2 coord, vec2 dx, vec2 dy) {
    switch (samplerChoice) {
    case 1u: return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearWrapWrapSampler), coord, dx, dy);
    case 2u: return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearWrapMirrorSampler), coord, dx, dy);
    case 3u: return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearWrapClampSampler), coord, dx, dy);
    case 4u: return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearMirrorWrapSampler), coord, dx, dy);
    case 5u:
        return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearMirrorMirrorSampler), coord, dx, dy);
    case 6u: return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearMirrorClampSampler), coord, dx, dy);
    case 7u: return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearClampWrapSampler), coord, dx, dy);
    case 8u: return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearClampMirrorSampler), coord, dx, dy);
    default:
        return textureGrad(sampler2D(gTextures[nonuniformEXT(index)], gLinearClampClampSampler), coord, dx, dy);
    }
}

uint tmemImage;

uint tmemByte(uint index) {
    return texelFetch(gTMEM[nonuniformEXT(tmemImage)], int(index), 0).r;
}

ivec2 tileTextureSize(uint tile, uint index, int level) {
    return textureSize(gTextures[nonuniformEXT(index)], level);
}

vec4 tileTexel(uint tile, uint index, ivec2 texel, int level) {
    const ivec2 size = textureSize(gTextures[nonuniformEXT(index)], level);
    return texelFetch(gTextures[nonuniformEXT(index)], clamp(texel, ivec2(0), size - 1), level);
}

#else

layout(set = 1, binding = 0) uniform texture2D gTileTexture0;
layout(set = 1, binding = 1) uniform texture2D gTileTexture1;
layout(set = 1, binding = 2) uniform texture2D gTileTexture2;
layout(set = 1, binding = 3) uniform texture2D gTileTexture3;
layout(set = 1, binding = 4) uniform texture2D gTileTexture4;
layout(set = 1, binding = 5) uniform texture2D gTileTexture5;
layout(set = 1, binding = 6) uniform texture2D gTileTexture6;
layout(set = 1, binding = 7) uniform texture2D gTileTexture7;
layout(set = 1, binding = 8) uniform sampler gTileSampler0;
layout(set = 1, binding = 9) uniform sampler gTileSampler1;
layout(set = 1, binding = 10) uniform sampler gTileSampler2;
layout(set = 1, binding = 11) uniform sampler gTileSampler3;
layout(set = 1, binding = 12) uniform sampler gTileSampler4;
layout(set = 1, binding = 13) uniform sampler gTileSampler5;
layout(set = 1, binding = 14) uniform sampler gTileSampler6;
layout(set = 1, binding = 15) uniform sampler gTileSampler7;

layout(set = 2, binding = 0, std430) readonly buffer TMEMPool {
    uint words[];
} gTMEMPool;

// Expands `body(texture, sampler)` for the draw's tile `tile`.
#define FOR_TILE(tile, body)                                  \
    switch (tile) {                                           \
    case 0u: body(gTileTexture0, gTileSampler0);              \
    case 1u: body(gTileTexture1, gTileSampler1);              \
    case 2u: body(gTileTexture2, gTileSampler2);              \
    case 3u: body(gTileTexture3, gTileSampler3);              \
    case 4u: body(gTileTexture4, gTileSampler4);              \
    case 5u: body(gTileTexture5, gTileSampler5);              \
    case 6u: body(gTileTexture6, gTileSampler6);              \
    default: body(gTileTexture7, gTileSampler7);              \
    }

vec4 sampleLinear(uint tile, uint index, uint samplerChoice, vec2 coord, vec2 dx, vec2 dy) {
#define SAMPLE_LINEAR(texture, tileSampler) return textureGrad(sampler2D(texture, tileSampler), coord, dx, dy)
    FOR_TILE(tile, SAMPLE_LINEAR)
#undef SAMPLE_LINEAR
}

uint tmemImage;

uint tmemByte(uint index) {
    const uint byteAddress = tmemImage * 4096u + index;
    return (gTMEMPool.words[byteAddress >> 2] >> ((byteAddress & 3u) * 8u)) & 0xFFu;
}

ivec2 tileTextureSize(uint tile, uint index, int level) {
#define SIZE_OF(texture, tileSampler) return textureSize(texture, level)
    FOR_TILE(tile, SIZE_OF)
#undef SIZE_OF
}

vec4 tileTexel(uint tile, uint index, ivec2 texel, int level) {
    const ivec2 clamped = clamp(texel, ivec2(0), tileTextureSize(tile, index, level) - 1);
#define FETCH(texture, tileSampler) return texelFetch(texture, clamped, level)
    FOR_TILE(tile, FETCH)
#undef FETCH
}

#endif
