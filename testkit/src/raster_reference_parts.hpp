/*
 * Declares the bit constants, input and output structs and cross-file functions that the raster
 * reference files use together. The flag constants name bits of the render parameter flags, and
 * the om constant names a bit of omL. The four cycle values are the result of cycleTypeOf. combine
 * produces the colour and compare alpha that rasterPixel passes on to resolveBlender.
 */
#pragma once
// The combiner and blender steps of the CPU raster reference, shared by its files.

#include <array>
#include <cmath>
#include <cstdint>

#include "testkit/raster_reference.hpp"

namespace testkit::raster {

// Description flags.
constexpr std::uint32_t flagClipSpace = 1u << 0;
constexpr std::uint32_t flagDepthClipOff = 1u << 1;
constexpr std::uint32_t flagCullFront = 1u << 2;
constexpr std::uint32_t flagSmoothShade = 1u << 3;
constexpr std::uint32_t flagBilinear = 1u << 4;
// Bits 5 and 6 have no name here; rasterPixel reads them as the blender output mode.
constexpr std::uint32_t flagTileSamplers = 1u << 7;
constexpr std::uint32_t flagTmemDecode = 1u << 8;
constexpr std::uint32_t flagTexture0 = 1u << 17;
constexpr std::uint32_t flagTexture1 = 1u << 18;
constexpr std::uint32_t flagNoPixelSnap = 1u << 27;
constexpr std::uint32_t flagNativeLod = 1u << 28;
constexpr std::uint32_t flagHighPrecision = 1u << 29;

// When this bit is set, z comes from the primitive depth and the decal tolerance comes from its
// delta.
constexpr std::uint32_t omPrimitiveDepth = 1u << 2;

constexpr std::uint32_t cycleOne = 0;
constexpr std::uint32_t cycleTwo = 1;
constexpr std::uint32_t cycleCopy = 2;
constexpr std::uint32_t cycleFill = 3;

// The cycle type is bits 20 and 21 of omH, which gives one of the four cycle values above.
inline std::uint32_t cycleTypeOf(const Lumora::RenderParams& params) { return (params.omH >> 20) & 3u; }

struct CombinerInputs {
    // combine overwrites this field, so callers do not need to set it.
    Colour combined = {};
    Colour texel0 = {};
    Colour texel1 = {};
    Colour prim = {};
    Colour shade = {};
    Colour env = {};
    std::array<float, 3> keyCenter = {};
    std::array<float, 3> keyScale = {};
    float lodFraction = 0.0f;
    float primLodFraction = 0.0f;
    float noise = 0.0f;
    float k4 = 0.0f;
    float k5 = 0.0f;
};

struct CombinerResult {
    Colour colour = {};
    // rasterPixel tests this value in its alpha compare.
    float compareAlpha = 0.0f;
};

CombinerResult combine(CombinerInputs inputs, std::uint32_t cycle, std::uint32_t ccL, std::uint32_t ccH);

struct BlenderInputs {
    std::array<float, 3> colour = {};
    float alpha = 0.0f;
    float shadeAlpha = 0.0f;
    Colour blendColor = {};
    Colour fogColor = {};
};

struct Blend {
    std::array<float, 3> res = {};
    // rasterPixel uses k as the blend factor's alpha only when blenderReadsMemory is true.
    float k = 0.0f;
};

Blend resolveBlender(const BlenderInputs& inputs, std::uint32_t cycle, std::uint32_t omL, std::uint32_t outputMode);
bool blenderReadsMemory(std::uint32_t cycle, std::uint32_t omL);

// nearbyint uses the current rounding mode, which by default rounds halves to even; for example,
// 131071.5 rounds to 131072.
inline float roundEven(float x) { return std::nearbyint(x); }

}  // namespace testkit::raster
