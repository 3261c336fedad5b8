/*
 * Builds the RDP words the raster tests draw with: combiner and blender fields are shifted into
 * place and ORed, and baseRasterDraw assembles the one-cycle draw every case starts from.
 * withOneCycle and withTwoCycles change only ccL and ccH of a copy of the draw, so they can be
 * applied after any other edit to it.
 */
#include "raster_function_cases.hpp"

namespace Lumora::Testing {

// Fields are ORed without masks, so each must fit below the next shift. In ccL the first cycle's a
// sits at 20, c at 15, alphaA at 12 and alphaC at 9, and the second's a at 5 and c at 0. ccH holds
// both b fields at 28 and 24, and the d and alpha fields in 3-bit slots from 21 down to 0.
std::pair<std::uint32_t, std::uint32_t> combinerWords(const CombinerCycle& first, const CombinerCycle& second) {
    const std::uint32_t ccL = (first.a << 20) | (first.c << 15) | (first.alphaA << 12) | (first.alphaC << 9) |
                              (second.a << 5) | second.c;
    const std::uint32_t ccH = (first.b << 28) | (second.b << 24) | (second.alphaA << 21) | (second.alphaC << 18) |
                              (first.d << 15) | (first.alphaB << 12) | (first.alphaD << 9) | (second.d << 6) |
                              (second.alphaB << 3) | second.alphaD;
    return {ccL, ccH};
}

// The two cycles interleave in 2-bit slots: P at 30 and 28, A at 26 and 24, M at 22 and 20, B at
// 18 and 16. For example, blenderWord(0, 0, 1, 0, 0, 0, 1, 0) is (1 << 22) | (1 << 20) = 0x500000.
std::uint32_t blenderWord(std::uint32_t p1, std::uint32_t a1, std::uint32_t m1, std::uint32_t b1, std::uint32_t p2,
                          std::uint32_t a2, std::uint32_t m2, std::uint32_t b2) {
    return (p1 << 30) | (a1 << 26) | (m1 << 22) | (b1 << 18) | (p2 << 28) | (a2 << 24) | (m2 << 20) | (b2 << 16);
}

testkit::raster::Draw baseRasterDraw() {
    testkit::raster::Draw draw;
    // Modes::oneCycle is zero, so no cycle-type bit is set and only the perspective bit marks omH.
    draw.params.omH = Modes::oneCycle | Modes::perspective;
    draw.params.flags = DrawFlags::highPrecision;
    // Combines to the primitive colour, whose four channels are set just below.
    draw = withOneCycle(draw, Combiner::primitive);
    const float primitive[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 4; ++i) draw.rdp.primColor[i] = primitive[i];
    draw.resolution = {static_cast<float>(rasterTargetWidth), static_cast<float>(rasterTargetHeight)};
    for (std::uint32_t k = 0; k < 2; ++k) {
        Lumora::RDPTile tile;
        tile.fmt = 0;
        tile.siz = 2;
        tile.masks = static_cast<std::int32_t>(rasterTextureSize);
        tile.maskt = static_cast<std::int32_t>(rasterTextureSize);
        tile.shifts = 1.0f;
        tile.shiftt = 1.0f;
        // Lower-right corner of (16 − 1) × 4 = 60 in both directions.
        tile.lrs = (rasterTextureSize - 1) * 4.0f;
        tile.lrt = (rasterTextureSize - 1) * 4.0f;
        draw.rdpTiles.push_back(tile);
        Lumora::GPUTile gpu;
        gpu.ulScale[0] = gpu.ulScale[1] = 1.0f;
        gpu.tcScale[0] = gpu.tcScale[1] = 1.0f;
        gpu.texelMask[0] = gpu.texelMask[1] = 0xFFFFFFFFu;
        gpu.textureDimensions[0] = gpu.textureDimensions[1] = static_cast<float>(rasterTextureSize);
        gpu.textureDimensions[2] = 1.0f;
        gpu.textureIndex = k;
        draw.gpuTiles.push_back(gpu);
    }
    return draw;
}

testkit::raster::Draw withOneCycle(testkit::raster::Draw draw, const CombinerCycle& cycle) {
    // The given cycle goes into the second-cycle fields, with Combiner::combined in the first.
    const auto [ccL, ccH] = combinerWords(Combiner::combined, cycle);
    draw.params.ccL = ccL;
    draw.params.ccH = ccH;
    return draw;
}

testkit::raster::Draw withTwoCycles(testkit::raster::Draw draw, const CombinerCycle& first,
                                    const CombinerCycle& second) {
    const auto [ccL, ccH] = combinerWords(first, second);
    draw.params.ccL = ccL;
    draw.params.ccH = ccH;
    return draw;
}

}  // namespace Lumora::Testing
