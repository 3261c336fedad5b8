/*
 * Computes a reference texture sample for one fragment, plus the level-of-detail tile pair and
 * fraction. sampleTexture turns the fragment's uv into texel coordinates through pixel snapping,
 * halving, shifting, rounding and the tile's offsets, then mixes two mip levels or reads one
 * level. sampleLevel reads one or four taps at a level. Each tap goes through tapOf, which clamps,
 * wraps or mirrors, masks and shifts the coordinate and then decodes from TMEM or fetches the
 * texel directly. filterTaps blends the four taps, and levelOfDetail works apart from the rest,
 * from the fragment's derivatives and the mode bits.
 */
#include <algorithm>
#include <cmath>

#include "raster_reference_parts.hpp"

namespace testkit::raster {
namespace {

// Bits of GPUTile::flags tested below: coverage alpha changes the final alpha, raw coordinates
// skip pixel snapping and 1/128 rounding, TMEM sends taps through decoding, mipmaps choose level
// mixing, and half texel adds 0.5 to st.
constexpr std::uint32_t gpuTileCoverageAlpha = 1;
constexpr std::uint32_t gpuTileRawCoordinates = 2;
constexpr std::uint32_t gpuTileTmem = 8;
constexpr std::uint32_t gpuTileMipmaps = 16;
constexpr std::uint32_t gpuTileHalfTexel = 32;

// The value of omH bits 12-13 at which filterTaps averages the four taps; any nonzero value of
// those bits also asks for four taps outside copy cycles.
constexpr std::uint32_t filterAverage = 0x3000;

using Vec2 = std::array<float, 2>;
using Int2 = std::array<std::int32_t, 2>;

// In cms and cmt, bit 1 asks tapOf to clamp and bit 0 to mirror; a samplerChoice of 0 keeps the
// tile's own addressing rules.
struct TextureUse {
    std::uint32_t which, tile, cms, cmt, samplerChoice;
};

// Gives a result in [0, m) for positive m even when x is negative: x = -1, m = 4 gives -1 % 4 =
// -1, then -1 + 4 = 3.
std::int32_t floorModulo(std::int32_t x, std::int32_t m) {
    const std::int32_t r = x % m;
    return r < 0 ? r + m : r;
}

// The result takes the sign of x: (5.5, 2) gives 1.5, and (-5.5, 2) gives -1.5.
float remainderOf(float x, float y) { return x - y * std::trunc(x / y); }

// Mode 0 repeats, mode 1 mirrors and any other mode clamps. Mirroring with size 4 maps x = 5 to t
// = 5, so 2*4-1-5 = 2, and maps x = -1 to t = 7, so 0.
std::int32_t addressed(std::int32_t x, std::int32_t size, std::uint32_t mode) {
    if (mode == 0) return floorModulo(x, size);
    if (mode == 1) {
        const std::int32_t t = floorModulo(x, 2 * size);
        return t < size ? t : 2 * size - 1 - t;
    }
    return std::clamp(x, 0, size - 1);
}

// Clamping to the level's size makes any out-of-range texel read the nearest edge texel instead.
Colour fetch(const TextureSource& textures, std::uint32_t index, Int2 texel, std::uint32_t level) {
    const auto size = textures.size(index, level);
    return textures.texel(index, std::clamp(texel[0], 0, size[0] - 1), std::clamp(texel[1], 0, size[1] - 1), level);
}

Colour nearestTexel(const TextureSource& textures, std::uint32_t index, Int2 texel, std::uint32_t choice) {
    // Choices 1..9 become modes 0..8; modes/3 is the s mode and modes%3 the t mode. Choice 5 gives
    // modes 4, so both axes mirror; any other choice gives 8, so both axes clamp.
    const std::uint32_t modes = (choice >= 1 && choice <= 9) ? choice - 1 : 8;
    const auto size = textures.size(index, 0);
    return fetch(textures, index, {addressed(texel[0], size[0], modes / 3), addressed(texel[1], size[1], modes % 3)}, 0);
}

// Holds only references to sampleTexture's inputs, so every tap of one sample reads the same draw,
// tile and use, and a Sampling must not outlive that call.
struct Sampling {
    const Draw& draw;
    const TextureSource& textures;
    const TextureUse& use;
    const Lumora::RDPTile& t;
    const Lumora::GPUTile& g;
};

// Clamping runs before wrapping, and both run before masking and shifting. A nonzero sampler
// choice without TMEM decoding skips all of these for nearestTexel.
Colour tapOf(const Sampling& s, Int2 texel, Vec2 scale, std::uint32_t level) {
    const auto& params = s.draw.params;
    // Decoding needs both the draw's TMEM decode flag and the tile's TMEM bit.
    const bool decode = (params.flags & flagTmemDecode) != 0 && (s.g.flags & gpuTileTmem) != 0;
    if (s.use.samplerChoice != 0 && !decode) {
        return nearestTexel(s.textures, s.g.textureIndex, texel, s.use.samplerChoice);
    }
    texel[0] = clampCoordinate(texel[0], scale[0], s.t.uls, s.t.lrs, (s.use.cms & 2) != 0);
    texel[1] = clampCoordinate(texel[1], scale[1], s.t.ult, s.t.lrt, (s.use.cmt & 2) != 0);
    texel[0] = wrapCoordinate(texel[0], scale[0], s.t.masks, (s.use.cms & 1) != 0);
    texel[1] = wrapCoordinate(texel[1], scale[1], s.t.maskt, (s.use.cmt & 1) != 0);
    // The cast to unsigned comes before the mask, so any coordinate still negative after clamping
    // and wrapping is masked by its two's-complement bits.
    const std::uint32_t x = (static_cast<std::uint32_t>(texel[0]) & s.g.texelMask[0]) + s.g.texelShift[0];
    const std::uint32_t y = (static_cast<std::uint32_t>(texel[1]) & s.g.texelMask[1]) + s.g.texelShift[1];
    if (decode) {
        // The RDP tile's format, size, address, stride and palette are combined with omH bits
        // 14-15 to describe the TMEM read.
        const TmemTile tile{static_cast<std::uint32_t>(s.t.fmt),     static_cast<std::uint32_t>(s.t.siz),
                            static_cast<std::uint32_t>(s.t.address), static_cast<std::uint32_t>(s.t.stride),
                            params.omH & 0xC000u,                    static_cast<std::uint32_t>(s.t.palette)};
        return s.textures.tmemTexel(s.g.textureIndex, tile, x, y);
    }
    return fetch(s.textures, s.g.textureIndex, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, level);
}

Colour sampleLevel(const Sampling& s, Vec2 tc, std::uint32_t level, bool fourTaps) {
    // Level n divides both coordinates and scale by 2^n: level 2 turns tc 12.5 into 3.125.
    const float divisor = std::exp2(static_cast<float>(level));
    const Vec2 tcm{tc[0] / divisor, tc[1] / divisor};
    const Vec2 scale{s.g.tcScale[0] / divisor, s.g.tcScale[1] / divisor};
    // Because of the floor, f lies in [0, 1): tcm 3.25 gives base 3 and f 0.25, and tcm -0.25
    // gives base -1 and f 0.75.
    const Int2 base{static_cast<std::int32_t>(std::floor(tcm[0])), static_cast<std::int32_t>(std::floor(tcm[1]))};
    const Vec2 f{tcm[0] - static_cast<float>(base[0]), tcm[1] - static_cast<float>(base[1])};
    if (!fourTaps) return tapOf(s, base, scale, level);
    // The tap order is the base, then +t, then +s, then both; filterTaps relies on t[2] being the
    // s neighbour and t[1] the t neighbour.
    const std::array<Colour, 4> taps{tapOf(s, base, scale, level), tapOf(s, {base[0], base[1] + 1}, scale, level),
                                     tapOf(s, {base[0] + 1, base[1]}, scale, level),
                                     tapOf(s, {base[0] + 1, base[1] + 1}, scale, level)};
    return filterTaps(taps, f, (s.draw.params.flags & flagBilinear) != 0,
                      (s.draw.params.omH & 0x3000u) == filterAverage);
}

// With tile samplers on, the tile's own cms, cmt and native sampler are used. Otherwise they come
// from params.flags: bits 13-16 and 23-26 for texture 1 outside one-cycle mode, and bits 9-12 and
// 19-22 in every other case.
TextureUse textureUseOf(const Lumora::RenderParams& params, const Lumora::RDPTile& t, std::uint32_t which,
                        std::uint32_t tile) {
    if ((params.flags & flagTileSamplers) != 0) {
        return {which, tile, static_cast<std::uint32_t>(t.cms), static_cast<std::uint32_t>(t.cmt), t.nativeSampler};
    }
    const std::uint32_t f = params.flags;
    if (which == 1 && cycleTypeOf(params) != cycleOne) {
        return {which, tile, (f >> 13) & 3u, (f >> 15) & 3u, (f >> 23) & 15u};
    }
    return {which, tile, (f >> 9) & 3u, (f >> 11) & 3u, (f >> 19) & 15u};
}

// Linear interpolation per channel, with t left unclamped: t = 0 gives a and t = 1 gives b.
Colour mixed(const Colour& a, const Colour& b, float t) {
    Colour out;
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

}  // namespace

// The limit is the tile's span in quarter units, scaled and divided by 4, plus the rounded
// scale-1. With scale 1, ul 0 and lr 124, it is 124/4 + 0 = 31, so x is clamped into [0, 31] and
// then truncated.
std::int32_t clampCoordinate(std::int32_t x, float scale, float ul, float lr, bool clamp) {
    if (!clamp) return x;
    const float limit = (roundEven(scale * lr) - roundEven(scale * ul)) / 4.0f + roundEven(scale - 1.0f);
    return static_cast<std::int32_t>(std::min(std::max(static_cast<float>(x), 0.0f), limit));
}

// A mirrored x flips in every odd period of the scaled mask. With mask 8 and scale 1, x = 10 gives
// floorModulo(10, 16) = 10 >= 8, so 8-1-2 = 5; without mirroring it gives 2. A scaled mask of 0
// leaves x unchanged.
std::int32_t wrapCoordinate(std::int32_t x, float scale, std::int32_t mask, bool mirror) {
    const auto ms = static_cast<std::int32_t>(roundEven(static_cast<float>(mask) * scale));
    if (ms > 0 && mirror && floorModulo(x, 2 * ms) >= ms) return ms - 1 - floorModulo(x, ms);
    if (ms != 0) return floorModulo(x, ms);
    return x;
}

// Bilinear mixing works along s (t0 with t2, t1 with t3) and then along t. Averaging applies only
// within 1/128 of the texel centre. Otherwise a triangle of three taps is used: f = (0.25, 0.25)
// sums to under 1, giving t0 + (t2-t0)*0.25 + (t1-t0)*0.25.
Colour filterTaps(const std::array<Colour, 4>& t, std::array<float, 2> f, bool bilinear, bool average) {
    Colour out;
    if (bilinear) return mixed(mixed(t[0], t[2], f[0]), mixed(t[1], t[3], f[0]), f[1]);
    if (average && std::abs(f[0] - 0.5f) <= 1.0f / 128.0f && std::abs(f[1] - 0.5f) <= 1.0f / 128.0f) {
        for (int i = 0; i < 4; ++i) out[i] = (t[0][i] + t[1][i] + t[2][i] + t[3][i]) * 0.25f;
        return out;
    }
    for (int i = 0; i < 4; ++i) {
        out[i] = f[0] + f[1] >= 1.0f ? t[3][i] + (t[1][i] - t[3][i]) * (1.0f - f[0]) + (t[2][i] - t[3][i]) * (1.0f - f[1])
                                     : t[0][i] + (t[2][i] - t[0][i]) * f[0] + (t[1][i] - t[0][i]) * f[1];
    }
    return out;
}

// Returns a default LevelOfDetail when omH bit 16 is clear. Otherwise l is the largest absolute
// derivative. For l = 3 without sharpen or detail, tb = 1 and the fraction is 3/2-1 = 0.5, giving
// tiles 1 and 2, clamped to the last tile.
LevelOfDetail levelOfDetail(const Draw& draw, const Fragment& fragment) {
    const auto& params = draw.params;
    if ((params.omH & 0x10000u) == 0) return {};
    float l = std::max(std::max(std::abs(fragment.uvDx[0]), std::abs(fragment.uvDy[0])),
                       std::max(std::abs(fragment.uvDx[1]), std::abs(fragment.uvDy[1])));
    if ((params.flags & flagNativeLod) == 0) l *= draw.resolutionScale[1];
    const bool sharpen = (params.omH & 0x20000u) != 0;
    const bool detail = (params.omH & 0x40000u) != 0;
    if (sharpen || detail) l = std::max(l, draw.rdp.primLOD[1]);
    // log2 of a zero footprint is -infinity, and the -64 floor keeps the integer conversion
    // defined.
    const auto tb = static_cast<std::int32_t>(std::max(std::floor(std::log2(l)), -64.0f));
    float fraction = l / std::exp2(static_cast<float>(std::max(tb, 0))) - 1.0f;
    // For sharpening below one texel the fraction goes negative: l = 0.5 gives -0.5.
    if (sharpen && l < 1.0f) fraction = l - 1.0f;
    // An empty tile list counts as one tile, so last is 0 and the clamps below stay valid.
    const std::int32_t last = static_cast<std::int32_t>(std::max<std::size_t>(draw.rdpTiles.size(), 1)) - 1;
    std::int32_t tile;
    // Detail mode moves one tile further, and a negative fraction is replaced by l itself.
    if (detail) {
        tile = tb + 1;
        if (fraction < 0.0f) fraction = l;
    } else {
        tile = tb;
        // At or past the last tile the fraction is forced to 1.
        if (tb >= last) fraction = 1.0f;
    }
    // Sharpen and detail keep a negative fraction but not a negative tile; other modes floor the
    // fraction at 0. For l = 0.5 this gives fraction 0 and tiles 0 and 0.
    if (sharpen || detail) {
        tile = std::max(tile, 0);
    } else {
        fraction = std::max(fraction, 0.0f);
    }
    // Both tiles are clamped into [0, last], so the second may equal the first.
    return {fraction, static_cast<std::uint32_t>(std::clamp(tile, 0, last)),
            static_cast<std::uint32_t>(std::clamp(tile + 1, 0, last))};
}

// The at() lookups throw std::out_of_range for a tile index past either tile list.
Colour sampleTexture(const Draw& draw, const Fragment& fragment, const TextureSource& textures, std::uint32_t which,
                     std::uint32_t tile) {
    const auto& params = draw.params;
    const Lumora::RDPTile& t = draw.rdpTiles.at(tile);
    const Lumora::GPUTile& g = draw.gpuTiles.at(tile);
    const TextureUse use = textureUseOf(params, t, which, tile);
    const std::uint32_t cycle = cycleTypeOf(params);

    Vec2 uv = fragment.uv;
    const bool raw = (g.flags & gpuTileRawCoordinates) != 0;
    // Pixel snapping subtracts the derivative times the pixel's offset within its resolution-scale
    // cell. With r = 2 and x = 5, the offset is 1, so uv[0] -= uvDx[0].
    if (!raw && (params.flags & flagNoPixelSnap) == 0) {
        const float r = draw.resolutionScale[1];
        uv[0] -= remainderOf(static_cast<float>(fragment.x) + draw.horizontalMisalignment, r) * fragment.uvDx[0];
        uv[1] -= remainderOf(static_cast<float>(fragment.y), r) * fragment.uvDy[1];
    }
    // Coordinates are halved unless omH bit 19 is set or the draw uses clip space.
    const bool halfST = (params.omH & 0x80000u) == 0 && (params.flags & flagClipSpace) == 0;
    Vec2 st{uv[0] * (halfST ? 0.5f : 1.0f) * t.shifts, uv[1] * (halfST ? 0.5f : 1.0f) * t.shiftt};
    // Rounds st to steps of 1/128 of a texel.
    if (!raw) st = {roundEven(st[0] * 128.0f) / 128.0f, roundEven(st[1] * 128.0f) / 128.0f};
    // In one-cycle mode with clip space, texture 1 is offset by one texel in s.
    if (which == 1 && cycle == cycleOne && (params.flags & flagClipSpace) != 0) st[0] += 1.0f;
    if ((g.flags & gpuTileHalfTexel) != 0) st = {st[0] + 0.5f, st[1] + 0.5f};

    // uls and ult are in quarter texels, hence the 0.25.
    Vec2 tc{st[0] * g.tcScale[0] - t.uls * g.ulScale[0] * 0.25f, st[1] * g.tcScale[1] - t.ult * g.ulScale[1] * 0.25f};
    // Filtering is on when omH bits 12-13 are nonzero, except in copy cycles.
    const bool filtering = (params.omH & 0x3000u) != 0 && cycle != cycleCopy;
    // Raw coordinates without any filtering are snapped to eighths of a texel.
    if (!filtering && (params.flags & flagBilinear) == 0 && raw) {
        tc = {roundEven(tc[0] * 8.0f) / 8.0f, roundEven(tc[1] * 8.0f) / 8.0f};
    }

    const Sampling s{draw, textures, use, t, g};
    const Vec2 size{g.textureDimensions[0], g.textureDimensions[1]};
    const bool mipmaps = (g.flags & gpuTileMipmaps) != 0;
    Colour value;
    // The sampler path gets coordinates normalized by the texture's size, and gradients rescaled
    // by the same size-to-scale ratio.
    if (mipmaps && use.samplerChoice != 0) {
        const Vec2 gradientScale{size[0] / g.tcScale[0], size[1] / g.tcScale[1]};
        value = textures.linear(g.textureIndex, use.samplerChoice, {tc[0] / size[0], tc[1] / size[1]},
                                {fragment.uvDx[0] / gradientScale[0], fragment.uvDx[1] / gradientScale[1]},
                                {fragment.uvDy[0] / gradientScale[0], fragment.uvDy[1] / gradientScale[1]});
    } else {
        const bool fourTaps = filtering || (params.flags & flagBilinear) != 0;
        if (mipmaps) {
            const Vec2 sx{fragment.uvDx[0] * g.tcScale[0], fragment.uvDx[1] * g.tcScale[1]};
            const Vec2 sy{fragment.uvDy[0] * g.tcScale[0], fragment.uvDy[1] * g.tcScale[1]};
            // Below level -1 both levels are 0; the floor keeps a zero footprint from mixing in NaN.
            const float lambda = std::max(
                0.5f * std::log2(std::max(sx[0] * sx[0] + sx[1] * sx[1], sy[0] * sy[0] + sy[1] * sy[1])) - 0.25f,
                -1.0f);
            // textureDimensions[2] is the level count; a count of 0 still leaves level 0.
            const std::int32_t lastLevel = std::max(static_cast<std::int32_t>(g.textureDimensions[2]) - 1, 0);
            const float floorLambda = std::clamp(std::floor(lambda), -1.0f, static_cast<float>(lastLevel));
            // For lambda 1.3 with lastLevel 3, m0 = 1, m1 = 2 and the weight is 0.3. For lambda
            // 3.5, both levels are 3 and the weight of 0.5 mixes a level with itself.
            const auto m0 = static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(floorLambda), 0, lastLevel));
            const auto m1 =
                static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(floorLambda) + 1, 0, lastLevel));
            value = mixed(sampleLevel(s, tc, m0, fourTaps), sampleLevel(s, tc, m1, fourTaps),
                          lambda - std::floor(lambda));
        } else {
            value = sampleLevel(s, tc, 0, fourTaps);
        }
    }
    // Alpha is rounded to 8 or 16 bits, and bit 2 of its value decides 1 or 0: alpha 1.0 gives
    // 255, 255 % 8 = 7, bit 2 is set, so the result is 1.
    if ((g.flags & gpuTileCoverageAlpha) != 0) {
        const float scaleA = (params.flags & flagHighPrecision) != 0 ? 65535.0f : 255.0f;
        value[3] = ((static_cast<std::uint32_t>(roundEven(value[3] * scaleA)) % 8u) & 4u) != 0 ? 1.0f : 0.0f;
    }
    return value;
}

}  // namespace testkit::raster
