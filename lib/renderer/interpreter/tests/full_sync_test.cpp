/*
 * Exercises what a full sync does to the interpreter state and to the workload it closes. It
 * closes the open framebuffer pair, advances the workload queue and resets one-shot extended
 * settings, while the closed workload keeps their values. Draw calls get render params, RDP
 * constants and materials, and vertex-load records are pushed again into the next workload. The
 * file also checks blenderPath's mapping from other-mode words to fast-path flags,
 * prepareWorkloadForPresent's off-screen and VI decisions, and a call whose tile range runs past
 * either tile list. After fullSync, workload() returns the next workload, so tests keep a
 * reference to the first one before syncing.
 */
#include "lumora/app/user_configuration.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/shader_flags.hpp"
#include "state_fixture.hpp"
#include "testkit/console_records.hpp"

namespace {

// Passed as the high other-mode word; the blender cases set only this bit there, and oneCycleMode
// leaves it clear.
constexpr std::uint32_t twoCycleMode = 1u << 20;
constexpr std::uint32_t oneCycleMode = 0;
constexpr std::uint32_t forceBlendBit = 1u << 14;

// Blender selectors of one cycle: P, A, M, B.
std::uint32_t blend(std::uint32_t cycle, std::uint32_t p, std::uint32_t a, std::uint32_t m, std::uint32_t b) {
    // Cycle 0's selectors sit two bits above cycle 1's, so the two cycles interleave in 2-bit
    // fields: blend(0, 2, 1, 1, 0) gives 2<<30 | 1<<26 | 1<<22 = 0x84400000, and cycle 1 fills
    // bits 28, 24, 20 and 16.
    const std::uint32_t shift = cycle == 0 ? 2 : 0;
    return (p << (28 + shift)) | (a << (24 + shift)) | (m << (20 + shift)) | (b << (16 + shift));
}

// Wires a user configuration and an interpreter of its own into the fixture's state before each
// test, so fullSync can read developer mode and reset the interpreter's extended opcode.
class FullSyncTest : public lumora_interpreter_testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        // Starts from the setup that state.ext() returns and changes only the two pointers, so the
        // rest of the fixture's wiring is kept when setup is applied again.
        Lumora::StateSetup setup = state.ext();
        setup.userConfig = &userConfig;
        setup.interpreter = &interpreter;
        state.setup(setup);
    }
    // Appends a valid call tile with cms 2, 4-bit masks and uls 400 above lrs 200; the
    // developer-mode test expects a "horizontal clamp" message for exactly this tile.
    Lumora::DrawTile& addClampedTile() {
        Lumora::DrawTile& tile = workload().drawData.callTiles.emplace_back();
        tile.valid = 1;
        tile.tile.cms = 2;
        tile.tile.masks = 4;
        tile.tile.maskt = 4;
        tile.tile.uls = 400;
        tile.tile.lrs = 200;
        return tile;
    }

    Lumora::UserConfiguration userConfig;
    Lumora::Interpreter interpreter;
};

// Fast paths are reported as single flag bits (1<<5 for M 1 with P and A 0 in both cycles, 1<<6
// for cycle 0 P 2 with A 1), and B 2 in both cycles marks the path unsupported. A one-cycle B 1 is
// only unsupported when force blend is set.
TEST(BlenderPath, TwoCycleMemoryBlendsTakeAFastPathOrReportNone) {
    const struct {
        const char* name;
        std::uint32_t omL, omH, flags;
        bool unsupported;
    } cases[] = {
        {"both cycles P 0, A 0, M 1, B 0", blend(0, 0, 0, 1, 0) | blend(1, 0, 0, 1, 0) | forceBlendBit, twoCycleMode,
         1u << 5, false},
        {"P0 2 and A 1", blend(0, 2, 1, 1, 0) | blend(1, 0, 1, 1, 0) | forceBlendBit, twoCycleMode, 1u << 6, false},
        {"no fast path", blend(0, 0, 1, 1, 2) | blend(1, 0, 1, 1, 2) | forceBlendBit, twoCycleMode, 0, true},
        {"standard mixes", blend(0, 0, 3, 1, 0) | blend(1, 0, 0, 0, 0) | forceBlendBit, twoCycleMode, 0, false},
        {"two cycles without force blend check the first", blend(0, 0, 0, 1, 0) | blend(1, 0, 0, 1, 0), twoCycleMode, 0,
         false},
        {"one cycle without force blend", blend(0, 0, 0, 1, 1), oneCycleMode, 0, false},
        {"one cycle with force blend", blend(0, 0, 0, 1, 1) | forceBlendBit, oneCycleMode, 0, true},
    };
    // Each case is labelled with its name, so a failing row names itself in the output.
    for (const auto& c : cases) {
        const Lumora::BlenderPath path = Lumora::blenderPath(c.omL, c.omH);
        EXPECT_EQ(path.flags, c.flags) << c.name;
        EXPECT_EQ(path.unsupported, c.unsupported) << c.name;
    }
}

// setColorImage plus checkFramebufferPair opens one pair. The sync closes it with end reason 5,
// gives the workload id 1 and moves the queue's write index from 0 to 1. It also bumps
// frameCounter to 1 and leaves the new workload with frame 0 and no pairs.
TEST_F(FullSyncTest, ASyncWithoutDrawsClosesThePairAndBeginsTheNextWorkload) {
    state.rdp.setColorImage(0, 2, 320, 0x100000);
    state.rdp.checkFramebufferPair();
    Lumora::Workload& first = workload();
    state.fullSync();
    EXPECT_EQ(first.closedPairCount, 1u);
    EXPECT_EQ(first.framebufferPairs[0].endReason, 5u);
    EXPECT_EQ(first.id, 1u);
    EXPECT_EQ(queue.previousWorkloadIndex(), 0u);
    EXPECT_EQ(queue.writeIndex(), 1u);
    EXPECT_EQ(state.lastWorkloadIndex, 0u);
    EXPECT_EQ(workload().frameNumber, 0u);
    EXPECT_EQ(workload().framebufferPairCount, 0u);
    EXPECT_EQ(state.frameCounter, 1u);
    EXPECT_EQ(first.gameRate, 0u);
}

// Every extended setting is changed before the sync. The closed workload records the rate override
// as gameRate 30, the scale as dither strength 0.25 and the offset as 2.0f, while the state goes
// back to its defaults (-1, 1.0f, 8092.0f, false and zeros).
TEST_F(FullSyncTest, ExtendedSettingsAreBackAtTheirDefaults) {
    state.setFrameRateOverride(30);
    state.setRAMCopyOverride(0);
    state.setExtendedScale(0.25f);
    state.setExtendedOffset(8, 8);
    state.setExtendedAddressing(true);
    state.setExtendedOpcode(0x33);
    state.rsp.setForceBranch(true);
    state.rdp.setRectMode(2);
    state.rdp.setExtendedFlag0(true);
    Lumora::Workload& first = workload();
    state.fullSync();
    EXPECT_EQ(first.gameRate, 30u);
    EXPECT_EQ(first.ditherNoiseStrength, 0.25f);
    EXPECT_EQ(first.extendedOffset[0], 2.0f);
    EXPECT_EQ(state.extended.frameRateOverride, -1);
    EXPECT_EQ(state.extended.ramCopyOverride, -1);
    EXPECT_EQ(state.extended.ditherNoiseStrength, 1.0f);
    EXPECT_EQ(state.extended.offset[0], 8092.0f);
    EXPECT_FALSE(state.extended.addressing);
    EXPECT_EQ(interpreter.extendedOpcode, 0);
    EXPECT_EQ(state.rsp.forceBranch, 0);
    EXPECT_EQ(state.rdp.rectMode, 0);
    EXPECT_EQ(state.rdp.extendedFlags, 0u);
}

// The same clamped tile yields no message in workload 0 without developer mode. With it on,
// workload 1 gets exactly one Tile message whose first value is 0 and whose text mentions the
// horizontal clamp.
TEST_F(FullSyncTest, TileMessagesOnlyInDeveloperMode) {
    addClampedTile();
    state.fullSync();
    EXPECT_TRUE(queue.workload(0).messages.empty());

    userConfig.developerMode = true;
    // After the first sync workload() is the second workload; clearing its call tiles leaves only
    // the tile added next.
    workload().drawData.callTiles.clear();
    addClampedTile();
    state.fullSync();
    const std::vector<Lumora::WorkloadMessage>& messages = queue.workload(1).messages;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, Lumora::WorkloadMessage::Tile);
    EXPECT_EQ(messages[0].values[0], 0u);
    EXPECT_NE(messages[0].text.find("horizontal clamp"), std::string::npos);
}

// A fill-rectangle draw of 400x400 in a 320-wide 16-bit image. After the sync its render params
// carry the high other-mode word unchanged and the low three flag bits plus bit 3 (0xB). The RDP
// params hold blend red 0x11/255 with alpha 0 for threshold compare, and its one material stores
// 5.0f as float bits in attribute 12 and 0 in attribute 21.
TEST_F(FullSyncTest, DrawCallsGetTheirShaderDescriptionAndConstants) {
    state.rdp.setScissor(0, 0, 0, 1280, 960);
    state.rdp.setColorImage(0, 2, 320, 0x100000);
    state.rdp.setOtherMode(3u << 20, 0x2001);
    state.rdp.setBlendColor(0x112233FF);
    state.rdp.fillRect(0, 0, 400, 400);
    Lumora::Workload& first = workload();
    state.fullSync();
    ASSERT_EQ(first.drawData.renderParams.size(), 1u);
    const Lumora::RenderParams& params = first.drawData.renderParams[0];
    EXPECT_EQ(params.omH, 3u << 20);
    EXPECT_EQ(params.flags & 0xB, 0xBu) << "a rectangle, with the microcode and smooth bits of a 2D draw";
    EXPECT_EQ(first.drawData.rdpParams[0].blendColor[3], 0.0f) << "threshold alpha compare";
    EXPECT_EQ(first.drawData.rdpParams[0].blendColor[0], 0x11 / 255.0f);
    ASSERT_EQ(first.drawData.materials.size(), 1u);
    float specular = 0;
    // The attribute words are raw 32-bit slots; memcpy reads the float's bits without breaking
    // aliasing rules.
    std::memcpy(&specular, &first.drawData.materials[0].attributes[12], sizeof(float));
    EXPECT_EQ(specular, 5.0f);
    EXPECT_EQ(first.drawData.materials[0].attributes[21], 0u) << "no depth: self-lit and in no light group";
}

// The records of one workload are not there in the next: each is pushed again before the
// first vertex that needs it.
TEST_F(FullSyncTest, TheNextVertexLoadPushesEveryRecordIntoTheNewWorkload) {
    // Lighting, fog and texture generation with one light are set and three vertices loaded before
    // the sync, so the records exist in the first workload and must be pushed again in the second.
    Lumora::RSP& rsp = state.rsp;
    useCommandSet(Lumora::GBIFamily::F3DEX2);
    rsp.geometryModeStack[0] = Lumora::RSP::lightingBit | Lumora::RSP::fogBit | Lumora::RSP::textureGenBit;
    rsp.setLightCount(1);
    rsp.setFog(1, 2);
    testkit::write_vertex(sandbox.data(), 0x1000, {});
    rsp.setVertex(0x1000, 3, 0);
    state.fullSync();

    const Lumora::DrawData& data = workload().drawData;
    const std::size_t worlds = data.worldTransforms.size();
    const std::size_t viewProjs = data.viewProjTransforms.size();
    // One vertex load after the sync appends exactly one world and one view-projection transform.
    // It also pushes one fog, two light and one look-at entry into the new workload's vectors.
    rsp.setVertex(0x1000, 1, 0);
    EXPECT_EQ(data.worldTransforms.size(), worlds + 1);
    EXPECT_EQ(data.viewProjTransforms.size(), viewProjs + 1);
    EXPECT_EQ(data.rspFogVector.size(), 1u);
    EXPECT_EQ(data.rspLightVector.size(), 2u);
    EXPECT_EQ(data.rspLookAtVector.size(), 1u);
    EXPECT_EQ(data.fogIndices.back(), 1);
    EXPECT_EQ(data.lightIndices.back(), 0);

    rsp.drawTriangle(0, 1, 2);
    ASSERT_EQ(data.faceIndices.size(), 3u);
    // Each face index must point inside this workload's worldIndices, which holds only because the
    // records were pushed again after the sync.
    for (std::uint32_t index : data.faceIndices) EXPECT_LT(index, data.worldIndices.size());
}

// The draw targets 0x200000. Before any VI framebuffer is known the workload is not off-screen.
// Once the VI has shown only 0x100000 (slot 3), it is off-screen. When slot 5 shows 0x200000, it
// is on-screen, carries that address and tags the slot and lastWorkloadId with its id.
TEST_F(FullSyncTest, AWorkloadDrawingOnlyWhereTheVINeverLookedIsOffScreen) {
    state.rdp.setScissor(0, 0, 0, 1280, 960);
    state.rdp.setColorImage(0, 2, 320, 0x200000);
    state.rdp.setOtherMode(3u << 20, 0);
    state.rdp.fillRect(0, 0, 400, 400);
    state.flush();
    Lumora::Workload& drawn = workload();

    state.prepareWorkloadForPresent(drawn, false);
    EXPECT_EQ(drawn.offScreen, 0) << "the VI has shown nothing yet";

    state.viFramebuffers[3] = {0x100000, 320, 2, 0};
    state.prepareWorkloadForPresent(drawn, false);
    EXPECT_EQ(drawn.offScreen, 1);
    EXPECT_EQ(drawn.showsVIFramebuffer, 0);

    state.viFramebuffers[5] = {0x200000, 320, 2, 0};
    state.prepareWorkloadForPresent(drawn, false);
    EXPECT_EQ(drawn.offScreen, 0);
    EXPECT_EQ(drawn.showsVIFramebuffer, 1);
    EXPECT_EQ(drawn.viFramebufferAddress, 0x200000u);
    EXPECT_EQ(state.viFramebuffers[5].workloadId, drawn.id);
    EXPECT_EQ(drawn.id, state.lastWorkloadId);

    const std::uint64_t id = drawn.id;
    // Presenting the same workload again as a repeat gives it the next id and sets repeat to 1.
    state.prepareWorkloadForPresent(drawn, true);
    EXPECT_EQ(drawn.id, id + 1);
    EXPECT_EQ(drawn.repeat, 1);
}

}  // namespace

// A draw call's tiles index both tile lists of the workload; a list that ends inside the
// call's range (at the boundary, with no spare capacity behind it) leaves the call described
// without tiles rather than read past its end.
enum class ShortTileList { None, RdpTiles, CallTiles };

// One parameter row: name becomes the test's suffix, shortList picks the list to cut, and
// describedWithTiles is whether the native sampler bits should appear.
struct TileListCase {
    const char* name;
    ShortTileList shortList;
    bool describedWithTiles;
};

// Reuses FullSyncTest's wiring and adds the gtest parameter.
class FullSyncTileListTest : public FullSyncTest, public ::testing::WithParamInterface<TileListCase> {};

// A texture rectangle whose combiner reads texels 0 and 1 gives a call with two tiles. Both tile
// lists end exactly at tileIndex + 2, so removing one element from a list puts the call's range
// past its end.
TEST_P(FullSyncTileListTest, ACallWhoseTilesEndPastEitherListIsDescribedWithoutThem) {
    state.rdp.setScissor(0, 0, 0, 1280, 960);
    state.rdp.setColorImage(0, 2, 320, 0x100000);
    state.rdp.setTile(0, 0, 2, 8, 0, 0, 0, 0, 5, 5, 0, 0);
    state.rdp.setTile(1, 0, 2, 8, 0x40, 0, 0, 0, 5, 5, 1, 1);
    state.rdp.setCombine((1u << 5) | (2u << 15));  // texels 0 and 1
    state.rdp.setOtherMode(1u << 20, 0);
    state.rdp.texRect(0, 0, 40 * 4, 10 * 4, 0, 0, 0, 1 << 10, 1 << 10, false);
    Lumora::DrawData& data = workload().drawData;
    ASSERT_EQ(state.drawCall.tileCount, 2u);
    ASSERT_EQ(data.rdpTiles.size(), state.drawCall.tileIndex + 2u);
    ASSERT_EQ(data.callTiles.size(), state.drawCall.tileIndex + 2u);
    if (GetParam().shortList == ShortTileList::RdpTiles) {
        data.rdpTiles.pop_back();
        // Dropping spare capacity means no allocated but unused element remains behind the popped
        // tile.
        data.rdpTiles.shrink_to_fit();
    } else if (GetParam().shortList == ShortTileList::CallTiles) {
        data.callTiles.pop_back();
        data.callTiles.shrink_to_fit();
    }
    Lumora::Workload& synced = workload();
    state.fullSync();
    ASSERT_EQ(synced.drawData.renderParams.size(), 1u);
    // The tiles' native samplers are the bits of the description that only tiles give.
    constexpr std::uint32_t nativeSamplerBits = 0xFFu << 19;
    // The mask covers bits 19 through 26; any set bit there shows the description was built from
    // the tiles.
    EXPECT_EQ((synced.drawData.renderParams[0].flags & nativeSamplerBits) != 0, GetParam().describedWithTiles);
}

// The lambda turns each row's name into the instantiated test's name, as in
// Lists/FullSyncTileListTest.../RdpTilesOneShort.
INSTANTIATE_TEST_SUITE_P(Lists, FullSyncTileListTest,
                         ::testing::Values(TileListCase{"BothHoldTheTiles", ShortTileList::None, true},
                                           TileListCase{"RdpTilesOneShort", ShortTileList::RdpTiles, false},
                                           TileListCase{"CallTilesOneShort", ShortTileList::CallTiles, false}),
                         [](const ::testing::TestParamInfo<TileListCase>& info) { return info.param.name; });
