/*
 * Computes on the CPU the colour one fragment produces, following the same render parameters the
 * shaders receive. rasterVertex maps vertex positions to the output space. rasterPixel runs the
 * per-fragment checks in a fixed order: front-face culling, the depth range, the decal depth test,
 * texture sampling, the colour combiner, the alpha compare, the coverage check, the blender, and
 * finally debug tints. Any discard returns the shared discarded output and skips the later steps.
 * Noise and the dither threshold come from a seed derived from the frame, the instance and the
 * pixel position.
 */
#include "testkit/raster_reference.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "raster_reference_parts.hpp"

namespace testkit::raster {
namespace {

// 16 rounds of TEA with the shaders' fixed key.
std::uint32_t teaFirstWord(std::uint32_t first, std::uint32_t second) {
    std::uint32_t v0 = first, v1 = second, sum = 0;
    for (int round = 0; round < 16; ++round) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + sum) ^ ((v1 >> 5) + 0xC8013EA4u);
        v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + sum) ^ ((v0 >> 5) + 0x7E95761Eu);
    }
    // Only the first word of the encrypted pair is returned; the second is dropped.
    return v0;
}

bool failsDecal(const Draw& draw, const Fragment& fragment) {
    const auto& params = draw.params;
    // The depth tolerance is the primitive depth delta when primitive depth is on; otherwise it is
    // the fragment's depth slope scaled by the vertical resolution scale.
    const float dz = (params.omL & omPrimitiveDepth) != 0 ? draw.rdp.primDepth[1]
                                                          : fragment.depthSlope * draw.resolutionScale[1];
    const float bg = fragment.backgroundDepth;
    const std::int32_t e = depthExponent(bg);
    const float zc = (params.flags & flagDepthClipOff) != 0 ? std::max(fragment.z, 0.0f) : fragment.z;
    // The floor on the tolerance shrinks as the stored depth's exponent grows, and it stops
    // shrinking at exponent 3. Exponent 0 gives 0.0005, while exponent 3 or higher gives
    // 0.0000625. The test fails when the gap is larger than both this floor and dz.
    return std::abs(zc - bg) > std::max(0.0005f / std::exp2(static_cast<float>(std::min(e, 3))), dz);
}

Colour colourOf(const float (&c)[4]) { return {c[0], c[1], c[2], c[3]}; }

Colour mixed(const Colour& a, const Colour& b, float t) {
    Colour out;
    for (int i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
}

}  // namespace

std::int32_t depthExponent(float depth) {
    // The depth is quantised to 18 bits, and the inverted value is masked to those 18 bits so that
    // counting its leading zeros counts the leading ones of the depth. Example: 0.5 becomes 131072
    // (0x20000), the inverse is 0x1FFFF, and countl_zero gives 15 - 14 = 1. A depth of 1.0 inverts
    // to 0, which gives 18, clamped to 7.
    const std::uint32_t zeros = ~static_cast<std::uint32_t>(roundEven(depth * 262143.0f)) & 0x3FFFFu;
    const std::int32_t leadingOnes = zeros == 0 ? 18 : std::countl_zero(zeros) - 14;
    return std::clamp(leadingOnes, 0, 7);
}

std::array<float, 4> rasterVertex(const Draw& draw, std::array<float, 4> p, std::array<float, 2> screenScale,
                                  std::array<float, 2> screenOffset) {
    const auto& params = draw.params;
    if ((params.flags & flagClipSpace) == 0) {
        // For pixel coordinates, x maps from [0, width] to [-1, 1] and y is flipped; for example,
        // with a width of 320, x = 0 gives -1 and x = 320 gives 1. Multiplying by w turns the
        // result back into a homogeneous position.
        p[0] = (p[0] - draw.resolution[0] * 0.5f) / (draw.resolution[0] * 0.5f);
        p[1] = (p[1] - draw.resolution[1] * 0.5f) / (-draw.resolution[1] * 0.5f);
        for (int i = 0; i < 3; ++i) p[i] *= p[3];
    }
    // The offset is multiplied by w so that it remains a plain offset after the perspective
    // divide.
    p[0] = p[0] * screenScale[0] + screenOffset[0] * p[3];
    p[1] = p[1] * screenScale[1] + screenOffset[1] * p[3];
    // The primitive depth is multiplied by w so that z/w equals the constant depth after the
    // divide.
    if (cycleTypeOf(params) != cycleCopy && (params.omL & omPrimitiveDepth) != 0) p[2] = draw.rdp.primDepth[0] * p[3];
    return {p[0], -p[1], p[2], p[3]};
}

PixelOutput rasterPixel(const Draw& draw, const Fragment& fragment, const TextureSource& textures) {
    const auto& params = draw.params;
    const std::uint32_t cycle = cycleTypeOf(params);
    const std::uint32_t flags = params.flags;
    const PixelOutput discarded{true, {}, {}};

    if (cycle != cycleCopy && (flags & flagCullFront) != 0 && fragment.frontFacing) return discarded;
    Colour shade = fragment.smoothColour;
    // Flat shading takes red, green and blue from the flat colour but keeps the smooth alpha.
    if ((flags & flagSmoothShade) == 0) shade = {fragment.flatColour[0], fragment.flatColour[1], fragment.flatColour[2],
                                                 fragment.smoothColour[3]};
    const float limit = ((flags & flagClipSpace) == 0 && (params.omL & omPrimitiveDepth) == 0) ? 0.998046875f : 1.0f;
    if (fragment.z > limit || ((flags & flagDepthClipOff) == 0 && fragment.z < 0.0f)) return discarded;
    // The decal depth test applies only when bits 10 and 11 of omL are both set.
    if (((params.omL >> 10) & 3u) == 3u && failsDecal(draw, fragment)) return discarded;

    const LevelOfDetail lod = levelOfDetail(draw, fragment);
    // This scale sets the coverage units used below: 255 per unit normally and 65535 in high
    // precision.
    const float scaleA = (flags & flagHighPrecision) != 0 ? 65535.0f : 255.0f;
    const Colour unused{0.0f, 0.0f, 0.0f, 1.0f};
    CombinerInputs inputs;
    inputs.texel0 = (flags & flagTexture0) != 0 ? sampleTexture(draw, fragment, textures, 0, lod.tile0) : unused;
    // In one-cycle mode, texel 1 uses the same tile as texel 0.
    inputs.texel1 = (flags & flagTexture1) != 0
                        ? sampleTexture(draw, fragment, textures, 1, cycle == cycleOne ? lod.tile0 : lod.tile1)
                        : unused;

    // The seed is x*y*instanceIndex mixed with the frame count, so every fragment where any of
    // these is zero shares a seed within a frame. Two linear congruential steps follow: the low 24
    // bits of s1 become the noise input and those of s2 become the dither threshold, both in [0,
    // 1).
    const std::uint32_t seed = teaFirstWord(
        draw.frameCount, draw.instanceIndex * static_cast<std::uint32_t>(fragment.y) * static_cast<std::uint32_t>(fragment.x));
    const std::uint32_t s1 = 1664525u * seed + 1013904223u;
    const std::uint32_t s2 = 1664525u * s1 + 1013904223u;
    const float ditherThreshold = static_cast<float>(s2 & 0xFFFFFFu) / 16777216.0f;

    inputs.prim = colourOf(draw.rdp.primColor);
    inputs.shade = shade;
    inputs.env = colourOf(draw.rdp.envColor);
    inputs.keyCenter = {draw.rdp.keyCenter[0], draw.rdp.keyCenter[1], draw.rdp.keyCenter[2]};
    inputs.keyScale = {draw.rdp.keyScale[0], draw.rdp.keyScale[1], draw.rdp.keyScale[2]};
    inputs.lodFraction = lod.fraction;
    inputs.primLodFraction = draw.rdp.primLOD[0];
    inputs.noise = static_cast<float>(s1 & 0xFFFFFFu) / 16777216.0f;
    inputs.k4 = static_cast<float>(draw.rdp.convertK[4]) / 255.0f;
    inputs.k5 = static_cast<float>(draw.rdp.convertK[5]) / 255.0f;
    const CombinerResult combined = combine(inputs, cycle, params.ccL, params.ccH);

    const std::uint32_t alphaCompare = params.omL & 3u;
    // Alpha compare mode 1 tests against the blend colour's alpha and mode 3 tests against the
    // per-pixel dither threshold. Modes 0 and 2 never discard here.
    if (alphaCompare == 1 && combined.compareAlpha < draw.rdp.blendColor[3]) return discarded;
    if (alphaCompare == 3 && combined.compareAlpha < ditherThreshold) return discarded;

    // Coverage is 8 units, and is scaled by the combined alpha when omL bit 12 is set. Example at
    // scale 255: an alpha of 0.1 gives 0.8/255, which is below 1/255, so the fragment is
    // discarded.
    const float cvg = 8.0f / scaleA * ((params.omL & 0x1000u) != 0 ? combined.colour[3] : 1.0f);
    if (cvg < 1.0f / scaleA) return discarded;

    const BlenderInputs blenderInputs{{combined.colour[0], combined.colour[1], combined.colour[2]},
                                      combined.colour[3],
                                      shade[3],
                                      colourOf(draw.rdp.blendColor),
                                      colourOf(draw.rdp.fogColor)};
    // Bits 5 and 6 of the flags choose the blender's output mode.
    const Blend blend = resolveBlender(blenderInputs, cycle, params.omL, (flags >> 5) & 3u);

    PixelOutput out;
    // Only the alpha of the blend factor carries blend.k, and only when the blender reads memory;
    // otherwise the factor is 1 everywhere.
    out.blendFactor = {1.0f, 1.0f, 1.0f, blenderReadsMemory(cycle, params.omL) ? blend.k : 1.0f};
    float alpha = 0.0f;
    // omL bits 8 and 9 choose the output alpha: coverage capped at 7 units, raw coverage, a
    // constant 7 units, or zero.
    switch ((params.omL >> 8) & 3u) {
    case 0: alpha = std::min(cvg, 7.0f / scaleA); break;
    case 1: alpha = cvg; break;
    case 2: alpha = 7.0f / scaleA; break;
    default: break;
    }
    out.colour = {blend.res[0], blend.res[1], blend.res[2], alpha};
    if (draw.highlightColor != 0) {
        Colour highlight;
        // The highlight is packed RGBA, with red in the top byte, and its own alpha sets how
        // strongly it is mixed in.
        for (int i = 0; i < 4; ++i) highlight[i] = static_cast<float>((draw.highlightColor >> (24 - 8 * i)) & 0xFFu) / 255.0f;
        out.colour = mixed(out.colour, highlight, highlight[3]);
    }
    if (draw.viewUbershaders != 0) {
        const Colour red{1.0f, 0.0f, 0.0f, out.colour[3]};
        // Mixing halfway towards red keeps the alpha, since red carries the current alpha.
        out.colour = mixed(out.colour, red, 0.5f);
    }
    return out;
}

}  // namespace testkit::raster
