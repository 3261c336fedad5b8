// The framebuffer renderer on lavapipe: the mode the device's capabilities choose, the texture
// array's capacities, GPU tiles of tile copies and cache textures, and one workload's uploads,
// bindings and vertex passes recorded under the validation layer.

#include "lumora/frame/framebuffer_renderer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "counting_command_list.hpp"
#include "frame_gpu_fixture.hpp"
#include "lumora/frame/draw_buffers.hpp"
#include "lumora/frame/draw_data.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Capacity 1 for 0 textures and 9 for 5. textureArrayHolds is expected to be true only when its
// second argument is below its first, so one slot always stays unused.
TEST(FramebufferRendererTextureArray, GrowsToOneAndAHalfTimesWithASpareSlot) {
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacityFor(0), 1u);
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacityFor(5), 9u);
    EXPECT_TRUE(FramebufferRenderer::textureArrayHolds(9, 8));
    EXPECT_FALSE(FramebufferRenderer::textureArrayHolds(9, 9));
    EXPECT_FALSE(FramebufferRenderer::textureArrayHolds(1, 1));
}

// Fixture that adds a direct worker and a copy worker, a texture cache built on them, and the
// renderer. TearDown destroys these in the reverse of their creation order, all before the base
// fixture's teardown.
class FramebufferRendererTest : public Testing::FrameGpuTest {
protected:
    void SetUp() override {
        FrameGpuTest::SetUp();
        // Stop when the base setup has already failed, since there is no device to build on.
        if (HasFatalFailure()) return;
        textureWorker = std::make_unique<RenderWorker>(device.get(), "Texture Direct", RenderCommandListType::DIRECT);
        copyWorker = std::make_unique<RenderWorker>(device.get(), "Texture Copy", RenderCommandListType::COPY);
        cache = std::make_unique<TextureCache>(textureWorker.get(), copyWorker.get(), 1, library.get());
        renderer = std::make_unique<FramebufferRenderer>(worker.get(), library.get());
    }
    void TearDown() override {
        renderer.reset();
        cache.reset();
        copyWorker.reset();
        textureWorker.reset();
        FrameGpuTest::TearDown();
    }

    std::unique_ptr<RenderWorker> textureWorker;
    std::unique_ptr<RenderWorker> copyWorker;
    std::unique_ptr<TextureCache> cache;
    std::unique_ptr<FramebufferRenderer> renderer;
    FramebufferManager framebuffers;
};

TEST_F(FramebufferRendererTest, DevicesWithoutDescriptorIndexingBindFixedTiles) {
    // Fixed tiles are expected exactly when the device lacks descriptor indexing. The override
    // then reports indexing, so a renderer built on the faked worker must not use fixed tiles.
    EXPECT_EQ(renderer->fixedTileMode(), !device->getCapabilities().descriptorIndexing);
    RenderDeviceCapabilities capabilities = device->getCapabilities();
    capabilities.descriptorIndexing = true;
    Testing::CapabilitiesOverride faked(*device, capabilities);
    RenderWorker fakedWorker(&faked, "Faked", RenderCommandListType::DIRECT);
    EXPECT_FALSE(FramebufferRenderer(&fakedWorker, library.get()).fixedTileMode());
}

TEST_F(FramebufferRendererTest, GPUTilesOfTileCopiesAndCacheTextures) {
    // A 40×20 tile copy is reserved. The loads below that refer to it are 20×20.
    const std::uint64_t copyId = framebuffers.reserveTileCopy(40, 20);
    std::vector<DrawTile> tiles(4);
    std::vector<GPUTile> gpu(4);
    for (DrawTile& t : tiles) t.valid = 1;
    // A tile copy twice the width of the load.
    tiles[0].usesTileCopy = 1;
    tiles[0].texture = copyId;
    tiles[0].copyWidth = 20;
    tiles[0].copyHeight = 20;
    gpu[0].flags = 0xE0;
    // A tile copy the manager does not hold: its GPU tile stays as it was.
    tiles[1].usesTileCopy = 1;
    tiles[1].texture = copyId + 100;
    gpu[1].textureIndex = 77;
    gpu[1].flags = 0x1F;
    // A hash the cache does not hold, sampled from raw TMEM.
    tiles[2].texture = 0x1234;
    tiles[2].rawTMEM = 1;
    gpu[2].flags = 0xFFFFFFFF;
    tiles[3].valid = 0;
    gpu[3].textureIndex = 5;
    // The cache is brought in first, so textureCount already counts its textures and the tile copy
    // takes the next free index.
    renderer->updateTextureCache(*cache);
    const std::uint32_t firstFree = renderer->textureCount();
    renderer->resolveTextureUses(tiles, tiles.size(), gpu, framebuffers, *cache, 1);

    // The scale is copy size over load size: 40 / 20 = 2 across and 20 / 20 = 1 down. The 40×20
    // copy is expected to report dimensions 64 × 32, and the low three flag bits are set on top of
    // 0xE0.
    EXPECT_EQ(gpu[0].tcScale[0], 2.0f);
    EXPECT_EQ(gpu[0].tcScale[1], 1.0f);
    EXPECT_EQ(gpu[0].ulScale[0], 2.0f);
    EXPECT_EQ(gpu[0].textureIndex, firstFree);
    EXPECT_EQ(gpu[0].textureDimensions[0], 64.0f);
    EXPECT_EQ(gpu[0].textureDimensions[1], 32.0f);
    EXPECT_EQ(gpu[0].flags, 0xE0u | 7u);
    EXPECT_EQ(renderer->textureCount(), firstFree + 1);

    // A copy id the manager does not know leaves the GPU tile untouched, including its zero scale.
    EXPECT_EQ(gpu[1].textureIndex, 77u);
    EXPECT_EQ(gpu[1].flags, 0x1Fu);
    EXPECT_EQ(gpu[1].tcScale[0], 0.0f);

    // A raw-TMEM hash not in the cache gets index 0 and an all-ones texel mask. Its flags lose
    // their low six bits and gain bit 3: 0xFFFFFFFF becomes 0xFFFFFFC8.
    EXPECT_EQ(gpu[2].textureIndex, 0u);
    EXPECT_EQ(gpu[2].texelMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(gpu[2].tcScale[0], 1.0f);
    EXPECT_EQ(gpu[2].flags, 0xFFFFFFC0u | (1u << 3));

    EXPECT_EQ(gpu[3].textureIndex, 5u);
}

TEST_F(FramebufferRendererTest, OneWorkloadIsUploadedBoundAndProcessed) {
    DrawData data;
    data.clear();
    DrawBuffers buffers;
    BufferUploader drawUploader(device.get());
    BufferUploader transformUploader(device.get());
    FramebufferRendererCommonSets sets(device.get());
    // 70 vertices with positions cycling through 0..49. Every per-vertex index is 0, and a single
    // triangle uses vertices 0 to 2.
    for (int i = 0; i < 3 * 70; ++i) data.posFloats.push_back(static_cast<float>(i % 50));
    data.normColBytes.assign(4 * 70, 0xFF);
    for (auto* indices : {&data.viewProjIndices, &data.worldIndices, &data.fogIndices, &data.lightIndices,
                          &data.lookAtIndices}) {
        indices->assign(70, 0);
    }
    data.velFloats.assign(3 * 70, 0.0f);
    data.tcFloats.assign(2 * 70, 0.0f);
    data.tcVelFloats.assign(2 * 70, 0.0f);
    data.lightCounts.assign(70, 0);
    data.faceIndices = {0, 1, 2};
    std::vector<GPUTile> gpuTiles(1);
    data.updateBufferCounts();
    buffers.uploadDrawData(data, worker.get(), drawUploader);
    buffers.growOutputBuffers(*device, 70, 3);
    drawUploader.waitForIdle();
    buffers.uploadTransforms(data, worker.get(), transformUploader);
    sets.bindWorkload(data, buffers, 0.0f, 1.0f);

    renderer->updateTextureCache(*cache);
    // The 0.5 passed here reappears below as ditherNoiseStrength. The dummy targets exist once
    // this call returns.
    renderer->resetFramebuffers(worker.get(), true, 0.5f, {});
    ASSERT_NE(renderer->colorDummy(), nullptr);
    ASSERT_NE(renderer->depthDummy(), nullptr);
    renderer->renderIndices.push_back({0, 0, 0, 1, 0});
    BufferUploader* uploaders[] = {&drawUploader, &transformUploader};
    // The worker's list is wrapped in a counting list that records each dispatch's group count.
    // The original is put back before execution, so only recording is counted.
    std::unique_ptr<RenderCommandList> original = std::move(worker->commandList);
    auto counting = std::make_unique<Testing::CountingCommandList>(*original);
    Testing::CountingCommandList* counted = counting.get();
    worker->commandList = std::move(counting);
    original->begin();
    renderer->submitUploads(worker.get(), buffers, gpuTiles, {});
    renderer->updateGPUBuffers(worker.get(), uploaders, &sets, buffers);
    original->end();
    const auto groups = counted->dispatchGroups;
    worker->commandList = std::move(original);
    renderer->waitForUploaders();
    worker->execute();
    worker->wait();
    // The vertex pass for 70 vertices was recorded as a single dispatch of 2 groups.
    EXPECT_EQ(groups, std::vector<std::uint32_t>{2});
    EXPECT_EQ(renderer->frameParams().viewUbershaders, 1u);
    EXPECT_EQ(renderer->frameParams().ditherNoiseStrength, 0.5f);
    // advanceFrame raises frameCount from 0 to 1.
    renderer->advanceFrame();
    EXPECT_EQ(renderer->frameParams().frameCount, 1u);
    // Once made, the dummies stay until the resources are dropped.
    RenderTexture* dummy = renderer->colorDummy();
    // A second reset keeps the same color dummy, and only destroyResources releases it.
    renderer->resetFramebuffers(worker.get(), false, 1.0f, {});
    EXPECT_EQ(renderer->colorDummy(), dummy);
    renderer->destroyResources();
    EXPECT_EQ(renderer->colorDummy(), nullptr);
}

// Cache slots whose textures hold only raw TMEM bytes, as the upload thread leaves them.
class TMEMPoolTest : public FramebufferRendererTest {
protected:
    // Under the cache's lock, the map is widened to 22 slots. Each listed slot gets a texture of
    // 4096 bytes of fill and a version bump, and the map's generation rises once per call.
    void rawSlots(std::initializer_list<std::uint32_t> changed, std::uint8_t fill) {
        const std::lock_guard lock(cache->textureMapMutex);
        TextureMap& map = cache->textureMap;
        map.textures.resize(22);
        map.versions.resize(22, 0);
        for (std::uint32_t s : changed) {
            map.textures[s] = std::make_unique<Texture>();
            map.textures[s]->bytesTMEM.assign(4096, fill);
            ++map.versions[s];
        }
        ++map.generation;
    }
    // Records one full pass: cache update, uploads, GPU buffers, then waiting for the uploaders.
    void submit() {
        record([&](RenderWorker& w) {
            renderer->updateTextureCache(*cache);
            renderer->submitUploads(&w, buffers, {}, {});
            renderer->updateGPUBuffers(&w, {}, nullptr, buffers);
            renderer->waitForUploaders();
        });
    }
    // Copies one 4096-byte slot of the pool's GPU buffer into a readback buffer. A host-read
    // barrier comes before mapping.
    std::vector<std::uint8_t> gpuSlot(std::uint32_t slot) {
        auto readback = device->createBuffer({4096, RenderHeapType::READBACK});
        record([&](RenderWorker& w) {
            w.commandList->copyBufferRegion({readback.get(), 0}, {renderer->tmemPoolBuffer().gpuBuffer.get(), slot * 4096ull},
                                            4096);
            const RenderBufferBarrier hostRead{readback.get(), RenderBufferAccess::READ};
            w.commandList->barriers(RenderBarrierStage::COPY, &hostRead, 1, nullptr, 0);
        });
        const auto* mapped = static_cast<const std::uint8_t*>(readback->map());
        std::vector<std::uint8_t> bytes(mapped, mapped + 4096);
        readback->unmap();
        return bytes;
    }
    using Range = FramebufferRenderer::SlotRange;
    DrawBuffers buffers;
};

TEST_F(TMEMPoolTest, ChangedSlotsAreUploadedInMergedRanges) {
    // The TMEM pool exists only in fixed-tile mode, so the test is skipped on devices that index a
    // texture array.
    if (!renderer->fixedTileMode()) GTEST_SKIP() << "the device indexes a texture array";
    renderer->resetFramebuffers(worker.get(), false, 1.0f, {});
    submit();
    // Before any raw slot exists the pool is one 4096-byte slot and nothing is dirty.
    EXPECT_EQ(renderer->tmemPool().size(), 4096u);
    EXPECT_TRUE(renderer->tmemDirtyRanges().empty());

    rawSlots({3, 18}, 0x5A);
    submit();
    EXPECT_EQ(renderer->tmemDirtyRanges(), (std::vector<Range>{{3, 19}}));
    // The pool grows to the map's 22 slots, 90112 bytes. Slot 4 lies inside the uploaded range,
    // but it has no texture and still reads zero on the GPU.
    EXPECT_EQ(renderer->tmemPool().size(), 22u * 4096);
    EXPECT_EQ(gpuSlot(18), std::vector<std::uint8_t>(4096, 0x5A));
    EXPECT_EQ(gpuSlot(4), std::vector<std::uint8_t>(4096, 0));
    const std::uint64_t capacity = renderer->tmemPoolBuffer().capacity;

    rawSlots({3, 21}, 0x11);
    submit();
    EXPECT_EQ(renderer->tmemDirtyRanges(), (std::vector<Range>{{3, 4}, {21, 22}}));
    // The pool already holds 22 slots, so the buffer is not reallocated. Slot 18, not listed this
    // time, keeps its earlier bytes.
    EXPECT_EQ(renderer->tmemPoolBuffer().capacity, capacity);
    EXPECT_EQ(gpuSlot(21), std::vector<std::uint8_t>(4096, 0x11));
    EXPECT_EQ(gpuSlot(18), std::vector<std::uint8_t>(4096, 0x5A));
}

TEST_F(TMEMPoolTest, DrawsWithTheSameTilesShareOneTileSet) {
    if (!renderer->fixedTileMode()) GTEST_SKIP() << "the device indexes a texture array";
    // Slot 3 holds only raw TMEM, while slot 5 below holds a real 1×1 GPU texture.
    rawSlots({3}, 0x22);
    {
        const std::lock_guard lock(cache->textureMapMutex);
        TextureMap& map = cache->textureMap;
        map.textures[5] = std::make_unique<Texture>();
        map.textures[5]->texture = device->createTexture(texture2DDesc(1, 1, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE));
        ++map.versions[5];
    }
    std::vector<GPUTile> gpuTiles(3);
    gpuTiles[0].textureIndex = 5;
    gpuTiles[1].textureIndex = 3;
    gpuTiles[2].textureIndex = 5;
    std::vector<RDPTile> rdpTiles(3);
    rdpTiles[0].nativeSampler = 4;
    rdpTiles[1].nativeSampler = 12;
    // Queues a call of the given kind and flags together with a render index over tiles firstTile
    // to firstTile + tiles - 1. The sampler is carried in flags from bit 19 up.
    const auto draw = [&](std::uint32_t kind, std::uint32_t flags, std::uint32_t firstTile, std::uint32_t tiles) {
        FramebufferRendererCall call;
        call.kind = kind;
        call.wordD = flags;
        renderer->calls.push_back(call);
        renderer->renderIndices.push_back({0, 0, firstTile, tiles, 0});
    };
    constexpr std::uint32_t lodTilesDiffer = 1u << 7;
    renderer->resetFramebuffers(worker.get(), false, 1.0f, {});
    draw(FramebufferRendererCall::Rectangle, 10u << 19, 0, 1);  // sampler 10 becomes 0
    draw(FramebufferRendererCall::Rectangle, 10u << 19, 0, 1);
    draw(FramebufferRendererCall::Rectangle, 2u << 19, 1, 1);  // raw TMEM only: the tile dummy
    draw(FramebufferRendererCall::Clear, 0, 0, 0);
    draw(FramebufferRendererCall::IndexedTriangles, lodTilesDiffer | (3u << 19), 0, 2);  // the RDP tiles' samplers
    record([&](RenderWorker& w) {
        renderer->updateTextureCache(*cache);
        renderer->submitUploads(&w, buffers, gpuTiles, rdpTiles);
        renderer->waitForUploaders();
    });
    // The two identical rectangles share set 0, and so does the clear, which uses no tiles. The
    // raw-only tile gets set 1, and the triangles with differing LOD tiles get set 2.
    EXPECT_EQ(renderer->callTileSets(), (std::vector<std::uint32_t>{0, 0, 1, 0, 2}));
    ASSERT_EQ(renderer->tileSetCount(), 3u);
    // Each key word has a slot value above bit 4 and a sampler in the low four bits. Only slot 5's
    // value being non-zero is checked, not its exact number.
    const std::uint64_t slot5 = renderer->tileSetKey(0).words[0] >> 4;
    EXPECT_NE(slot5, 0u);
    EXPECT_EQ(renderer->tileSetKey(0).words[0] & 0xF, 0u);
    for (std::size_t j = 1; j < 8; ++j) EXPECT_EQ(renderer->tileSetKey(0).words[j], 0u) << j;
    // Set 1 holds the dummy's slot value 0 and sampler 2. Set 2's first word pairs slot 5 with
    // tile 0's native sampler 4, and its second word, for the raw-only tile, is 0.
    EXPECT_EQ(renderer->tileSetKey(1).words[0], 2u);
    EXPECT_EQ(renderer->tileSetKey(2).words[0], slot5 << 4 | 4);
    EXPECT_EQ(renderer->tileSetKey(2).words[1], 0u);
}

}  // namespace
}  // namespace Lumora
