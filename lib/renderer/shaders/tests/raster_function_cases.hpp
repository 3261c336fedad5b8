#pragma once
// RDP states for the raster function tests: combiner and blender words built from their
// fields, and a draw over a small target that samples two 16 x 16 tile textures.

#include <cstdint>
#include <utility>

#include "testkit/raster_reference.hpp"

namespace Lumora::Testing {

inline constexpr std::uint32_t rasterTargetWidth = 12;
inline constexpr std::uint32_t rasterTargetHeight = 4;
inline constexpr std::uint32_t rasterTextureSize = 16;

// The fields of one combiner cycle as the words hold them: colour A, B, C, D, alpha A, B, C, D.
struct CombinerCycle {
    std::uint32_t a, b, c, d, alphaA, alphaB, alphaC, alphaD;
};

namespace Combiner {
inline constexpr CombinerCycle texel0{8, 8, 16, 1, 7, 7, 7, 1};
inline constexpr CombinerCycle texel1{8, 8, 16, 2, 7, 7, 7, 2};
inline constexpr CombinerCycle combined{8, 8, 16, 0, 7, 7, 7, 0};
inline constexpr CombinerCycle primitive{8, 8, 16, 3, 7, 7, 7, 3};
inline constexpr CombinerCycle texel0TimesShade{1, 8, 4, 7, 1, 7, 4, 7};
}  // namespace Combiner

// ccL and ccH of a first and a second (or only) cycle.
std::pair<std::uint32_t, std::uint32_t> combinerWords(const CombinerCycle& first, const CombinerCycle& second);

// omL's blender fields: P, A, M, B of the first cycle, then of the second.
std::uint32_t blenderWord(std::uint32_t p1, std::uint32_t a1, std::uint32_t m1, std::uint32_t b1, std::uint32_t p2,
                          std::uint32_t a2, std::uint32_t m2, std::uint32_t b2);

namespace Modes {
inline constexpr std::uint32_t oneCycle = 0u << 20;
inline constexpr std::uint32_t twoCycle = 1u << 20;
inline constexpr std::uint32_t copy = 2u << 20;
inline constexpr std::uint32_t fill = 3u << 20;
inline constexpr std::uint32_t perspective = 0x80000;
inline constexpr std::uint32_t textureLod = 0x10000;
inline constexpr std::uint32_t bilinearFilter = 0x2000;
inline constexpr std::uint32_t averageFilter = 0x3000;
inline constexpr std::uint32_t tlutRgba16 = 0x8000;
inline constexpr std::uint32_t forceBlend = 1u << 14;
inline constexpr std::uint32_t coverageTimesAlpha = 1u << 12;
inline constexpr std::uint32_t decal = 3u << 10;
inline constexpr std::uint32_t primitiveDepth = 1u << 2;
}  // namespace Modes

namespace DrawFlags {
inline constexpr std::uint32_t clipSpace = 1u << 0;
inline constexpr std::uint32_t tmemDecode = 1u << 8;
inline constexpr std::uint32_t texture0 = 1u << 17;
inline constexpr std::uint32_t texture1 = 1u << 18;
inline constexpr std::uint32_t highPrecision = 1u << 29;
}  // namespace DrawFlags

// A one-cycle draw of the primitive colour over the whole target, with two tiles on the
// textures 0 and 1 that wrap at 16 texels, one texel per pixel.
testkit::raster::Draw baseRasterDraw();

// The draw with `cycle` as its only combiner cycle (one-cycle mode).
testkit::raster::Draw withOneCycle(testkit::raster::Draw draw, const CombinerCycle& cycle);
testkit::raster::Draw withTwoCycles(testkit::raster::Draw draw, const CombinerCycle& first,
                                    const CombinerCycle& second);

}  // namespace Lumora::Testing
