/*
 * Packs one draw call's render state into a 32-bit shader flag word, and sorts the blender
 * settings in the other-mode words into drawable or unsupported cases. blenderPath reads one or
 * two blend cycles from the low other-mode word. The high word's cycle type and the force-blend
 * bit decide how many cycles count. blenderPath returns extra flag bits or an unsupported mark.
 * shaderFlags adds those bits to bits for primitive kind, geometry mode, filtering, per-tile wrap
 * modes and samplers, combiner texel use, upscaling and settings. tilesDiffer and unitSteps are
 * helpers for the tile and rectangle-step tests.
 */
#include "lumora/interpreter/shader_flags.hpp"

#include "lumora/frame/draw_records.hpp"
#include "lumora/interpreter/combiner.hpp"

namespace Lumora {
namespace {

constexpr std::uint32_t forceBlendBit = 1u << 14;
constexpr std::uint16_t unitStep = 1024;
constexpr std::uint16_t negativeUnitStep = 0xFC00;

// Four 2-bit selectors of one blend cycle, filled by cycle(); readsMemory and standardMix test
// them against fixed selector values.
struct BlendCycle {
    std::uint32_t p, a, m, b;

    bool readsMemory() const { return p == 1 || m == 1; }
    bool standardMix() const { return a == 3 || b == 3 || b == 0; }
};

// Cycle 0 takes the upper bit pair of each nibble from bit 16 up, and cycle 1 the lower pair. For
// example, p comes from bits 30–31 for index 0 and from bits 28–29 for index 1, and b from bits
// 18–19 or 16–17.
BlendCycle cycle(std::uint32_t omL, std::uint32_t index) {
    const std::uint32_t shift = index == 0 ? 2 : 0;
    return {(omL >> (28 + shift)) & 3, (omL >> (24 + shift)) & 3, (omL >> (20 + shift)) & 3, (omL >> (16 + shift)) & 3};
}

// Compares every later tile with tile 0 on cms, cmt, fmt and siz; with a count of 0 or 1 the loop
// never runs and the result is false.
bool tilesDiffer(const DrawTile* tiles, std::uint32_t count) {
    for (std::uint32_t i = 1; i < count; ++i) {
        const TileDescriptor& a = tiles[0].tile;
        const TileDescriptor& b = tiles[i].tile;
        if (a.cms != b.cms || a.cmt != b.cmt || a.fmt != b.fmt || a.siz != b.siz) return true;
    }
    return false;
}

// True only when both rectangle steps are exactly +1024 or -1024; reading the int16 as uint16
// turns -1024 into 0xFC00, so one bit compare covers both signs.
bool unitSteps(const DrawCall& call) {
    const auto unit = [](std::int16_t step) {
        const auto bits = static_cast<std::uint16_t>(step);
        return bits == unitStep || bits == negativeUnitStep;
    };
    return unit(call.rectDsdx) && unit(call.rectDtdy);
}

}  // namespace

BlenderPath blenderPath(std::uint32_t omL, std::uint32_t omH) {
    const std::uint32_t cycleType = (omH >> 20) & 3;
    const bool forceBlend = (omL & forceBlendBit) != 0;
    std::uint32_t cycles = 0;
    if (forceBlend) {
        // With force blend, cycle type 0 counts one cycle, type 1 counts two, and any other type
        // counts none; without it, only cycle type 1 counts one cycle.
        cycles = cycleType == 0 ? 1 : cycleType == 1 ? 2 : 0;
    } else if (cycleType == 1) {
        cycles = 1;
    }
    const BlendCycle c0 = cycle(omL, 0);
    const BlendCycle c1 = cycle(omL, 1);
    // One cycle never adds flag bits; it is unsupported only when cycle 0 reads memory without a
    // standard mix.
    if (cycles == 1) return {0, c0.readsMemory() && !c0.standardMix()};
    if (cycles != 2) return {};
    const bool nonStandard = (c1.readsMemory() && c1.a != 3 && c1.b != 3 && c1.b != 0) ||
                             (c0.readsMemory() && !c0.standardMix()) ||
                             (c0.readsMemory() && c0.a != 3 && c0.b != 3 && !(c0.p == c0.m && c0.b == 0));
    if (!nonStandard) return {};
    // This narrow pattern also satisfies the test on the next line (c0.p is 0, so not 1), so it
    // must be checked first to get bit 5 rather than bit 6.
    if (c0.m == 1 && c1.m == 1 && c0.p == 0 && c0.b == 0 && c1.p == 0 && c1.b == 0 && c0.a == 0 && c1.a == 0) return {1u << 5, false};
    if (c0.m == 1 && c1.m == 1 && c0.b == 0 && c1.b == 0 && c1.p == 0 && c0.p != 1) return {1u << 6, false};
    // A non-standard two-cycle setting that matches neither pattern gets no bits and is marked
    // unsupported.
    return {0, true};
}

std::uint32_t shaderFlags(const DrawCall& call, bool rectangle, bool is3D, const DrawTile* tiles, const RDPTile* gpuTiles,
                          const ShaderFlagSettings& settings) {
    std::uint32_t flags = 0;
    if (rectangle) flags |= 1u << 0;
    if (is3D) {
        if (call.microcodeFlag != 0) flags |= 1u << 1;
        if ((call.geometryMode & call.cullMask) != 0) flags |= 1u << 2;
        if ((call.geometryMode & call.smoothShadingMask) != 0) flags |= 1u << 3;
    } else {
        // 2D draws always set bits 1 and 3, the bits that 3D draws take from the microcode flag
        // and the smooth-shading mask.
        flags |= (1u << 1) | (1u << 3);
    }
    // Bits 1–2 of the extended flags pick the filtering. A value of 2 forces linear. A value of 1
    // is linear when the omL bits under 0x3000 equal 0x2000, or when three-point filtering is off.
    // Values 0 and 3 follow the setting alone.
    const std::uint32_t filtering = (call.extendedRDPFlags >> 1) & 3;
    bool linear = !settings.threePointFiltering;
    if (filtering == 2) linear = true;
    if (filtering == 1) linear = (call.omL & 0x3000) == 0x2000 || !settings.threePointFiltering;
    if (linear) flags |= 1u << 4;
    flags |= blenderPath(call.omL, call.omH).flags;

    const bool textureLOD = (call.omH & otherModeTextureLODBit) != 0;
    const std::uint32_t count = call.tileCount;
    if (count > 0) {
        // Bit 7 replaces all per-tile bits; it is set only when texture LOD is on, at least two
        // tiles exist, and they differ.
        const bool differ = textureLOD && count >= 2 && tilesDiffer(tiles, count);
        if (differ) {
            flags |= 1u << 7;
        } else {
            // The second slot uses tile 1 only when there are two or more tiles and no texture
            // LOD; otherwise tile 0 fills both slots. gpuTiles must hold count entries whenever
            // count is above 0.
            const std::uint32_t second = count >= 2 && !textureLOD ? 1 : 0;
            flags |= (static_cast<std::uint32_t>(gpuTiles[0].cms) & 3) << 9;
            flags |= (static_cast<std::uint32_t>(gpuTiles[0].cmt) & 3) << 11;
            flags |= (static_cast<std::uint32_t>(gpuTiles[second].cms) & 3) << 13;
            flags |= (static_cast<std::uint32_t>(gpuTiles[second].cmt) & 3) << 15;
            flags |= (gpuTiles[0].nativeSampler & 0xF) << 19;
            flags |= (gpuTiles[second].nativeSampler & 0xF) << 23;
        }
    }
    const CombinerWords combiner{call.ccL, call.ccH};
    const std::uint64_t otherMode = call.omL | (std::uint64_t{call.omH} << 32);
    const bool oneCycle = ((call.omH >> 20) & 3) == 0;
    // Bits 17 and 18 mark texel 0 and texel 1 use by the combiner, judged with the cycle type read
    // from omH.
    if (combinerUsesTexel(combiner, otherMode, 0, oneCycle)) flags |= 1u << 17;
    if (combinerUsesTexel(combiner, otherMode, 1, oneCycle)) flags |= 1u << 18;
    // Non-rectangles always upscale. Rectangles upscale when upscale2D is 2, when extended flag
    // bit 0 is set, or when upscale2D is 1 and either step is not ±1024.
    const bool upscale = !rectangle || settings.upscale2D == 2 || (call.extendedRDPFlags & 1) != 0 ||
                         (settings.upscale2D == 1 && !unitSteps(call));
    if (upscale) flags |= 1u << 27;
    if (textureLOD && (settings.scaleLOD || (call.extendedRDPFlags & 8) != 0)) flags |= 1u << 28;
    if (settings.highPrecision) flags |= 1u << 29;
    // Only two bits are kept, so sampleCountLog2 must be at most 3; with 8 samples, 3 lands in
    // bits 30–31.
    flags |= (settings.sampleCountLog2 & 3) << 30;
    return flags;
}

}  // namespace Lumora
