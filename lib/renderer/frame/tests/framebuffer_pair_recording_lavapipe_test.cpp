// Preparing and drawing framebuffer pairs on lavapipe: aspect factors, viewport origins,
// clears by pixel size and without a colour target, the draw budget, the ubershader's depth
// state, vertex depth tests and their indices, and the command sequences of depth-mode
// switches, clears and empty scissors counted on the recorded command list.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "counting_command_list.hpp"
#include "frame_gpu_fixture.hpp"
#include "lumora/frame/draw_buffers.hpp"
#include "lumora/frame/framebuffer_pair_preparation.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/texel.hpp"
#include "lumora/raster_shader_cache.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using Call = FramebufferRendererCall;

// Checks how `FramebufferRenderer` prepares and draws a pair, and the free function
// `transformRectangle`. Workloads are built by hand with `addCall`, not by an interpreter. Each
// case calls `prepare`, which resets the framebuffers before recording, so a case may change the
// workload and prepare again. Results are read from `calls`, `renderIndices` and `preparedPair`.
// `PairDrawingSequenceTest` also uploads the buffers and draws through a `CountingCommandList`
// wrapper, comparing framebuffer switches, draws, clear rectangles and set binds. One shader cache
// serves each suite, and only the drawing suite builds SPIR-V pipelines.
constexpr std::uint32_t W = 320;
constexpr std::uint32_t H = 240;
// `addCall` passes these mode bits as `omH` (the cycle types) or `omL` (the depth compare, update
// and decal bits).
constexpr std::uint32_t fillCycle = 3u << 20;
constexpr std::uint32_t copyCycle = 2u << 20;
constexpr std::uint32_t zCompare = 0x10;
constexpr std::uint32_t zUpdate = 0x20;
constexpr std::uint32_t decal = 3u << 10;

TEST(TransformRectangle, EdgesFollowTheirOriginsAndSnapToTheVerticalScale) {
    const float scale[2] = {2.0f, 2.0f};
    // An empty rectangle yields all-zero edges.
    EXPECT_EQ(transformRectangle(FixedRect(), scale, W, 1.0f, 1.0f, 0, 2048, 2048), (std::array<std::int32_t, 4>{}));
    const FixedRect rect(40, 20, 200, 60);  // pixels 10 to 50 by 5 to 15
    const struct {
        float factor;
        std::uint16_t left, right;
        std::int32_t offset;
        std::array<std::int32_t, 4> edges;
    } cases[] = {
        {1.0f, 2048, 2048, 0, {20, 10, 100, 30}},
        // Squeezed around the centre (160): 10 → 47.5, 50 → 77.5, then scaled.
        {0.75f, 2048, 2048, 0, {95, 10, 155, 30}},
        // Anchored to the left edge: the left stays, the right is squeezed toward 0 and both
        // snap to the grid of 2 target pixels, then move left by the offset.
        {0.75f, 0, 0, 3, {11, 10, 71, 30}},
    };
    // The first case multiplies by 2: 10 and 50 give 20 and 100. The third case reproduces as 10 ×
    // 0.75 × 2 = 15 and 50 × 0.75 × 2 = 75. These fall on the 2-pixel grid at 14 and 74, and the
    // offset 3 gives 11 and 71. Rows only scale in every case: 5 and 15 become 10 and 30.
    for (const auto& c : cases) {
        EXPECT_EQ(transformRectangle(rect, scale, W, c.factor, 1.0f, c.offset, c.left, c.right), c.edges) << c.factor;
    }
}

class PairRecordingTest : public Testing::FrameGpuTest {
public:
    // The cache holds objects of the shared device, so it is reset before the device is released.
    static void TearDownTestSuite() {
        suiteShaderCache().reset();
        releaseSharedDevice();
    }

protected:
    // One cache for the suite; each case leaves it with nothing queued, built or submitted.
    static std::unique_ptr<RasterShaderCache>& suiteShaderCache() {
        // Created on first use and shared by every case of a suite. `TearDownTestSuite` runs for
        // each suite and resets it, so the drawing suite starts with a fresh cache.
        static std::unique_ptr<RasterShaderCache> cache;
        if (cache == nullptr) cache = std::make_unique<RasterShaderCache>(0, 8);
        return cache;
    }

    void SetUp() override {
        FrameGpuTest::SetUp();
        if (HasFatalFailure()) return;
        // Building the ubershader's pipelines takes long on lavapipe: only cases that draw or
        // compare pipelines build them, once for their suite (which shares its device); the
        // others prepare with an empty set.
        if (rasterShaderCache.getUber() == nullptr) {
            rasterShaderCache.setupUber(
                device.get(), buildsPipelines() ? RenderShaderFormat::SPIRV : RenderShaderFormat::UNKNOWN, *library, {});
        }
        // Pipeline creation must finish before any case reads or draws with them.
        rasterShaderCache.getUber()->waitForPipelineCreation();
        renderer = std::make_unique<FramebufferRenderer>(worker.get(), library.get());
        // The addresses, width and pixel size match `addFramebufferPair(0x100000, 0, 2, W,
        // 0x200000)` below.
        colour = std::make_unique<RenderTarget>(0x100000, RenderTarget::Color, RenderMultisampling{}, false);
        depth = std::make_unique<RenderTarget>(0x200000, RenderTarget::Depth, RenderMultisampling{}, false);
        record([&](RenderWorker& w) {
            colour->setupColor(&w, W, H);
            depth->setupDepth(&w, W, H);
        });
        framebuffers = std::make_unique<RenderFramebufferManager>(device.get());
        RenderFramebufferKey key;
        key.colorKey = {0x100000, W, 2, RenderTarget::Color};
        key.depthKey = {0x200000, W, 2, RenderTarget::Depth};
        target = &framebuffers->get(key, colour.get(), depth.get());
        // A key with only the depth image, paired with no colour target. It serves the cases that
        // have no colour target.
        RenderFramebufferKey depthOnly;
        depthOnly.depthKey = key.depthKey;
        depthTarget = &framebuffers->get(depthOnly, nullptr, depth.get());
        workload.addFramebufferPair(0x100000, 0, 2, W, 0x200000);
        // The whole image, in quarter pixels.
        pair().drawnRect = FixedRect(0, 0, W * 4, H * 4);
    }
    void TearDown() override {
        renderer.reset();
        framebuffers.reset();
        colour.reset();
        depth.reset();
        workload.drawBuffers = {};
        rasterShaderCache.destroyShaders();
        rasterShaderCache.resetQueue();
        // The non-drawing cases built their ubershader with no format, so it is dropped. The next
        // case then builds it again in the form it needs.
        if (!buildsPipelines()) rasterShaderCache.uber.reset();
        FrameGpuTest::TearDown();
    }

    virtual bool buildsPipelines() const { return false; }
    FramebufferPair& pair() { return workload.framebufferPairs[0]; }
    // A draw call under a projection of `type`, opened when the last one differs.
    DrawCall& addCall(std::uint32_t type, std::uint32_t omL = 0, std::uint32_t omH = 0) {
        FramebufferPair& p = pair();
        // A new projection starts only when the type changes, so consecutive calls of one type
        // share a projection.
        if (p.projectionCount == 0 || p.projections[p.projectionCount - 1].type != type) {
            p.addProjection(type == Projection::Rectangle ? 0 : 1, type);
            p.projections[p.projectionCount - 1].scissorRect = FixedRect(0, 0, W * 4, H * 4);
        }
        DrawCall call;
        call.callIndex = static_cast<std::int32_t>(workload.drawData.renderParams.size());
        call.omL = omL;
        call.omH = omH;
        call.renderParams = {0, 0, omL, omH, 0};
        // Two triangles are 6 indices. Each call appends 24 floats, which is 6 vertices of 4
        // floats, so call k's raw start is 6k.
        call.triangleCount = 2;
        call.rect = FixedRect(0, 0, 40, 40);
        call.scissor = FixedRect(0, 0, W * 4, H * 4);
        // 2048 is the origin the `transformRectangle` test uses for the centred case.
        call.rectLeftOrigin = call.rectRightOrigin = call.scissorLeftOrigin = call.scissorRightOrigin = 2048;
        call.rawIndexStart = static_cast<std::uint32_t>(workload.drawData.triPosFloats.size() / 4);
        p.addGroupToLastProjection(call);
        workload.drawData.renderParams.push_back(call.renderParams);
        workload.drawData.rdpParams.emplace_back();
        workload.drawData.triPosFloats.insert(workload.drawData.triPosFloats.end(), 24, 0.0f);
        Projection& projection = p.projections[p.projectionCount - 1];
        return projection.drawCalls[projection.drawCallCount - 1];
    }
    FramebufferPairDrawInput input(RenderFramebuffer* framebuffer = nullptr) {
        FramebufferPairDrawInput in;
        in.worker = worker.get();
        in.renderFramebuffer = framebuffer != nullptr ? framebuffer : target;
        in.workload = &workload;
        in.imageWidth = W;
        in.imageHeight = H;
        in.scaledWidth = W;
        in.scaledHeight = H;
        in.rasterShaderCache = &rasterShaderCache;
        return in;
    }
    void prepare(const FramebufferPairDrawInput& in) {
        // Recording replaces the previous preparation, which is why cases prepare repeatedly and
        // read `calls[0]` each time.
        renderer->resetFramebuffers(worker.get(), false, 1.0f, {});
        renderer->recordFramebufferPair(in);
    }
    const RenderPipeline* uber(bool test, bool write) const {
        return rasterShaderCache.getUber()->getPipeline(test, write, false);
    }

    RasterShaderCache& rasterShaderCache = *suiteShaderCache();
    std::unique_ptr<FramebufferRenderer> renderer;
    std::unique_ptr<RenderTarget> colour;
    std::unique_ptr<RenderTarget> depth;
    std::unique_ptr<RenderFramebufferManager> framebuffers;
    RenderFramebuffer* target = nullptr;
    RenderFramebuffer* depthTarget = nullptr;
    Workload workload;
};

TEST_F(PairRecordingTest, AspectFactorFollowsTheDrawnAreaAndViewportOriginsMoveThe3DView) {
    DrawCall& rectangle = addCall(Projection::Rectangle);
    rectangle.rectMode = 2;  // re-anchored
    // Full width and 10 lines high (40 quarter pixels).
    rectangle.rect = FixedRect(0, 0, W * 4, 40);
    FramebufferPairDrawInput in = input();
    in.viAspect = 4.0f / 3.0f;
    in.targetAspect = 16.0f / 9.0f;
    prepare(in);
    ASSERT_EQ(renderer->calls.size(), 1u);
    // Derived as (4/3) / (16/9) = 0.75.
    EXPECT_FLOAT_EQ(renderer->calls[0].screenScale[0], 0.75f) << "320 × 240 drawn at 4/3 on 16/9";
    pair().drawnRect = FixedRect(0, 0, W * 4, 120 * 4);
    prepare(in);
    EXPECT_FLOAT_EQ(renderer->calls[0].screenScale[0], 1.0f) << "320 × 120 is not the game's shape";

    // A 3D projection over the left half of a target one and a half times as wide as the
    // image: the square-pixel view is d = 80 pixels narrower than the stretched one.
    workload = Workload();
    workload.addFramebufferPair(0x100000, 0, 2, W, 0x200000);
    pair().drawnRect = FixedRect(0, 0, W * 4, H * 4);
    DrawData& data = workload.drawData;
    // Scale and translation of (80, 120) cover pixels 0–160, the left half of the 320-wide image.
    data.rspViewportVector.push_back({{80.0f, 120.0f, 1.0f}, 0.0f, {80.0f, 120.0f, 0.0f}, 0.0f});
    data.viewportClipRatios.push_back({1, 1, -1, -1});
    data.viewportOrigins.push_back(512);
    addCall(Projection::Perspective);
    in.scale[0] = 1.5f;
    in.scaledWidth = 480;
    in.extendedAspectFraction = 1.0f;
    const float Vw = 480.0f;
    // Origin 512 leaves the view in place; origin 0 moves it by d = −80 pixels. The offset is in
    // normalized units plus half a pixel: −80 / 240 + 1 / 480 for origin 0.
    for (const auto& [origin, shift] : {std::pair<std::uint16_t, float>{512, 0.0f}, {0, -80.0f}}) {
        data.viewportOrigins[1] = origin;
        prepare(in);
        ASSERT_EQ(renderer->calls.size(), 1u);
        const Call& call = renderer->calls[0];
        // Worked as image width over target width: 320 / 480.
        EXPECT_FLOAT_EQ(call.screenScale[0], 320.0f / 480.0f) << origin;
        EXPECT_NEAR(call.screenOffset[0], shift / (Vw / 2.0f) + 1.0f / Vw, 1e-6f) << origin;
    }
}

TEST_F(PairRecordingTest, FillCallsClearColourByPixelSizeAndDepthWithoutAColourTarget) {
    DrawCall& fill = addCall(Projection::Rectangle, 0, fillCycle);
    fill.rect = FixedRect(0, 0, W * 4, H * 4);
    // As two 16-bit pixels the low one is opaque red; as one 32-bit pixel it is (0, 255, 248, 1).
    fill.fillColor = 0x00FFF801u;
    prepare(input());
    ASSERT_EQ(renderer->calls.size(), 1u);
    const Call& red = renderer->calls[0];
    // A full-target fill becomes a clear, not a draw. Its scissor is the quarter-pixel rectangle
    // turned into pixels.
    EXPECT_EQ(red.kind, Call::Clear);
    EXPECT_EQ((std::array<float, 4>{red.clearValue[0], red.clearValue[1], red.clearValue[2], red.clearValue[3]}),
              (std::array<float, 4>{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ((std::array<std::int32_t, 4>{red.scissor[0], red.scissor[1], red.scissor[2], red.scissor[3]}),
              (std::array<std::int32_t, 4>{0, 0, 320, 240}));

    // Pixel size 3 reads the same fill word as one 32-bit pixel: (0, 255, 248, 1) over 255.
    pair().colorSiz = 3;
    prepare(input());
    const Call& rgba32 = renderer->calls[0];
    EXPECT_EQ(
        (std::array<float, 4>{rgba32.clearValue[0], rgba32.clearValue[1], rgba32.clearValue[2], rgba32.clearValue[3]}),
        (std::array<float, 4>{0.0f, 1.0f, 248.0f / 255.0f, 1.0f / 255.0f}));

    // On the depth-only framebuffer the fill clears depth, using the low 16 bits 0xF801.
    prepare(input(depthTarget));
    EXPECT_EQ(renderer->calls[0].clearValue[0], Texel::depth16ToFloat(0xF801));
}

TEST_F(PairRecordingTest, TheBudgetLimitsTheCallsAndNoCallsMakeNoRun) {
    addCall(Projection::Rectangle);
    addCall(Projection::Rectangle);
    FramebufferPairDrawInput in = input();
    // A budget of 0 prepares nothing: no calls, no indices and no runs. A budget of 1 keeps only
    // the first call, in one run.
    in.drawBudget = 0;
    prepare(in);
    EXPECT_TRUE(renderer->calls.empty());
    EXPECT_TRUE(renderer->renderIndices.empty());
    EXPECT_TRUE(renderer->preparedPair(0).runEntries.empty());
    in.drawBudget = 1;
    prepare(in);
    EXPECT_EQ(renderer->calls.size(), 1u);
    ASSERT_EQ(renderer->preparedPair(0).runEntries.size(), 1u);
    EXPECT_EQ(renderer->preparedPair(0).runs[0], std::vector<std::uint32_t>{0});
}

TEST_F(PairRecordingTest, AVertexDepthTestHandsItsGeneratedIndicesToThe3DDrawsAfterIt) {
    DrawCall& begin = addCall(Projection::Perspective);
    // `vertexRectMode` 1 opens a vertex depth test on vertex 7, and 2 on the fourth call closes
    // it.
    begin.vertexRectMode = 1;
    begin.extendedVertex = 7;
    begin.faceIndicesStart = 30;
    addCall(Projection::Perspective).triangleCount = 2;
    addCall(Projection::Perspective).triangleCount = 3;
    addCall(Projection::Perspective).vertexRectMode = 2;
    DrawCall& after = addCall(Projection::Perspective);
    after.faceIndicesStart = 90;
    prepare(input());
    const auto& calls = renderer->calls;
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, Call::VertexTestZ);
    EXPECT_EQ(calls[0].testZ.vertexIndex, 7u);
    EXPECT_EQ(calls[0].testZ.srcIndexStart, 33u);
    EXPECT_EQ(calls[0].testZ.dstIndexStart, 0u);
    // The count is the two enclosed calls' (2 + 3) triangles × 3 indices. Those calls draw from
    // the generated indices at 0 and 6, since the first has 6 indices.
    EXPECT_EQ(calls[0].testZ.indexCount, 15u);
    EXPECT_EQ(calls[1].start, 0u);
    EXPECT_EQ(calls[2].start, 6u);
    EXPECT_EQ(calls[1].flags & Call::UsesTestZIndices, Call::UsesTestZIndices);
    EXPECT_EQ(calls[3].kind, Call::Nothing);
    EXPECT_EQ(calls[4].kind, Call::IndexedTriangles);
    EXPECT_EQ(calls[4].start, 90u);
    // The call after the closing one draws its own indices from 90, without the test's indices.
    EXPECT_EQ(calls[4].flags & Call::UsesTestZIndices, 0);
}

// Draws the prepared pair with the workload's buffers uploaded, on a counting command list.
class PairDrawingSequenceTest : public PairRecordingTest {
protected:
    bool buildsPipelines() const override { return true; }
    Testing::CountingCommandList draw(const FramebufferPairDrawInput& in) {
        DrawData& data = workload.drawData;
        // Three face indices and the output buffers are enough for the draws to have valid
        // buffers. The upload is awaited before preparing.
        data.faceIndices = {0, 1, 2};
        data.updateBufferCounts();
        BufferUploader uploader(device.get());
        workload.drawBuffers.uploadDrawData(data, worker.get(), uploader);
        workload.drawBuffers.growOutputBuffers(*device, 3, 3);
        uploader.waitForIdle();
        prepare(in);
        BufferUploader* uploaders[] = {&uploader};
        // The counting wrapper forwards to the original list, which is begun and ended directly.
        std::unique_ptr<RenderCommandList> original = std::move(worker->commandList);
        auto counting = std::make_unique<Testing::CountingCommandList>(*original);
        Testing::CountingCommandList* counted = counting.get();
        worker->commandList = std::move(counting);
        original->begin();
        renderer->submitUploads(worker.get(), workload.drawBuffers, {}, {});
        renderer->updateGPUBuffers(worker.get(), uploaders, nullptr, workload.drawBuffers);
        // Forgets framebuffer sets made while uploading, so only those made by
        // `drawFramebufferPair` are compared.
        counted->framebuffers.clear();
        renderer->drawFramebufferPair(worker.get(), 0);
        original->end();
        // The counts are copied before the original list is restored. Executing and waiting then
        // finishes the GPU work before teardown.
        Testing::CountingCommandList result = *counted;
        worker->commandList = std::move(original);
        renderer->waitForUploaders();
        uploader.waitForIdle();
        worker->execute();
        worker->wait();
        return result;
    }
};

TEST_F(PairDrawingSequenceTest, TheUbershadersDepthStateLeavesDecalToTheShader) {
    addCall(Projection::Rectangle, zCompare | zUpdate | decal);
    addCall(Projection::Rectangle, zCompare | zUpdate);
    addCall(Projection::Rectangle, zCompare | zUpdate, copyCycle);
    addCall(Projection::Rectangle, zCompare);
    prepare(input());
    ASSERT_EQ(renderer->calls.size(), 4u);
    // Decal writes depth but does not test it in the pipeline, and a copy-cycle call gets neither.
    // Compare alone tests without writing.
    EXPECT_EQ(renderer->calls[0].pipeline, uber(false, true)) << "decal";
    EXPECT_EQ(renderer->calls[1].pipeline, uber(true, true));
    EXPECT_EQ(renderer->calls[2].pipeline, uber(false, false)) << "copy";
    EXPECT_EQ(renderer->calls[3].pipeline, uber(true, false));
}

TEST_F(PairDrawingSequenceTest, DepthModesSwitchOnlyWhenNeededAndClearsCoverTheWholeTargetWithoutRectangles) {
    addCall(Projection::Rectangle, zCompare | decal);
    addCall(Projection::Rectangle, zCompare | decal);
    addCall(Projection::Rectangle, zCompare);  // keeps the read-only depth
    addCall(Projection::Rectangle, zCompare | zUpdate);
    // The left and right edges are both 40, so the scissor is empty and the call draws nothing.
    addCall(Projection::Rectangle, zCompare | decal).scissor = FixedRect(40, 0, 40, 40);  // empty: nothing
    addCall(Projection::Rectangle, 0, fillCycle).rect = FixedRect(0, 0, W * 4, H * 4);
    addCall(Projection::Rectangle, 0, fillCycle).rect = FixedRect(0, 0, 16, 16);
    const Testing::CountingCommandList counted = draw(input());
    const std::vector<const tessel::RenderFramebuffer*> switches = {
        target->framebuffer.get(), target->readOnlyDepthFramebuffer.get(), target->framebuffer.get()};
    // Calls 1 and 2 use the writable framebuffer, and call 3 switches to read-only depth. Call 4
    // switches back, and the clears stay on it.
    EXPECT_EQ(counted.framebuffers, switches);
    using D = Testing::CountingCommandList::Draw;
    // Four draws of 6 indices at 0, 6, 12 and 18. The empty-scissor call adds none.
    EXPECT_EQ(counted.drawList, (std::vector<D>{{6, 0, false}, {6, 6, false}, {6, 12, false}, {6, 18, false}}));
    // The full-target fill clears with no rectangles; the 4 × 4-pixel fill clears with one.
    EXPECT_EQ(counted.clearRects, (std::vector<std::uint32_t>{0, 1}));
    if (renderer->fixedTileMode()) {
        // Sets 0, 2 and 3 once, the one tile set all draws share once, set 3 at each switch.
        EXPECT_EQ(counted.counts.graphicsSetBinds, 6u);
    }
}

TEST_F(PairDrawingSequenceTest, APairWithoutAColourTargetOnlyClearsDepth) {
    addCall(Projection::Rectangle, 0, fillCycle).rect = FixedRect(0, 0, W * 4, H * 4);
    addCall(Projection::Rectangle, zCompare | zUpdate);
    const Testing::CountingCommandList counted = draw(input(depthTarget));
    // Without a colour target the fill clears depth over the whole target. The depth-tested call
    // records no draw and binds no sets.
    EXPECT_EQ(counted.clearRects, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(counted.drawList.empty());
    EXPECT_EQ(counted.counts.graphicsSetBinds, 0u);
}

}  // namespace
}  // namespace Lumora
