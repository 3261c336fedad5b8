/*
 * Evaluates the colour combiner for one fragment, using the per-cycle formula (A - B) * C + D on
 * colour and alpha. Each raw selector field is decoded from ccL and ccH and then mapped onto one
 * shared numbering of inputs; unknown values read as zero. One-cycle mode uses only the
 * second-cycle fields. In two-cycle mode the first result feeds the second cycle as the combined
 * input. Results are wrapped into a limited range and then clamped to [0, 1].
 */
#include <algorithm>
#include <cmath>

#include "raster_reference_parts.hpp"

namespace testkit::raster {
namespace {

constexpr float wrapLow = -128.5f / 255.0f;
constexpr float wrapHigh = 383.5f / 255.0f;
constexpr float wrapCLimit = 256.0f / 255.0f;
constexpr float wrapStep = 512.0f / 255.0f;

float wrapValue(float x, float low, float high) {
    // Each boundary counts as outside the range, and only one shift is applied, so values more
    // than a full step outside the range stay out of range.
    if (x <= low) x += wrapStep;
    if (x >= high) x -= wrapStep;
    return x;
}

Colour wrapAll(const Colour& c) { return {wrapW(c[0]), wrapW(c[1]), wrapW(c[2]), wrapW(c[3])}; }

Colour clamped(const Colour& c) {
    return {std::clamp(c[0], 0.0f, 1.0f), std::clamp(c[1], 0.0f, 1.0f), std::clamp(c[2], 0.0f, 1.0f),
            std::clamp(c[3], 0.0f, 1.0f)};
}

std::array<float, 3> rgbOf(const Colour& c) { return {c[0], c[1], c[2]}; }
std::array<float, 3> splat(float v) { return {v, v, v}; }

// Inputs are numbered 0 to 19 across colours, splatted alphas, scalar terms and the constant one.
// Any other number, including the 20 that the mappers use, reads as zero.
std::array<float, 3> colourInput(const CombinerInputs& in, std::uint32_t number) {
    switch (number) {
    case 0: return rgbOf(in.combined);
    case 1: return rgbOf(in.texel0);
    case 2: return rgbOf(in.texel1);
    case 3: return rgbOf(in.prim);
    case 4: return rgbOf(in.shade);
    case 5: return rgbOf(in.env);
    case 6: return in.keyCenter;
    case 7: return in.keyScale;
    case 8: return splat(in.combined[3]);
    case 9: return splat(in.texel0[3]);
    case 10: return splat(in.texel1[3]);
    case 11: return splat(in.prim[3]);
    case 12: return splat(in.shade[3]);
    case 13: return splat(in.env[3]);
    case 14: return splat(in.lodFraction);
    case 15: return splat(in.primLodFraction);
    case 16: return splat(in.noise);
    case 17: return splat(in.k4);
    case 18: return splat(in.k5);
    case 19: return splat(1.0f);
    default: return splat(0.0f);
    }
}

float alphaInput(const CombinerInputs& in, std::uint32_t number) {
    switch (number) {
    case 0: return in.combined[3];
    case 1: return in.texel0[3];
    case 2: return in.texel1[3];
    case 3: return in.prim[3];
    case 4: return in.shade[3];
    case 5: return in.env[3];
    case 6: return in.lodFraction;
    case 7: return in.primLodFraction;
    case 8: return 1.0f;
    default: return 0.0f;
    }
}

// These map each raw field to the shared numbering. For example, colour A maps 6 to one (19), 7 to
// noise (16) and larger values to zero. Colour C shifts 6 to 14 up by one, so raw 7 reads the
// combined alpha (8). Alpha C maps 0 to the LOD fraction.
std::uint32_t colourA(std::uint32_t v) { return v <= 5 ? v : v == 6 ? 19 : v == 7 ? 16 : 20; }
std::uint32_t colourB(std::uint32_t v) { return v <= 5 ? v : v == 6 ? 6 : v == 7 ? 17 : 20; }
std::uint32_t colourC(std::uint32_t v) { return v <= 5 ? v : v <= 14 ? v + 1 : v == 15 ? 18 : 20; }
std::uint32_t colourD(std::uint32_t v) { return v <= 5 ? v : v == 6 ? 19 : 20; }
std::uint32_t alphaABD(std::uint32_t v) { return v <= 5 ? v : v == 6 ? 8 : 9; }
std::uint32_t alphaC(std::uint32_t v) { return v == 0 ? 6 : v <= 5 ? v : v == 6 ? 7 : 9; }

struct CycleFields {
    std::uint32_t colourA, colourB, colourC, colourD, alphaA, alphaB, alphaC, alphaD;
};

CycleFields firstCycle(std::uint32_t ccL, std::uint32_t ccH) {
    // The first cycle reads colour A and C and alpha A and C from ccL, and colour B and D and
    // alpha B and D from ccH; for example, colour A is bits 20 to 23 of ccL.
    return {(ccL >> 20) & 15u, (ccH >> 28) & 15u, (ccL >> 15) & 31u, (ccH >> 15) & 7u,
            (ccL >> 12) & 7u,  (ccH >> 12) & 7u,  (ccL >> 9) & 7u,   (ccH >> 9) & 7u};
}

CycleFields secondCycle(std::uint32_t ccL, std::uint32_t ccH) {
    return {(ccL >> 5) & 15u, (ccH >> 24) & 15u, ccL & 31u,        (ccH >> 6) & 7u,
            (ccH >> 21) & 7u, (ccH >> 3) & 7u,   (ccH >> 18) & 7u, ccH & 7u};
}

Colour evaluate(const CombinerInputs& in, const CycleFields& f) {
    const auto a = colourInput(in, colourA(f.colourA));
    const auto b = colourInput(in, colourB(f.colourB));
    const auto c = colourInput(in, colourC(f.colourC));
    const auto d = colourInput(in, colourD(f.colourD));
    Colour out;
    // Each channel is computed as a fused multiply-add of (A - B) * C + D, with no wrap or clamp
    // applied here.
    for (int i = 0; i < 3; ++i) out[i] = std::fma(a[i] - b[i], c[i], d[i]);
    out[3] = std::fma(alphaInput(in, alphaABD(f.alphaA)) - alphaInput(in, alphaABD(f.alphaB)),
                      alphaInput(in, alphaC(f.alphaC)), alphaInput(in, alphaABD(f.alphaD)));
    return out;
}

}  // namespace

float wrapW(float x) { return wrapValue(x, wrapLow, wrapHigh); }
float wrapWc(float x) { return wrapValue(x, -wrapCLimit, wrapCLimit); }

CombinerResult combine(CombinerInputs in, std::uint32_t cycle, std::uint32_t ccL, std::uint32_t ccH) {
    if (cycle == cycleCopy) {
        const Colour texel = clamped(wrapAll(in.texel0));
        return {texel, texel[3]};
    }
    // Outside two-cycle mode, the combined input reads as zero.
    in.combined = {};
    if (cycle != cycleTwo) {
        const Colour only = clamped(wrapAll(evaluate(in, secondCycle(ccL, ccH))));
        return {only, only[3]};
    }
    const Colour first = evaluate(in, firstCycle(ccL, ccH));
    const CycleFields second = secondCycle(ccL, ccH);
    const Colour wrapped = wrapAll(first);
    in.combined = wrapped;
    // When the second cycle's colour C selects the combined colour, the combined red, green and
    // blue are wrapped to the narrower ±256/255 range instead.
    if (second.colourC == 0) {
        for (int i = 0; i < 3; ++i) in.combined[i] = wrapWc(first[i]);
    }
    // The second cycle sees the two texels swapped, so its texel 0 reads what texel 1 sampled.
    std::swap(in.texel0, in.texel1);
    // The compare alpha is the first cycle's wrapped alpha, clamped to [0, 1], not the final
    // alpha.
    return {clamped(wrapAll(evaluate(in, second))), std::clamp(wrapped[3], 0.0f, 1.0f)};
}

}  // namespace testkit::raster
