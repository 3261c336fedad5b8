// Interpolated output frames on lavapipe: three game frames at game rate 30 shown at 60, in
// which an object of the default matrix group moves 20 units a frame and a wrapping tile
// scrolls 4 quarter texels a frame. The game frames are built and matched as the workload
// thread does; the output frame halfway to each game frame is interpolated and uploaded, and
// the GPU buffers and the world pass's output are read back. The same motion drawn from
// display lists through output frame recording shows where the object lands in the image.

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lumora/app/emulator_configuration.hpp"
#include "lumora/app/enhancement_configuration.hpp"
#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/buffer_uploader.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/interpolated_frame.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/workload_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/renderer_math.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/raster_shader_uber.hpp"
#include "lumora/render_worker.hpp"
#include "state_gpu_fixture.hpp"
#include "testkit/console_records.hpp"
#include "testkit/gbi_commands.hpp"

namespace Lumora::interpolated_frame_lavapipe {
namespace {

using namespace tessel;

using tessel::test_support::Rgba;

constexpr std::uint32_t imageAddress = 0x100000;
constexpr std::uint32_t imageWidth = 64;
constexpr std::uint32_t imageHeight = 48;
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
        rasterShaderCache.uber.reset();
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

    // Game frame `k` in slot `k`, filled by the interpreter from a display list that clears the
    // image to black and draws the object white with its model matrix moved 20 units right a
    // frame. The projection and viewport make one unit one pixel across; the object covers x
    // 2 to 12 in its own place.
    void drawGameFrame(std::uint32_t k) {
        namespace f3dex2 = testkit::f3dex2;
        namespace rdp = testkit::rdp;
        constexpr std::uint32_t segmentBase = 0x200000;
        constexpr std::uint32_t listAddress = 0x10000;
        constexpr std::uint32_t microcodeText = 0x8000;
        constexpr std::uint32_t microcodeData = 0x9000;
        constexpr std::uint32_t microcodeBytes = 0x100;
        constexpr char microcodeName[] = "F3DEX2.fifo 2.08";
        std::vector<std::uint8_t>& ram = rdram;

        // The database knows the synthetic microcode by the digests of its two segments.
        GBIDatabase rows;
        std::uint8_t seed = 1;
        const auto row = [&](std::uint32_t address) {
            for (std::uint32_t i = 0; i < microcodeBytes; ++i) ram[address + i] = static_cast<std::uint8_t>(seed * 31 + i);
            ++seed;
            return GBISegmentEntry{microcodeBytes, XXH3_64bits(ram.data() + address, microcodeBytes),
                                   {GBIDatabase::descriptor(microcodeName)}};
        };
        rows.text.push_back(row(microcodeText));
        rows.data.push_back(row(microcodeData));

        const std::int16_t corners[3][2] = {{-30, 20}, {-20, 20}, {-30, -20}};
        for (std::uint32_t i = 0; i < 3; ++i) {
            testkit::ConsoleVertex v;
            v.x = corners[i][0];
            v.y = corners[i][1];
            v.rgba[0] = v.rgba[1] = v.rgba[2] = v.rgba[3] = 255;
            testkit::write_vertex(ram.data(), segmentBase + 0x200 + 16 * i, v);
        }
        testkit::ConsoleViewport viewport;
        viewport.scale[0] = viewport.translation[0] = imageWidth * 2;
        viewport.scale[1] = viewport.translation[1] = imageHeight * 2;
        viewport.scale[2] = viewport.translation[2] = 511;
        testkit::write_viewport(ram.data(), segmentBase, viewport);
        testkit::write_fixed_matrix(ram.data(), segmentBase + 0x40,
                                    {1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1.0f / 32, 0, 0, 0, 0, 1});
        const auto x = static_cast<float>(objectStep * k);
        testkit::write_fixed_matrix(ram.data(), segmentBase + 0x80, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1});

        // Colour from the shade alone, (0 - 0) x 0 + shade, in both cycles; alpha (0 - 0) x 0 + 1.
        const std::uint32_t a = 15, c = 31, d = 4, alphaOne = 6, alphaZero = 7;
        const std::uint32_t high = a << 20 | c << 15 | alphaZero << 12 | alphaZero << 9 | a << 5 | c;
        const std::uint32_t low = a << 28 | a << 24 | alphaZero << 21 | alphaZero << 18 | d << 15 | alphaZero << 12 |
                                  alphaOne << 9 | d << 6 | alphaZero << 3 | alphaOne;
        testkit::DisplayListWriter list(ram.data(), listAddress);
        list.add({f3dex2::move_word(f3dex2::wordSegment, 1 * 4, segmentBase),
                  rdp::set_color_image(0, 2, imageWidth, imageAddress),
                  rdp::set_scissor(0, 0, imageWidth * 4, imageHeight * 4),
                  f3dex2::set_other_modes(3 << 20, 0),
                  rdp::set_fill_color(0x00010001u),
                  rdp::fill_rectangle(0, 0, (imageWidth - 1) * 4, (imageHeight - 1) * 4),
                  f3dex2::set_other_modes(0, 0),
                  f3dex2::move_memory(f3dex2::memoryViewport, 0, 0x01000000),
                  f3dex2::matrix(0x01000040, f3dex2::matrixProjection | f3dex2::matrixLoad | f3dex2::matrixPush),
                  f3dex2::matrix(0x01000080, f3dex2::matrixLoad | f3dex2::matrixPush),
                  f3dex2::geometry_mode(0, 0x00200004),  // shade, smooth
                  rdp::set_combine(high, low),
                  f3dex2::vertex(0x01000200, 3, 0),
                  f3dex2::triangle(0, 1, 2),
                  rdp::full_sync(),
                  f3dex2::end_display_list()});

        // The State hands its workload to a queue of its own, without a thread; the workload
        // then moves into the slot of the queue under test.
        WorkloadQueue handOff;
        EmulatorConfiguration emulatorConfig;
        emulatorConfig.renderToRAM = false;
        EnhancementConfiguration enhancementConfig;
        UserConfiguration userConfig;
        std::uint32_t miIntr = 0;
        auto interpreter = std::make_unique<Interpreter>(std::move(rows));
        {
            State state{ram.data(), &miIntr, nullptr};
            StateSetup setup =
                stateSetup(device.get(), handOff, &rasterShaderCache, emulatorConfig, enhancementConfig, userConfig);
            setup.interpreter = interpreter.get();
            state.setup(setup);
            interpreter->setup(&state);
            interpreter->loadUCodeGBI(microcodeText, microcodeData, true);
            interpreter->processDisplayLists(ram.data(), list.start());
        }
        ASSERT_EQ(handOff.writeIndex(), 1u) << "one full sync";
        std::swap(queue->workload(k), handOff.workload(0));
        queue->workload(k).gameRate = 30;
        queue->workload(k).viSize = {imageWidth, imageHeight, 0, 0};
        handOff.workload(0).drawBuffers = {};
    }

    // Records the output frame at `weight` of the current game frame through the queue's own
    // recording and reads back the image the object was drawn into.
    std::vector<Rgba> recordImage(float previousWeight, float weight) {
        OutputFrame frame;
        frame.currentFrame = &queue->gameFrames[queue->currentGameFrame];
        frame.previousFrame = &queue->gameFrames[queue->previousGameFrame];
        frame.configuration = &configuration;
        frame.curFrameWeight = weight;
        frame.prevFrameWeight = previousWeight;
        frame.velocitiesUploaded = velocitiesUploaded;
        frame.tilesMoved = tilesMoved;
        frame.lookAtsMoved = lookAtsMoved;
        queue->recordFrame(frame);
        RenderTarget* target =
            shared->renderTargetManager.get(RenderTargetKey(imageAddress, imageWidth, 2, RenderTarget::Color), true);
        if (target == nullptr || target->texture == nullptr) return {};
        return readPixels(*target->texture);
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

    RasterShaderCache rasterShaderCache{0, 8};
    WorkloadConfiguration configuration;
    std::vector<std::uint8_t> rdram = std::vector<std::uint8_t>(State::rdramSize, 0);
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

// The columns of the image's lit pixels, first and last; (-1, -1) when none is lit.
std::pair<int, int> litColumns(const std::vector<Rgba>& pixels) {
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i][0] < 128) continue;
        const int x = static_cast<int>(i % imageWidth);
        first = first < 0 ? x : std::min(first, x);
        last = std::max(last, x);
    }
    return {first, last};
}

// Drawing needs the ubershader set, whose pipelines take lavapipe long to build: this fixture
// builds it, and its one case draws every frame it looks at.
class InterpolatedImageTest : public InterpolatedFrameTest {
protected:
    void SetUp() override {
        InterpolatedFrameTest::SetUp();
        if (HasFatalFailure()) return;
        rasterShaderCache.setupUber(device.get(), RenderShaderFormat::SPIRV, *library, {});
    }
};

TEST_F(InterpolatedImageTest, TheHalfwayImageShowsTheObjectHalfwayOnceItsStepIsKnown) {
    drawGameFrame(0);
    ASSERT_FALSE(HasFatalFailure());
    buildAndMatch(0);
    const auto own = litColumns(recordImage(0.0f, 1.0f));
    ASSERT_GE(own.first, 0) << "the first game frame draws the object";
    EXPECT_NEAR(own.first, 2, 1);
    EXPECT_NEAR(own.second, 12, 1);

    drawGameFrame(1);
    ASSERT_FALSE(HasFatalFailure());
    buildAndMatch(1);
    // A first step counts as a jump: the object already stands at its place in the second.
    const auto jumped = litColumns(recordImage(0.0f, 0.5f));
    EXPECT_NEAR(jumped.first, own.first + 20, 1);
    EXPECT_NEAR(jumped.second, own.second + 20, 1);

    drawGameFrame(2);
    ASSERT_FALSE(HasFatalFailure());
    buildAndMatch(2);
    const auto halfway = litColumns(recordImage(0.0f, 0.5f));
    EXPECT_NEAR(halfway.first, own.first + 30, 1);
    EXPECT_NEAR(halfway.second, own.second + 30, 1);
    const auto third = litColumns(recordImage(0.5f, 1.0f));
    EXPECT_NEAR(third.first, own.first + 40, 1);
    EXPECT_NEAR(third.second, own.second + 40, 1);
}

}  // namespace
}  // namespace Lumora::interpolated_frame_lavapipe
