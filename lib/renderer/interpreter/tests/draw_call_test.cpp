/*
 * Checks how the State builds draw calls. Attribute changes made between triangles close the open
 * call at the next triangle. Flushes store only calls that have triangles and number them across
 * framebuffer pairs. Applying the texture attribute sizes the call's tile list from the combiner
 * and the cycle type. The free functions for tile sample sizes, native samplers and combiner texel
 * use are tested on their own, as are the per-projection light estimate and hash groups, which
 * count the calls flushed while they are open.
 */
#include "lumora/interpreter/combiner.hpp"
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/draw_tiles.hpp"
#include "state_fixture.hpp"

namespace {

using Lumora::DrawCall;

// Cycle types as they sit in bits 20 and 21 of the other-mode high word; textureLOD is bit 16 of
// that word.
constexpr std::uint32_t oneCycle = 0;
constexpr std::uint32_t twoCycle = 1u << 20;
constexpr std::uint32_t copyCycle = 2u << 20;
constexpr std::uint32_t fillCycle = 3u << 20;
constexpr std::uint32_t textureLOD = 1u << 16;

class DrawCallTest : public lumora_interpreter_testing::StateFixture {
protected:
    // What the drawing paths do around their geometry.
    void drawTriangles(std::int32_t count) {
        // Changed attributes first close the open call and then land on the new one, so the
        // triangles counted below belong to the call that carries the current state.
        if (state.submitIfChanged()) state.applyChangedAttributes();
        state.drawCall.triangleCount += count;
    }
    // at() throws if the current pair has no projection yet.
    const std::vector<DrawCall>& storedCalls() { return pair().projections.at(0).drawCalls; }
    // Applies a combiner and other mode and gives the tile count they make.
    std::uint32_t tilesFor(std::uint32_t ccL, std::uint32_t ccH, std::uint32_t omH) {
        // ccL fills the low 32 bits of the combine word and ccH the high 32.
        state.rdp.setCombine(ccL | (std::uint64_t{ccH} << 32));
        state.rdp.setOtherMode(omH, 0);
        // Marking Texture is what makes applyChangedAttributes recompute the tiles; without it the
        // tile count would keep its old value.
        state.markAttributeChanged(Lumora::DrawAttribute::Texture);
        state.applyChangedAttributes();
        return state.drawCall.tileCount;
    }
};

TEST_F(DrawCallTest, ChangesBetweenTrianglesFlushOnceAtTheNextTriangle) {
    drawTriangles(1);
    state.rdp.setEnvColor(0xFF0000FF);
    state.rdp.setPrimColor(0, 0, 0x00FF00FF);
    // This call stores the one-triangle call from 99, and 103 then brings the open call to 1 + 2 =
    // 3. 0xFF0000FF reads back as red 1.0 and 0x00FF00FF as green 1.0.
    drawTriangles(1);
    drawTriangles(2);
    ASSERT_EQ(pair().drawCallCount, 1u);
    EXPECT_EQ(storedCalls()[0].envColor[0], 0.0f) << "the stored call kept the state of its own triangles";
    EXPECT_EQ(state.drawCall.envColor[0], 1.0f);
    EXPECT_EQ(state.drawCall.primColor[1], 1.0f);
    EXPECT_EQ(state.drawCall.triangleCount, 3);
}

TEST_F(DrawCallTest, AnEmptyCallIsNeverStored) {
    state.flush();
    state.flush();
    EXPECT_EQ(workload().drawCallCount, 0u);
    EXPECT_EQ(pair().drawCallCount, 0u);
}

TEST_F(DrawCallTest, StoredCallsCarryTheirWorkloadWideIndexAndStartTheNextCleanly) {
    workload().addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    drawTriangles(1);
    state.drawCall.minWorldMatrix = 3;
    state.drawCall.rectDsdx = 0x400;
    state.drawCall.geometryMode = 0x1234;
    // The index counts over the whole workload, so the call flushed into the second pair gets 1. A
    // flush resets per-call fields, with minWorldMatrix going to 0xFFFF and rectDsdx to 0, while
    // modes such as geometryMode carry over.
    state.flush();
    workload().addFramebufferPair(0x180000, 0, 2, 320, 0x200000);
    drawTriangles(1);
    state.flush();
    EXPECT_EQ(workload().framebufferPairs[0].projections[0].drawCalls[0].callIndex, 0);
    EXPECT_EQ(workload().framebufferPairs[1].projections[0].drawCalls[0].callIndex, 1);
    EXPECT_EQ(workload().drawCallCount, 2u);
    EXPECT_EQ(state.drawCall.minWorldMatrix, 0xFFFF);
    EXPECT_EQ(state.drawCall.rectDsdx, 0);
    EXPECT_EQ(state.drawCall.geometryMode, 0x1234u) << "the next call inherits the state in force";
}

TEST_F(DrawCallTest, TileCountFollowsTheCombinerOrTheLODTiles) {
    state.rdp.setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    // Under texture LOD in two-cycle mode the count is lodTileCount, 0 and then 3. Otherwise the
    // combiner decides: one tile for a one-cycle read of texel 1, two for a two-cycle read, none
    // in fill mode and one in copy mode.
    EXPECT_EQ(tilesFor(0, 0, textureLOD | twoCycle), 0u) << "texture LOD with no LOD tiles";
    state.drawCall.lodTileCount = 3;
    EXPECT_EQ(tilesFor(0, 0, textureLOD | twoCycle), 3u);
    EXPECT_EQ(tilesFor(2u << 5, 0, oneCycle), 1u) << "a one-cycle combiner reading texel 1 loads one tile";
    EXPECT_EQ(tilesFor(2u << 20, 0, twoCycle), 2u);
    EXPECT_EQ(tilesFor(0, 0, fillCycle), 0u);
    EXPECT_EQ(tilesFor(0, 0, copyCycle), 1u);
    // Each application appends its tiles to callTiles and rdpTiles at tileIndex; the last one, in
    // copy mode, added one tile, so both arrays end just past it.
    const std::uint32_t start = state.drawCall.tileIndex;
    EXPECT_EQ(workload().drawData.callTiles.size(), start + 1);
    EXPECT_EQ(workload().drawData.rdpTiles.size(), start + 1);
}

TEST_F(DrawCallTest, ATileWithoutLinesIsInvalidAndItsGPUTileZero) {
    state.drawCall.textureEnabled = 1;
    // Tile 0 has 0 where tile 1 has 8, so it has no lines: it is marked invalid and its GPU tile
    // stays zeroed.
    state.rdp.setTile(0, 0, 2, 0, 0, 0, 0, 0, 5, 5, 1, 1);
    state.rdp.setTile(1, 0, 2, 8, 0x40, 0, 0, 0, 5, 5, 1, 1);
    state.rdp.setTileSize(1, 0, 0, 31 << 2, 31 << 2);
    ASSERT_EQ(tilesFor(2u << 20, 0, twoCycle), 2u);
    const auto& tiles = workload().drawData.callTiles;
    const auto& gpuTiles = workload().drawData.rdpTiles;
    const std::uint32_t first = state.drawCall.tileIndex;
    EXPECT_EQ(tiles[first].valid, 0);
    EXPECT_EQ(gpuTiles[first].stride, 0);
    EXPECT_EQ(gpuTiles[first].masks, 0);
    EXPECT_EQ(gpuTiles[first].shifts, 0.0f);
    // The 8 gives a stride of 8 × 8 = 64 bytes and 64 / 2 = 32 texels of 16 bits. 0x40 gives
    // address 0x40 × 8 = 0x200. The size 0 to 31 << 2 spans 32 texels. Mask 5 gives 1 << 5 = 32
    // and shift 1 gives 0.5.
    EXPECT_EQ(tiles[first + 1].valid, 1);
    EXPECT_EQ(tiles[first + 1].rowTexels, 32) << "8 words of 16-bit texels";
    EXPECT_EQ(tiles[first + 1].sampleWidth, 32);
    EXPECT_EQ(gpuTiles[first + 1].stride, 64);
    EXPECT_EQ(gpuTiles[first + 1].address, 0x200);
    EXPECT_EQ(gpuTiles[first + 1].masks, 32);
    EXPECT_EQ(gpuTiles[first + 1].shifts, 0.5f);
    EXPECT_EQ(gpuTiles[first + 1].nativeSampler, 1u) << "wrap in both axes";
}

// ul and lr are in quarter texels, hence the << 2; as the cases read, cm 2 clamps and cm 0 wraps.
struct SampleCase {
    std::uint8_t cm;
    std::uint8_t mask;
    std::uint16_t ul;
    std::uint16_t lr;
    std::uint16_t texels;
};

TEST(DrawTiles, SampleSizesClampOrWrap) {
    // A wrap with a mask covers the whole period of 1 << mask, however short the range, so the
    // last case gives 32 with lr 0. A clamp, or a wrap with no mask, covers lr - ul + 1 whole
    // texels and never less than one.
    const SampleCase cases[] = {
        {2, 0, 100, 40, 1},        // clamped with lr below ul: one column
        {2, 0, 0, 31 << 2, 32},    // clamped, whole texels inclusive
        {0, 0, 0, 15 << 2, 16},    // no mask behaves as clamp
        {0, 4, 0, 100 << 2, 16},   // wrapping within the mask
        {2, 6, 0, 15 << 2, 16},    // clamped below the mask
        {0, 5, 0, 0, 32},
    };
    for (const SampleCase& c : cases) {
        EXPECT_EQ(Lumora::tileSampleSize(c.cm, c.mask, c.ul, c.lr), c.texels) << int(c.cm) << " " << int(c.mask) << " " << c.lr;
    }
}

TEST(DrawTiles, ClampedMaskedTilesKeepANativeSamplerOnlyOverOnePeriod) {
    Lumora::TileDescriptor tile;
    tile.cms = 2;
    tile.masks = 5;
    tile.lrs = 31 << 2;
    tile.cmt = 1;  // mirror, no mask: clamps
    // The codes read as 1 + 3 × one axis mode + the other, with wrap 0, mirror 1 and clamp 2, and
    // 0 means no native sampler. A clamp to 31 under mask 5 spans exactly one 32-texel period,
    // giving 1 + 6 + 2 = 9; raising lrs to 32 << 2 runs past the period and gives 0.
    EXPECT_EQ(Lumora::nativeSampler(tile), 1u + 3 * 2 + 2);
    tile.lrs = 32 << 2;
    EXPECT_EQ(Lumora::nativeSampler(tile), 0u);
    tile.cms = 1;
    tile.maskt = 3;
    EXPECT_EQ(Lumora::nativeSampler(tile), 1u + 3 * 1 + 1) << "mirror in both axes";
}

// The one-cycle cases show that without byIndex a read of texel 1 counts as texel 0, while with it
// the texel is reported by its own index.
struct TexelCase {
    std::uint32_t ccL;
    std::uint32_t ccH;
    std::uint32_t omH;
    bool byIndex;
    bool texel0;
    bool texel1;
};

TEST(Combiner, TexelUseDependsOnTheCycleType) {
    const TexelCase cases[] = {
        {0, 0, copyCycle, false, true, false},
        {1u << 20, 0, fillCycle, false, false, false},
        {2u << 5, 0, oneCycle, false, true, false},          // second cycle reads texel 1
        {2u << 5, 0, oneCycle, true, false, true},
        {1u << 20, 0, oneCycle, false, false, false},         // the first cycle is not used
        {1u << 20, 0, twoCycle, false, true, false},          // texel 0 in cycle 0
        {1u << 5, 0, twoCycle, false, false, true},           // texel 0 in cycle 1 is tile 1
        {9u << 15, 0, twoCycle, false, false, true},          // colour c reading texel 1 alpha
        {0, 2u << 9, twoCycle, false, false, true},           // alpha d0 reading texel 1
    };
    for (const TexelCase& c : cases) {
        const Lumora::CombinerWords words{c.ccL, c.ccH};
        // Only the high word of other mode is given; it goes in the upper 32 bits.
        const std::uint64_t otherMode = std::uint64_t{c.omH} << 32;
        EXPECT_EQ(Lumora::combinerUsesTexel(words, otherMode, 0, c.byIndex), c.texel0) << std::hex << c.ccL << " " << c.ccH << " " << c.omH;
        EXPECT_EQ(Lumora::combinerUsesTexel(words, otherMode, 1, c.byIndex), c.texel1) << std::hex << c.ccL << " " << c.ccH << " " << c.omH;
    }
}

TEST_F(DrawCallTest, LightsOfOneDirectionMakeOneSampleOfTheirWeightedMean) {
    Lumora::RSP& rsp = state.rsp;
    // With lightCount 2, slots 0 and 1 are directional and slot 2 holds the ambient colour. Both
    // point along +Y (127 in the direction bytes), so they merge into one sample.
    rsp.lightCount = 2;
    rsp.lights[0] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 127, 0};
    rsp.lights[1] = {0, 0, 51, 0, 0, 0, 51, 0, 0, 127, 0};
    rsp.lights[2] = {10, 20, 30};  // ambient
    state.markAttributeChanged(Lumora::DrawAttribute::Lights);
    drawTriangles(1);
    state.flush();
    const Lumora::LightEstimate& estimate = pair().projections[0].lightEstimate;
    ASSERT_EQ(estimate.samples.size(), 1u);
    const Lumora::LightSample& sample = estimate.samples[0];
    // The test fixes the weights: 1 for full red and 0.04 for the blue light at 51 / 255 = 0.2.
    // colorSum adds each colour times its weight, so dividing by the weight gives the means 1 /
    // 1.04 for red and 0.2 × 0.04 / 1.04 for blue.
    const float redWeight = 1.0f;
    const float blueWeight = 0.04f;
    EXPECT_FLOAT_EQ(sample.weight, redWeight + blueWeight);
    EXPECT_FLOAT_EQ(sample.colorSum[0] / sample.weight, redWeight / (redWeight + blueWeight));
    EXPECT_FLOAT_EQ(sample.colorSum[2] / sample.weight, 0.2f * blueWeight / (redWeight + blueWeight));
    EXPECT_EQ(sample.direction[1], 1.0f);
    EXPECT_EQ(estimate.ambientCount, 1u);
    EXPECT_FLOAT_EQ(estimate.ambientSum[2], 30.0f / 255.0f);
}

TEST_F(DrawCallTest, AHashGroupCountsTheCallsFlushedInsideIt) {
    drawTriangles(1);
    state.beginHashGroup(0xABCD);  // closes the call before the group
    // The call closed at 262 is call 0, so the three flushed inside are calls 1 to 3.
    for (int i = 0; i < 3; ++i) {
        drawTriangles(1);
        state.flush();
    }
    state.endHashGroup();
    state.beginHashGroup(0x1111);
    state.endHashGroup();  // no call inside: nothing recorded
    // Only the group that has calls is kept, and ending a group clears state.hashGroup.
    ASSERT_EQ(workload().hashGroups.size(), 1u);
    const Lumora::HashGroup& group = workload().hashGroups[0];
    EXPECT_EQ(group.hash, 0xABCDu);
    EXPECT_EQ(group.callCount, 3);
    EXPECT_EQ(group.callIndex, 1) << "the first call inside the group";
    EXPECT_EQ(group.projectionIndex, 0u);
    EXPECT_EQ(state.hashGroup.hash, 0u);
}

}  // namespace
