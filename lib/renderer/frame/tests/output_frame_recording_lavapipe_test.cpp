// Recording output frames on lavapipe: the inspector's pair and draw-call limits (bounded by
// the pairs the workload holds), a depth buffer cleared through its colour side, an image
// last drawn as depth and then drawn as colour, tall images at half scale, and the presented
// framebuffer reaching the output target through the override or a resolve. Fill rectangles
// draw as clears, so no raster pipeline is needed.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/app/shared_queue_resources.hpp"
#include "lumora/buffer_uploader.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/frame/workload_configuration.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/raster_shader_cache.hpp"
#include "lumora/raster_shader_uber.hpp"
#include "lumora/render_worker.hpp"
#include "state_gpu_fixture.hpp"
#include "vulkan_texture.hpp"

namespace Lumora::output_recording {
namespace {

using namespace tessel;
using tessel::test_support::Rgba;

constexpr std::uint32_t W = 64;
constexpr std::uint32_t H = 48;
constexpr std::uint32_t fillCycle = 3u << 20;
constexpr std::uint32_t imageX = 0x100000;
constexpr std::uint32_t imageY = 0x180000;
// Two 16-bit pixels of one RGBA 5-5-5-1 colour.
constexpr std::uint32_t red16 = 0xF801F801u;
constexpr std::uint32_t blue16 = 0x003F003Fu;
constexpr Rgba red = {255, 0, 0, 255};
constexpr Rgba blue = {0, 0, 255, 255};

FixedRect pixels(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return FixedRect(left * 4, top * 4, right * 4, bottom * 4);
}

class OutputFrameRecordingTest : public Testing::StateGpuTest {
protected:
    void SetUp() override {
        FrameGpuTest::SetUp();
        if (HasFatalFailure()) return;
        createStateServices();
    }
    void TearDown() override {
        if (queue != nullptr) {
            for (std::uint32_t i = 0; i < WorkloadQueue::ringSize; ++i) queue->workload(i).drawBuffers = {};
        }
        queue.reset();
        outputTarget.reset();
        shared.reset();
        rasterShaderCache.uber.reset();
        releaseStateServices();
        FrameGpuTest::TearDown();
    }

    // The queue and its shared resources with render targets of `sampleCount` samples.
    void start(std::uint32_t sampleCount) {
        if (sampleCount > 1) setupLibrary(sampleCount);
        // Lavapipe places no custom sample locations: the standard pattern of the count.
        RenderMultisampling multisampling;
        multisampling.sampleCount = sampleCount;
        // Pairs of clears alone need the raster layout but no ubershader pipeline, whose build
        // takes lavapipe long: the set gets the layout and stays without pipelines.
        rasterShaderCache.setupUber(device.get(), RenderShaderFormat::UNKNOWN, *library, multisampling);
        rasterShaderCache.uber->pipelineLayout = rasterPipelineLayout(device.get(), *library);
        shared = std::make_unique<SharedQueueResources>();
        shared->renderTargetManager.setMultisampling(multisampling);
        queue = std::make_unique<WorkloadQueue>();
        WorkloadQueue::Core core;
        core.device = device.get();
        core.worker = worker.get();
        core.shared = shared.get();
        core.rasterShaderCache = &rasterShaderCache;
        core.textureCache = textureCache.get();
        core.shaderLibrary = library.get();
        queue->setup(core);
    }

    Workload& workload() { return queue->workload(0); }
    // Opens a pair of the colour image at `address` (depth image at `depthAddress`).
    FramebufferPair& openPair(std::uint32_t address, std::uint32_t depthAddress = 0) {
        Workload& w = workload();
        w.addFramebufferPair(address, 0, 2, W, depthAddress);
        return w.framebufferPairs[w.framebufferPairCount - 1];
    }
    // A fill rectangle of `color` in the last pair.
    void fill(const FixedRect& rect, std::uint32_t color) {
        Workload& w = workload();
        FramebufferPair& pair = w.framebufferPairs[w.framebufferPairCount - 1];
        if (pair.projectionCount == 0) {
            pair.addProjection(0, Projection::Rectangle);
            pair.projections[0].scissorRect = pixels(0, 0, W, H);
        }
        DrawCall call;
        call.callIndex = static_cast<std::int32_t>(w.drawData.renderParams.size());
        ++w.drawCallCount;
        call.omH = fillCycle;
        call.renderParams = {0, 0, 0, fillCycle, 0};
        call.fillColor = color;
        call.triangleCount = 2;
        call.rect = rect;
        call.scissor = pixels(0, 0, W, H);
        call.rectLeftOrigin = call.rectRightOrigin = call.scissorLeftOrigin = call.scissorRightOrigin = 2048;
        pair.addGroupToLastProjection(call);
        pair.colorArea.merge(rect);
        pair.drawnRect.merge(rect);
        w.drawData.renderParams.push_back(call.renderParams);
        w.drawData.rdpParams.emplace_back();
    }
    // A fresh workload in slot 0 for the next frame.
    void beginWorkload() {
        Workload& w = workload();
        w.reset();
        w.viSize = {W, H, 0, 0};
    }
    // Uploads the draw data as the full sync does, then records one output frame of slot 0.
    void recordFrame(const InspectorView& view = {}, RenderTarget* output = nullptr,
                     const PresentSelection& selection = {}) {
        Workload& w = workload();
        w.drawBuffers.uploadDrawData(w.drawData, worker.get(), *drawUploader);
        w.drawBuffers.growOutputBuffers(*device, static_cast<std::uint32_t>(w.drawData.worldIndices.size()), 0);
        drawUploader->waitForIdle();
        w.drawBuffers.uploadTransforms(w.drawData, worker.get(), *transformUploader);
        record([&](RenderWorker& on) {
            for (BufferUploader* uploader : {drawUploader.get(), transformUploader.get()}) {
                uploader->addBuffer(&on);
                uploader->commandListCopyDirtyRanges(&on);
                uploader->addResizableBuffer(&on);
                uploader->waitForIdle();
            }
        });
        const std::uint32_t slot = 0;
        GameFrame& current = queue->gameFrames[queue->currentGameFrame];
        current.build(*queue, &slot, 1);
        OutputFrame frame;
        frame.currentFrame = &current;
        frame.previousFrame = &queue->gameFrames[queue->previousGameFrame];
        frame.configuration = &configuration;
        frame.inspectorView = view;
        frame.selection = selection;
        frame.outputTarget = output;
        frame.outputIndex = output != nullptr ? 1 : 0;
        queue->recordFrame(frame);
    }
    RenderTarget* target(std::uint32_t address, std::uint32_t kind) {
        return shared->renderTargetManager.get(RenderTargetKey(address, W, 2, kind), true);
    }
    Rgba pixelAt(RenderTexture& texture, std::uint32_t x, std::uint32_t y) {
        const RenderTextureDesc& desc = static_cast<VulkanTexture&>(texture).desc();
        return readPixels(texture)[std::size_t{y} * desc.width + x];
    }
    std::size_t preparedCalls() const { return queue->framebufferRenderer()->calls.size(); }
    std::uint32_t preparedPairs() const { return queue->framebufferRenderer()->preparedPairCount(); }

    RasterShaderCache rasterShaderCache{0, 1};
    WorkloadConfiguration configuration;
    std::unique_ptr<SharedQueueResources> shared;
    std::unique_ptr<WorkloadQueue> queue;
    std::unique_ptr<RenderTarget> outputTarget;
};

TEST_F(OutputFrameRecordingTest, TheInspectorsPairAndDrawLimitsStayInsideTheWorkloadsPairs) {
    start(1);
    beginWorkload();
    for (const std::uint32_t address : {imageX, imageY}) {
        openPair(address).colorChanged = 1;
        for (std::int32_t i = 0; i < 10; ++i) fill(pixels(i, 0, i + 1, H), red16);
    }
    // A spare pair left from an earlier workload: in the vector, not in use.
    Workload& w = workload();
    w.framebufferPairs.resize(3);
    w.framebufferPairs[2] = w.framebufferPairs[0];

    const struct {
        std::int32_t pairIndex;
        std::int32_t drawCallIndex;
        std::uint32_t pairs;
        std::size_t calls;
    } cases[] = {
        {-1, -1, 2, 20},
        {0, -1, 1, 10},
        // A choice made for a workload of more pairs draws this one's pairs, never the spare.
        {2, -1, 2, 20},
        {40, -1, 2, 20},
        // Budgets of 6 and 0: the second pair is prepared without calls.
        {-1, 5, 2, 6},
        {-1, 25, 2, 20},
    };
    for (const auto& c : cases) {
        InspectorView view;
        view.viewPairIndex = c.pairIndex;
        view.viewDrawCallIndex = c.drawCallIndex;
        recordFrame(view);
        EXPECT_EQ(preparedPairs(), c.pairs) << c.pairIndex << " " << c.drawCallIndex;
        EXPECT_EQ(preparedCalls(), c.calls) << c.pairIndex << " " << c.drawCallIndex;
    }
    // Ten one-column fills drawn from the first pair, none from the second.
    InspectorView view;
    view.viewDrawCallIndex = 5;
    beginWorkload();
    openPair(imageX).colorChanged = 1;
    for (std::int32_t i = 0; i < 10; ++i) fill(pixels(i, 0, i + 1, H), red16);
    recordFrame(view);
    RenderTexture& image = *target(imageX, RenderTarget::Color)->texture;
    EXPECT_EQ(pixelAt(image, 5, 0), red);
    EXPECT_NE(pixelAt(image, 6, 0), red);
}

TEST_F(OutputFrameRecordingTest, DepthClearedThroughTheColourSideIsCopiedIntoTheColourTargetWhenDrawnAsColour) {
    start(1);
    beginWorkload();
    openPair(imageX).colorChanged = 1;
    fill(pixels(0, 0, W, H), blue16);
    recordFrame();
    ASSERT_EQ(pixelAt(*target(imageX, RenderTarget::Color)->texture, W - 1, 0), blue);

    // The colour image is a depth buffer being cleared: only a depth target, at its address.
    beginWorkload();
    FramebufferPair& clear = openPair(imageX);
    clear.depthCleared = 1;
    clear.colorChanged = 1;
    fill(pixels(0, 0, W, H), 0);
    recordFrame();
    const PairTargets& c = queue->pairTargets();
    EXPECT_EQ(c.colorFramebuffer, nullptr);
    EXPECT_EQ(c.colorTarget, nullptr);
    ASSERT_NE(c.depthFramebuffer, nullptr);
    EXPECT_EQ(c.depthFramebuffer->address, imageX);
    EXPECT_EQ(c.depthFramebuffer->siz, 2);
    EXPECT_EQ(c.depthTarget, target(imageX, RenderTarget::Depth));
    EXPECT_FALSE(c.depthTarget->isEmpty());
    EXPECT_EQ(c.depthFramebuffer->renderTargetKind, Framebuffer::DepthTarget);

    // Drawn as colour again: the depth image comes across before the left half is filled.
    beginWorkload();
    openPair(imageX);
    fill(pixels(0, 0, W / 2, H), red16);
    recordFrame();
    RenderTexture& image = *target(imageX, RenderTarget::Color)->texture;
    EXPECT_EQ(pixelAt(image, 0, 0), red);
    EXPECT_NE(pixelAt(image, W - 1, H - 1), blue) << "the depth target's image was not copied across";
    EXPECT_EQ(queue->pairTargets().colorFramebuffer->renderTargetKind, Framebuffer::ColorTarget);
}

TEST_F(OutputFrameRecordingTest, ImagesOneAndAHalfTimesTheVIHeightAreDrawnAtHalfScale) {
    start(1);
    configuration.resolutionScale[0] = 2.0f;
    configuration.resolutionScale[1] = 2.0f;
    configuration.downsampleMultiplier = 2;
    beginWorkload();
    openPair(imageX);
    fill(pixels(0, 0, W, H * 3 / 2), red16);
    openPair(imageY);
    fill(pixels(0, 0, W, H * 3 / 2 - 1), red16);
    OutputFrame frame;
    frame.configuration = &configuration;
    const struct {
        std::uint32_t pair;
        float scale;
        std::uint32_t multiplier;
    } cases[] = {{0, 1.0f, 1}, {1, 2.0f, 2}};
    for (const auto& c : cases) {
        ASSERT_TRUE(queue->preparePairTargets(frame, workload(), c.pair));
        const PairTargets& t = queue->pairTargets();
        EXPECT_FLOAT_EQ(t.scale[0], c.scale) << c.pair;
        EXPECT_FLOAT_EQ(t.scale[1], c.scale) << c.pair;
        EXPECT_EQ(t.downsampleMultiplier, c.multiplier) << c.pair;
        EXPECT_FLOAT_EQ(t.colorTarget->resolutionScale[1], c.scale) << c.pair;
        EXPECT_EQ(t.scaledHeight, static_cast<std::uint32_t>(t.imageHeight * c.scale)) << c.pair;
    }
    // Never below 1: a scale of 1.5 stays.
    configuration.resolutionScale[1] = 1.5f;
    ASSERT_TRUE(queue->preparePairTargets(frame, workload(), 0));
    EXPECT_FLOAT_EQ(queue->pairTargets().scale[1], 1.5f);
}

TEST_F(OutputFrameRecordingTest, WithoutMultisamplingThePresentedPairDrawsIntoTheOutputTarget) {
    start(1);
    beginWorkload();
    openPair(imageX).colorChanged = 1;
    fill(pixels(0, 0, W, H), red16);
    outputTarget = std::make_unique<RenderTarget>(imageX, RenderTarget::Color, RenderMultisampling{}, false);
    PresentSelection selection;
    selection.key = RenderTargetKey(imageX, W, 2, RenderTarget::Color);
    selection.pairIndex = 0;
    recordFrame({}, outputTarget.get(), selection);
    ASSERT_FALSE(outputTarget->isEmpty());
    EXPECT_EQ(pixelAt(*outputTarget->texture, 0, 0), red);
    EXPECT_TRUE(target(imageX, RenderTarget::Color)->isEmpty()) << "the framebuffer's own target is not drawn";
    EXPECT_NE(shared->renderTargetManager.get(selection.key), outputTarget.get()) << "the override outlived the frame";
}

TEST_F(OutputFrameRecordingTest, WithMultisamplingThePresentedPairIsResolvedIntoTheOutputTarget) {
    start(4);
    beginWorkload();
    openPair(imageX).colorChanged = 1;
    fill(pixels(0, 0, W, H), red16);
    outputTarget = std::make_unique<RenderTarget>(imageX, RenderTarget::Color, RenderMultisampling{}, false);
    PresentSelection selection;
    selection.key = RenderTargetKey(imageX, W, 2, RenderTarget::Color);
    selection.pairIndex = 0;
    recordFrame({}, outputTarget.get(), selection);
    RenderTarget* own = target(imageX, RenderTarget::Color);
    ASSERT_FALSE(own->isEmpty());
    EXPECT_EQ(own->multisampling.sampleCount, 4u);
    ASSERT_FALSE(outputTarget->isEmpty());
    EXPECT_EQ(outputTarget->width, own->width);
    EXPECT_EQ(pixelAt(*outputTarget->texture, W - 1, H - 1), red);
}

}  // namespace
}  // namespace Lumora::output_recording
