// Interpolated output frames on lavapipe: three game frames at game rate 30 shown at 60, in
// which an object of the default matrix group moves 20 units a frame and a wrapping tile
// scrolls 4 quarter texels a frame. The game frames are built and matched as the workload
// thread does; the output frame halfway to each game frame is interpolated and uploaded, and
// the GPU buffers and the world pass's output are read back.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/buffer_uploader.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/interpolated_frame.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/renderer_math.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/render_worker.hpp"
#include "state_gpu_fixture.hpp"

namespace Lumora::interpolated_frame_lavapipe {
namespace {

using namespace tessel;

constexpr std::uint32_t imageAddress = 0x100000;
constexpr std::uint32_t objectStep = 20;
constexpr float tileStep = 4.0f;
// The object's three vertices, in its own space.
const std::vector<float> objectVertices = {0, 0, 0, 4, 0, 0, 0, 4, 0};

FixedRect pixels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return FixedRect(left * 4, top * 4, right * 4, bottom * 4);
}

class InterpolatedFrameTest : public Testing::StateGpuTest {
protected:
    void SetUp() override {
        FrameGpuTest::SetUp();
        if (HasFatalFailure()) return;
        createStateServices();
        shared = std::make_unique<SharedQueueResources>();
        queue = std::make_unique<WorkloadQueue>();
        WorkloadQueue::Core core;
        core.device = device.get();
        core.worker = worker.get();
        core.shared = shared.get();
        core.rasterShaderCache = &rasterShaderCache;
        core.textureCache = textureCache.get();
        core.shaderLibrary = library.get();
        queue->setup(core);
        matchUploader = std::make_unique<BufferUploader>(device.get());
    }
    void TearDown() override {
        if (queue != nullptr) {
            for (std::uint32_t i = 0; i < WorkloadQueue::ringSize; ++i) queue->workload(i).drawBuffers = {};
        }
        queue.reset();
        matchUploader.reset();
        shared.reset();
        releaseStateServices();
        FrameGpuTest::TearDown();
    }

    // Game frame `k` in slot `k`: one perspective projection drawing the object (world
    // transform 1) with one tile, as the State leaves them at full sync, uploaded.
    void fillGameFrame(std::uint32_t k) {
        Workload& w = queue->workload(k);
        w.reset();
        w.gameRate = 30;
        DrawData& d = w.drawData;
        d.worldTransforms.push_back(Math::translationMatrix({static_cast<float>(objectStep * k), 0.0f, 0.0f, 1.0f}));
        d.worldGroupIndices.push_back(0);
        d.worldVertexStarts.push_back(0);
        d.worldSegmentedAddresses.push_back(0);
        d.worldPhysicalAddresses.push_back(0);
        const auto vertexCount = static_cast<std::uint32_t>(objectVertices.size() / 3);
        d.posFloats = objectVertices;
        d.velFloats.assign(objectVertices.size(), 0.0f);
        d.tcFloats.assign(std::size_t{vertexCount} * 2, 0.0f);
        d.tcVelFloats.assign(d.tcFloats.size(), 0.0f);
        d.normColBytes.assign(std::size_t{vertexCount} * 4, 0);
        d.worldIndices.assign(vertexCount, 1);
        RDPTile tile;
        tile.masks = tile.maskt = 32;
        tile.uls = tileStep * static_cast<float>(k);
        tile.lrs = tile.uls + 124.0f;
        tile.lrt = 124.0f;
        d.rdpTiles.push_back(tile);
        DrawTile drawTile;
        drawTile.texture = 0x5EED;
        d.callTiles.push_back(drawTile);

        w.addFramebufferPair(imageAddress, 0, 2, 64, 0);
        FramebufferPair& pair = w.framebufferPairs[w.framebufferPairCount - 1];
        pair.addProjection(0, Projection::Perspective);
        DrawCall call;
        call.minWorldMatrix = call.maxWorldMatrix = 1;
        call.triangleCount = 1;
        call.tileIndex = 0;
        call.tileCount = 1;
        pair.addGroupToLastProjection(call);
        pair.projections[0].scissorRect = pixels(0, 0, 64, 48);
        pair.drawnRect = pixels(0, 0, 64, 48);

        d.updateBufferCounts();
        w.drawBuffers.uploadDrawData(d, worker.get(), *drawUploader);
        w.drawBuffers.uploadTransforms(d, worker.get(), *transformUploader);
        w.drawBuffers.growOutputBuffers(*device, vertexCount, 0);
        record([&](RenderWorker& on) {
            for (BufferUploader* uploader : {drawUploader.get(), transformUploader.get()}) {
                uploader->addBuffer(&on);
                uploader->commandListCopyDirtyRanges(&on);
                uploader->addResizableBuffer(&on);
                uploader->waitForIdle();
            }
        });
    }

    // Builds and matches game frame `k` as the workload thread does for a target rate.
    void buildAndMatch(std::uint32_t k) {
        queue->previousGameFrame = queue->currentGameFrame;
        queue->currentGameFrame = 1 - queue->currentGameFrame;
        GameFrame& current = queue->gameFrames[queue->currentGameFrame];
        current.build(*queue, &k, 1);
        current.match(worker.get(), *queue, queue->gameFrames[queue->previousGameFrame], *matchUploader,
                      velocitiesUploaded, tilesMoved, lookAtsMoved);
    }

    // The output frame at `weight` after the one at `previousWeight`, uploaded, with the world
    // pass over the workload's vertices; what the GPU then holds of workload `k`.
    struct Uploaded {
        std::vector<float> world;
        std::vector<float> previousWorld;
        std::vector<float> tiles;
        std::vector<float> worldPositions;
    };
    Uploaded interpolate(std::uint32_t k, float previousWeight, float weight) {
        InterpolationContext context;
        context.worker = worker.get();
        context.queue = queue.get();
        context.current = &queue->gameFrames[queue->currentGameFrame];
        context.previous = &queue->gameFrames[queue->previousGameFrame];
        context.weight = weight;
        context.previousWeight = previousWeight;
        std::vector<BufferUploader*> used;
        if (context.previous->valid != 0) {
            FrameInterpolation::interpolateWorldTransforms(context);
            queue->worldTransformChannel.uploadWorldTransforms(context);
            used.push_back(queue->worldTransformChannel.uploader.get());
        }
        if (tilesMoved) {
            FrameInterpolation::interpolateTiles(context);
            queue->tileChannel.uploadTiles(context);
            used.push_back(queue->tileChannel.uploader.get());
        }
        Workload& w = queue->workload(k);
        w.drawBuffers.resetWorldFillMarks();
        FrameInterpolation::prepareWorldPass(queue->worldPass, {worker.get(), &w.drawData, &w.drawBuffers, weight,
                                                                previousWeight});
        record([&](RenderWorker& on) {
            for (BufferUploader* uploader : used) {
                uploader->addBuffer(&on);
                uploader->commandListCopyDirtyRanges(&on);
                uploader->addResizableBuffer(&on);
                uploader->waitForIdle();
            }
            FrameInterpolation::recordWorldPass(queue->worldPass, &on, *library, w.drawBuffers);
        });
        Uploaded out;
        out.world = floats(*w.drawBuffers.worldTransforms.gpuBuffer, 32);
        if (w.drawBuffers.prevWorldTransforms.gpuBuffer != nullptr) {
            out.previousWorld = floats(*w.drawBuffers.prevWorldTransforms.gpuBuffer, 32);
        }
        out.tiles = floats(*w.drawBuffers.destinations[DrawBuffers::RDPTiles].gpuBuffer, 16);
        if (queue->worldPass.constants.vertexCount != 0) {
            out.worldPositions = floats(*w.drawBuffers.outputs[DrawBuffers::WorldPos].buffer, 12);
        }
        return out;
    }

    std::vector<float> floats(RenderBuffer& buffer, std::size_t count) {
        auto readback = device->createBuffer({count * 4, RenderHeapType::READBACK});
        record([&](RenderWorker& on) {
            on.commandList->copyBufferRegion({readback.get(), 0}, {&buffer, 0}, count * 4);
            const RenderBufferBarrier hostRead{readback.get(), RenderBufferAccess::READ};
            on.commandList->barriers(RenderBarrierStage::COPY, &hostRead, 1, nullptr, 0);
        });
        const auto* mapped = static_cast<const float*>(readback->map());
        std::vector<float> values(mapped, mapped + count);
        readback->unmap();
        return values;
    }

    RasterShaderCache rasterShaderCache{0, 1};
    std::unique_ptr<SharedQueueResources> shared;
    std::unique_ptr<WorkloadQueue> queue;
    std::unique_ptr<BufferUploader> matchUploader;
    bool velocitiesUploaded = false;
    bool tilesMoved = false;
    bool lookAtsMoved = false;
};

// Element (row, column) of matrix `index` in a read-back array of matrices.
float element(const std::vector<float>& matrices, std::size_t index, std::size_t row, std::size_t column) {
    return matrices[index * 16 + row * 4 + column];
}

constexpr std::size_t ulsLane = offsetof(RDPTile, uls) / 4;

TEST_F(InterpolatedFrameTest, HalfwayFramesMoveTheObjectAndScrollTheTileOnceTheirStepIsKnown) {
    fillGameFrame(0);
    buildAndMatch(0);
    fillGameFrame(1);
    buildAndMatch(1);
    // A first step counts as a jump: the frame between the first two game frames shows the
    // object at its place in the second, and the tile there too.
    const Uploaded second = interpolate(1, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(element(second.world, 1, 3, 0), 20.0f);
    ASSERT_EQ(second.worldPositions.size(), 12u);
    EXPECT_FLOAT_EQ(second.worldPositions[4], 24.0f) << "the second vertex, at x 4 in the object";
    EXPECT_FLOAT_EQ(second.tiles[ulsLane], 4.0f);

    fillGameFrame(2);
    buildAndMatch(2);
    EXPECT_TRUE(tilesMoved);
    const Uploaded third = interpolate(2, 0.0f, 0.5f);
    EXPECT_NEAR(element(third.world, 1, 3, 0), 30.0f, 1e-3f);
    EXPECT_NEAR(element(third.previousWorld, 1, 3, 0), 20.0f, 1e-3f);
    EXPECT_NEAR(third.worldPositions[0], 30.0f, 1e-3f);
    EXPECT_NEAR(third.worldPositions[4], 34.0f, 1e-3f);
    EXPECT_NEAR(third.tiles[ulsLane], 6.0f, 1e-4f);

    // The game frame itself: weight 1 shows its own data.
    const Uploaded itself = interpolate(2, 0.5f, 1.0f);
    EXPECT_NEAR(element(itself.world, 1, 3, 0), 40.0f, 1e-3f);
    EXPECT_NEAR(itself.tiles[ulsLane], 8.0f, 1e-4f);
}

}  // namespace
}  // namespace Lumora::interpolated_frame_lavapipe
