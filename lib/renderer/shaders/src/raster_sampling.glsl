// Texture sampling of the raster pixel function: texture coordinates, clamping, mirroring
// and wrapping, TMEM decoding and the console's filters. Needs raster_records.glsl and
// raster_textures.glsl.

const uint GPU_TILE_COVERAGE_ALPHA = 1u;
const uint GPU_TILE_RAW_COORDINATES = 2u;
const uint GPU_TILE_TMEM = 8u;
const uint GPU_TILE_MIPMAPS = 16u;
const uint GPU_TILE_HALF_TEXEL = 32u;

const uint CLAMP_MIRROR = 1u;
const uint CLAMP_CLAMP = 2u;

const uint FILTER_POINT = 0u;
const uint FILTER_AVERAGE = 0x3000u;

// What one texture of a draw is sampled with.
struct TextureUse {
    uint which;
    uint tile;
    uint cms;
    uint cmt;
    uint samplerChoice;
};

// The derivative-dependent inputs of the pixel, taken before anything is discarded.
struct PixelFootprint {
    vec2 uv;
    vec2 snappedUV;
    vec2 dx;
    vec2 dy;
};

float remainderOf(float x, float y) {
    return x - y * trunc(x / y);
}

// The remainder rounded toward minus infinity.
int floorModulo(int x, int m) {
    const int r = x - m * (x / m);
    return r < 0 ? r + m : r;
}

int clampCoordinate(int x, float scale, float ul, float lr, bool clampBit) {
    if (!clampBit) return x;
    const float limit = (roundEven(scale * lr) - roundEven(scale * ul)) / 4.0 + roundEven(scale - 1.0);
    return int(min(max(float(x), 0.0), limit));
}

int wrapCoordinate(int x, float scale, int mask, bool mirror) {
    const int ms = int(roundEven(float(mask) * scale));
    if (ms > 0 && mirror && floorModulo(x, 2 * ms) >= ms) return ms - 1 - floorModulo(x, ms);
    if (ms != 0) return floorModulo(x, ms);
    return x;
}

// Nearest sampling at a texel centre, done by hand with the address modes of sampler
// `choice` (1 to 9: wrap, mirror and clamp of S times those of T).
int addressed(int x, int size, uint mode) {
    if (mode == 0u) return floorModulo(x, size);
    if (mode == 1u) {
        const int t = floorModulo(x, 2 * size);
        return t < size ? t : 2 * size - 1 - t;
    }
    return clamp(x, 0, size - 1);
}

vec4 nearestTexel(uint tile, uint index, ivec2 texel, uint choice) {
    const uint modes = (choice >= 1u && choice <= 9u) ? choice - 1u : 8u;
    const ivec2 size = tileTextureSize(tile, index, 0);
    return tileTexel(tile, index, ivec2(addressed(texel.x, size.x, modes / 3u), addressed(texel.y, size.y, modes % 3u)), 0);
}

vec4 tapOf(RenderParams params, TextureUse use, RDPTile t, GPUTile g, ivec2 texel, vec2 scale, int level) {
    if (use.samplerChoice != 0u && !((params.flags & FLAG_TMEM_DECODE) != 0u && (g.flags & GPU_TILE_TMEM) != 0u)) {
        return nearestTexel(use.tile, g.textureIndex, texel, use.samplerChoice);
    }
    texel.x = clampCoordinate(texel.x, scale.x, t.uls, t.lrs, (use.cms & CLAMP_CLAMP) != 0u);
    texel.y = clampCoordinate(texel.y, scale.y, t.ult, t.lrt, (use.cmt & CLAMP_CLAMP) != 0u);
    texel.x = wrapCoordinate(texel.x, scale.x, t.masks, (use.cms & CLAMP_MIRROR) != 0u);
    texel.y = wrapCoordinate(texel.y, scale.y, t.maskt, (use.cmt & CLAMP_MIRROR) != 0u);
    const uvec2 masked = (uvec2(texel) & g.texelMask) + g.texelShift;
    if ((params.flags & FLAG_TMEM_DECODE) != 0u && (g.flags & GPU_TILE_TMEM) != 0u) {
        tmemImage = g.textureIndex;
        const TmemTile tile = TmemTile(uint(t.fmt), uint(t.siz), uint(t.address), uint(t.stride),
                                       params.omH & 0xC000u, uint(t.palette));
        return vec4(decodeTmemTexel(tile, masked)) / 255.0;
    }
    return tileTexel(use.tile, g.textureIndex, ivec2(masked), level);
}

vec4 filterTaps(vec4 t0, vec4 t1, vec4 t2, vec4 t3, vec2 f, bool bilinear, bool average) {
    if (bilinear) return mix(mix(t0, t2, f.x), mix(t1, t3, f.x), f.y);
    if (average && all(lessThanEqual(abs(f - 0.5), vec2(1.0 / 128.0)))) return (t0 + t1 + t2 + t3) * 0.25;
    if (f.x + f.y >= 1.0) return t3 + (t1 - t3) * (1.0 - f.x) + (t2 - t3) * (1.0 - f.y);
    return t0 + (t2 - t0) * f.x + (t1 - t0) * f.y;
}

// The taps and levels are loops, not copies: the pixel function stays small enough for
// drivers to compile quickly.
vec4 sampleLevel(RenderParams params, TextureUse use, RDPTile t, GPUTile g, vec2 tc, int level, bool fourTaps) {
    const float divisor = exp2(float(level));
    const vec2 tcm = tc / divisor;
    const vec2 scale = g.tcScale / divisor;
    const ivec2 base = ivec2(floor(tcm));
    const vec2 f = tcm - vec2(base);
    vec4 taps[4];
    const int tapCount = fourTaps ? 4 : 1;
    RASTER_UNROLL for (int k = 0; k < 4; ++k) {
        if (k < tapCount) taps[k] = tapOf(params, use, t, g, base + ivec2(k >> 1, k & 1), scale, level);
    }
    if (!fourTaps) return taps[0];
    return filterTaps(taps[0], taps[1], taps[2], taps[3], f, (params.flags & FLAG_BILINEAR) != 0u,
                      (params.omH & 0x3000u) == FILTER_AVERAGE);
}

TextureUse textureUseOf(RenderParams params, RDPTile t, uint which, uint tile) {
    if ((params.flags & FLAG_TILE_SAMPLERS) != 0u) return TextureUse(which, tile, uint(t.cms), uint(t.cmt), t.nativeSampler);
    const bool own = which == 1u && cycleTypeOf(params) != CYCLE_TYPE_ONE;
    const uint f = params.flags;
    return own ? TextureUse(which, tile, (f >> 13) & 3u, (f >> 15) & 3u, (f >> 23) & 15u)
               : TextureUse(which, tile, (f >> 9) & 3u, (f >> 11) & 3u, (f >> 19) & 15u);
}

vec4 sampleTexture(RenderParams params, RenderIndices draw, uint which, uint tile, PixelFootprint px, float scaleA) {
    const RDPTile t = RDPTiles[draw.rdpTileIndex + tile];
    const GPUTile g = GPUTiles[draw.rdpTileIndex + tile];
    const TextureUse use = textureUseOf(params, t, which, tile);
    const uint cycle = cycleTypeOf(params);

    const bool raw = (g.flags & GPU_TILE_RAW_COORDINATES) != 0u;
    const bool halfST = (params.omH & OTHER_MODE_H_TEXTURE_PERSPECTIVE) == 0u && (params.flags & FLAG_CLIP_SPACE_POSITIONS) == 0u;
    vec2 st = (raw ? px.uv : px.snappedUV) * (halfST ? 0.5 : 1.0) * vec2(t.shifts, t.shiftt);
    if (!raw) st = roundEven(st * 128.0) / 128.0;
    if (which == 1u && cycle == CYCLE_TYPE_ONE && (params.flags & FLAG_CLIP_SPACE_POSITIONS) != 0u) st.x += 1.0;
    if ((g.flags & GPU_TILE_HALF_TEXEL) != 0u) st += 0.5;

    vec2 tc = st * g.tcScale - vec2(t.uls, t.ult) * g.ulScale * 0.25;
    const bool filtering = (params.omH & 0x3000u) != FILTER_POINT && cycle != CYCLE_TYPE_COPY;
    if (!filtering && (params.flags & FLAG_BILINEAR) == 0u && raw) tc = roundEven(tc * 8.0) / 8.0;

    const vec2 size = g.textureDimensions.xy;
    const bool mipmaps = (g.flags & GPU_TILE_MIPMAPS) != 0u;
    vec4 value;
    if (mipmaps && use.samplerChoice != 0u) {
        const vec2 gradientScale = size / g.tcScale;
        value = sampleLinear(tile, g.textureIndex, use.samplerChoice, tc / size, px.dx / gradientScale,
                             px.dy / gradientScale);
    } else {
        const bool fourTaps = filtering || (params.flags & FLAG_BILINEAR) != 0u;
        int levels[2] = {0, 0};
        float levelMix = 0.0;
        if (mipmaps) {
            const vec2 sx = px.dx * g.tcScale;
            const vec2 sy = px.dy * g.tcScale;
            // Below level -1 both levels are 0; the floor keeps a zero footprint from mixing in NaN.
            const float lambda = max(0.5 * log2(max(dot(sx, sx), dot(sy, sy))) - 0.25, -1.0);
            const int lastLevel = max(int(g.textureDimensions.z) - 1, 0);
            const float floorLambda = clamp(floor(lambda), -1.0, float(lastLevel));
            levels[0] = clamp(int(floorLambda), 0, lastLevel);
            levels[1] = clamp(int(floorLambda) + 1, 0, lastLevel);
            levelMix = fract(lambda);
        }
        vec4 values[2];
        const int levelCount = mipmaps ? 2 : 1;
        RASTER_UNROLL for (int i = 0; i < 2; ++i) {
            if (i < levelCount) values[i] = sampleLevel(params, use, t, g, tc, levels[i], fourTaps);
        }
        value = mipmaps ? mix(values[0], values[1], levelMix) : values[0];
    }
    if ((g.flags & GPU_TILE_COVERAGE_ALPHA) != 0u) {
        value.a = ((uint(roundEven(value.a * scaleA)) % 8u) & 4u) != 0u ? 1.0 : 0.0;
    }
    return value;
}
