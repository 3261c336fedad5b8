// The full sync with a device on lavapipe: shader descriptions queued for specialisation except
// in fill mode, the draw data uploaded into the workload's destinations, each tile's texture
// registered with the texture cache, and the State's set-up making its own objects and taking
// the sample count of the user's antialiasing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "state_gpu_fixture.hpp"
#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// An other-modes high value with 3 in the two bits from bit 20; the value 1u << 20 used in the
// tests is still queued.
constexpr std::uint32_t fillMode = 3u << 20;

class FullSyncDeviceTest : public Testing::StateGpuTest {
protected:
    void SetUp() override {
        // The base setup fails fatally when no device can be made, and nothing further is set up
        // then.
        FrameGpuTest::SetUp();
        if (HasFatalFailure()) return;
        // The setting is made before the services and the State are created from it.
        emulatorConfig.renderToRAM = false;
        createStateServices();
        state.setup(setupWith(device.get()));
    }
    void TearDown() override {
        // The State's GPU objects and every ring slot's draw buffers are released here, before the
        // base teardown, so none of them outlives the device.
        state.framebufferRenderer.reset();
        state.commonSets.reset();
        state.renderFramebufferManager.reset();
        for (std::uint32_t i = 0; i < WorkloadQueue::ringSize; ++i) queue.workload(i).drawBuffers = {};
        releaseStateServices();
        FrameGpuTest::TearDown();
    }
    StateSetup setupWith(RenderDevice* on) {
        StateSetup setup =
            stateSetup(on, queue, &rasterShaderCache, emulatorConfig, enhancementConfig, userConfig);
        return setup;
    }
    // A draw call of the workload's one rectangle projection, with its tiles and loads.
    DrawCall& addCall(std::uint32_t omH, std::uint32_t loads = 0, std::uint32_t tiles = 0) {
        Workload& w = queue.currentWorkload();
        // The first call of a workload creates its single 16-bit pair, 320 wide, with one
        // rectangle projection at transform 0.
        if (w.framebufferPairCount == 0) {
            w.addFramebufferPair(0x100000, 0, 2, 320, 0);
            w.framebufferPairs[0].addProjection(0, Projection::Rectangle);
        }
        Projection& projection = w.framebufferPairs[0].projections[0];
        // Stored calls are reused, and the vector grows only when the count reaches its size; the
        // call is then cleared so that no stale fields remain.
        if (projection.drawCalls.size() <= projection.drawCallCount) projection.drawCalls.resize(projection.drawCallCount + 1);
        DrawCall& call = projection.drawCalls[projection.drawCallCount++];
        call = {};
        call.ccL = 0x12345678;
        call.omH = omH;
        // The call takes the last `loads` load operations and the last `tiles` tiles, so the
        // caller must append them before calling.
        call.loadIndex = static_cast<std::uint32_t>(w.drawData.loadOperations.size()) - loads;
        call.loadCount = loads;
        call.tileIndex = static_cast<std::uint32_t>(w.drawData.callTiles.size()) - tiles;
        call.tileCount = tiles;
        return call;
    }
    // The five render parameters that make up a shader description.
    static ShaderDescription descriptionOf(const RenderParams& p) { return {p.ccL, p.ccH, p.omL, p.omH, p.flags}; }

    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    UserConfiguration userConfig;
    WorkloadQueue queue;
    RasterShaderCache rasterShaderCache{0, 1};
    State state{sandbox.data(), &miIntr, nullptr};
};

TEST_F(FullSyncDeviceTest, FillModeDrawsAreDescribedButNotQueuedForSpecialisation) {
    addCall(0);
    // All three calls get render parameters, but only the fill-mode one is left out of
    // specialisation.
    addCall(fillMode);
    addCall(1u << 20);
    Workload& w = queue.currentWorkload();
    state.fullSync();
    ASSERT_EQ(w.drawData.renderParams.size(), 3u);
    EXPECT_TRUE(rasterShaderCache.wasSubmitted(descriptionOf(w.drawData.renderParams[0])));
    EXPECT_FALSE(rasterShaderCache.wasSubmitted(descriptionOf(w.drawData.renderParams[1])));
    EXPECT_TRUE(rasterShaderCache.wasSubmitted(descriptionOf(w.drawData.renderParams[2])));
}

TEST_F(FullSyncDeviceTest, TheDrawDataReachesTheWorkloadsDestinations) {
    Workload& w = queue.currentWorkload();
    w.drawData.triPosFloats = {1, 2, 3, 4};
    addCall(0);
    state.fullSync();
    // Every draw upload slot is used, plus two transform uploads, and the world transforms get a
    // GPU buffer too.
    ASSERT_EQ(drawUploader->uploads.size(), std::size_t{DrawBuffers::UploadCount});
    ASSERT_EQ(transformUploader->uploads.size(), 2u);
    for (const BufferPair& destination : w.drawBuffers.destinations) EXPECT_NE(destination.gpuBuffer, nullptr);
    EXPECT_NE(w.drawBuffers.worldTransforms.gpuBuffer, nullptr);
    // The four triangle position floats give an upload that ends at 4.
    EXPECT_EQ(drawUploader->uploads[DrawBuffers::TriPos].end, 4u);
    // The next sync starts after what this one sent.
    EXPECT_EQ(w.drawData.uploadRanges[DrawData::triPosFloatsRange].start, 4u);
}

TEST_F(FullSyncDeviceTest, TilesAreRegisteredWithTheTextureCache) {
    Workload& w = queue.currentWorkload();
    // Two distinct bytes, at 0x1000 and 0x1004, so the texture data is not all zero.
    for (std::uint32_t k = 0; k < 2; ++k) sandbox[0x1000 + k * 4] = static_cast<std::uint8_t>(0x40 + k);
    LoadOperation& load = w.drawData.loadOperations.emplace_back();
    load.tile.siz = 2;
    load.tile.line = 1;
    // lrs 3 << 2 puts the last texel column at 3, four texels wide, to match the tile's sample
    // width of 4.
    load.tile.lrs = 3 << 2;
    load.image = {0x1000, 0, 2, 4};
    DrawTile& tile = w.drawData.callTiles.emplace_back();
    tile.valid = 1;
    tile.tile = load.tile;
    tile.sampleWidth = 4;
    tile.sampleHeight = 1;
    // Each call tile needs its own RDP tile entry.
    w.drawData.rdpTiles.emplace_back();
    addCall(0, 1, 1);
    state.fullSync();
    // Full sync writes the texture hash into the call tile and registers it with both the texture
    // manager and the texture cache.
    const std::uint64_t hash = w.drawData.callTiles[0].texture;
    EXPECT_NE(hash, 0u);
    EXPECT_TRUE(state.textureManager.hashSet.contains(hash));
    std::uint32_t slot = 0;
    EXPECT_TRUE(textureCache->useTextureIndex(hash, 1, slot));
}

TEST_F(FullSyncDeviceTest, SetupReplacesItsObjects) {
    const FramebufferRendererCommonSets* sets = state.commonSets.get();
    const RenderFramebufferManager* framebuffers = state.renderFramebufferManager.get();
    ASSERT_NE(sets, nullptr);
    ASSERT_NE(framebuffers, nullptr);
    const FramebufferRenderer* renderer = state.framebufferRenderer.get();
    ASSERT_NE(renderer, nullptr);
    // A second setup on the same device makes fresh objects, so none of the three old addresses
    // survives.
    state.setup(setupWith(device.get()));
    EXPECT_NE(state.commonSets.get(), sets);
    EXPECT_NE(state.renderFramebufferManager.get(), framebuffers);
    EXPECT_NE(state.framebufferRenderer.get(), renderer);
}

TEST_F(FullSyncDeviceTest, SampleCountsGiveTheirLog2) {
    RenderDeviceCapabilities capabilities = device->getCapabilities();
    // Sample locations are faked as supported so that every antialiasing level takes effect.
    capabilities.sampleLocations = true;
    Testing::CapabilitiesOverride faked(*device, capabilities);
    using AA = UserConfiguration::Antialiasing;
    const struct {
        AA antialiasing;
        std::uint32_t log2;
    } cases[] = {{AA::MSAA8X, 3}, {AA::None, 0}, {AA::MSAA4X, 2}, {AA::MSAA2X, 1}};
    for (const auto& c : cases) {
        userConfig.antialiasing = c.antialiasing;
        state.setup(setupWith(&faked));
        EXPECT_EQ(state.sampleCountLog2, c.log2) << static_cast<int>(c.antialiasing);
        EXPECT_EQ(state.renderTargetManager.multisampling().sampleCount, 1u << c.log2);
    }
    // The State is set up again on the real device, so it is not left holding the local override
    // after it goes out of scope.
    state.setup(setupWith(device.get()));
}

TEST_F(FullSyncDeviceTest, AMultisamplingChangeDropsTheStatesTargetsAndCachedFramebuffers) {
    const RenderTargetKey key(0x100000, 64, 2, RenderTarget::Color);
    RenderTarget* color = state.renderTargetManager.get(key);
    // A depth target with default multisampling, made only so the framebuffer below has one.
    state.dummyDepthTarget = std::make_unique<RenderTarget>(0, RenderTarget::Depth, RenderMultisampling{}, false);
    // Both targets get real 64 by 48 storage before a framebuffer is cached from them.
    record([&](RenderWorker& on) {
        color->setupColor(&on, 64, 48);
        state.dummyDepthTarget->setupDepth(&on, 64, 48);
    });
    // One cached framebuffer, so a size of 0 afterwards shows the cache was dropped.
    state.renderFramebufferManager->get(RenderFramebufferKey{key, {}, 0}, color, state.dummyDepthTarget.get());
    state.updateMultisampling();
    // The colour target is still found under its key but is left empty.
    EXPECT_TRUE(state.renderTargetManager.get(key)->isEmpty());
    EXPECT_EQ(state.renderFramebufferManager->size(), 0u);
    EXPECT_EQ(state.dummyDepthTarget, nullptr);
    EXPECT_EQ(state.sampleCountLog2, 0u) << "lavapipe places no sample locations: one sample";
}

}  // namespace
}  // namespace Lumora
