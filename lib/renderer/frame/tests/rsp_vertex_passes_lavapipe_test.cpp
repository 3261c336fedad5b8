// The RSP vertex passes on lavapipe: vertices loaded by the interpreter's RSP, uploaded with the
// workload's draw data and processed on the GPU land where the RSP put them on the CPU; only
// the vertices past the fill mark are processed, in groups of 64, and a workload with nothing
// new records nothing.

#include "lumora/frame/framebuffer_renderer_common_sets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "counting_command_list.hpp"
#include "frame_gpu_fixture.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/renderer_math.hpp"
#include "lumora/interpreter/state.hpp"
#include "testkit/console_records.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// Drives a State's RSP on the CPU, then uploads its draw data and runs the common sets' vertex
// passes on the GPU, so that CPU and GPU results can be compared.
class RSPVertexPassTest : public Testing::FrameGpuTest {
protected:
    void SetUp() override {
        FrameGpuTest::SetUp();
        // A fatal failure in the base set-up leaves no usable device, so nothing below may run.
        if (HasFatalFailure()) return;
        // The State gets only the workload queue; these cases use only its RSP and the current
        // workload's draw data.
        StateSetup setup;
        setup.workloadQueue = &queue;
        state.setup(setup);
        drawUploader = std::make_unique<BufferUploader>(device.get());
        transformUploader = std::make_unique<BufferUploader>(device.get());
        sets = std::make_unique<FramebufferRendererCommonSets>(device.get());
        placeCamera();
    }
    void TearDown() override {
        // The sets and uploaders hold GPU objects, so they are released before the base teardown.
        sets.reset();
        drawUploader.reset();
        transformUploader.reset();
        for (std::uint32_t i = 0; i < WorkloadQueue::ringSize; ++i) queue.currentWorkload().drawBuffers = {};
        FrameGpuTest::TearDown();
    }

    // A turned and moved model under a perspective projection, and a 320 × 240 viewport.
    void placeCamera() {
        RSP& rsp = state.rsp;
        Matrix4 model = Math::identityMatrix();
        const float c = std::cos(0.3f), s = std::sin(0.3f);
        // Rows 0 and 2 turn the model 0.3 radians about Y; row 3 moves it to z = -300, in front of
        // the projection.
        model[0] = {c, 0, -s, 0};
        model[2] = {s, 0, c, 0};
        model[3] = {5, -7, -300, 1};
        Matrix4 projection{};
        projection[0] = {1.3f, 0, 0, 0};
        projection[1] = {0, 1.7f, 0, 0};
        // The -1 in the last lane makes w = -z, so a vertex at z = -300 is divided by about 300.
        projection[2] = {0, 0, -1.01f, -1};
        projection[3] = {0, 0, -20.1f, 0};
        rsp.modelViewStack[0] = model;
        rsp.projectionStack[0] = projection;
        rsp.mergedProjectionStack[0] = projection;
        rsp.viewportStack[0] = {{640, 480, 511}, 0, {640, 480, 511}, 0};
        // Both flags are set so that the next vertex load treats the stacks as new.
        rsp.modelViewProjectionChanged = 1;
        rsp.projectionChanged = 1;
    }
    void loadVertices(std::uint32_t count) {
        constexpr std::uint32_t address = 0x10000;
        for (std::uint32_t i = 0; i < count; ++i) {
            testkit::ConsoleVertex v;
            v.x = static_cast<std::int16_t>(-90 + 3 * static_cast<int>(i));
            v.y = static_cast<std::int16_t>(40 - 2 * static_cast<int>(i));
            // Depth runs 0, 11, ..., 66 and repeats every 7 vertices.
            v.z = static_cast<std::int16_t>(i % 7 * 11);
            v.rgba[3] = 0xFF;
            testkit::write_vertex(sandbox.data(), address + 16 * i, v);
        }
        for (std::uint32_t first = 0; first < count; first += 32) {
            // At most 32 vertices per call, all into slot 0: 40 vertices take calls of 32 and 8,
            // 65 take 32, 32 and 1. The draw data still grows by every call, as the first case's
            // count of 40 shows.
            state.rsp.setVertex(address + 16 * first, std::min<std::uint32_t>(32, count - first), 0);
        }
    }
    // The full sync's share: counts, uploads and copies, then the passes bound.
    void uploadAndBind() {
        Workload& w = queue.currentWorkload();
        w.drawData.updateBufferCounts();
        w.drawBuffers.uploadDrawData(w.drawData, worker.get(), *drawUploader);
        w.drawBuffers.growOutputBuffers(*device, static_cast<std::uint32_t>(w.drawData.worldIndices.size()), 0);
        // The draw uploads must finish before the transforms are handed over.
        drawUploader->waitForIdle();
        w.drawBuffers.uploadTransforms(w.drawData, worker.get(), *transformUploader);
        record([&](RenderWorker& r) {
            for (BufferUploader* u : {drawUploader.get(), transformUploader.get()}) u->addBuffer(&r);
            // Each step runs for both uploaders before the next step starts.
            for (BufferUploader* u : {drawUploader.get(), transformUploader.get()}) u->commandListCopyDirtyRanges(&r);
            for (BufferUploader* u : {drawUploader.get(), transformUploader.get()}) u->addResizableBuffer(&r);
            drawUploader->waitForIdle();
            transformUploader->waitForIdle();
        });
        // The buffer starts move only after the copies. bindWorkload then sets the process
        // constants from them, so a second upload starts where the first one ended: 65, then 30
        // more.
        w.drawData.updateBufferStarts();
        sets->bindWorkload(w.drawData, w.drawBuffers, 0.0f, 1.0f);
    }
    struct Recorded {
        Testing::CountingCommandList::Counts counts;
        std::vector<std::uint32_t> dispatchGroups;
    };
    // Records the passes through a counting list and runs them.
    Recorded runPasses() {
        std::unique_ptr<RenderCommandList> original = std::move(worker->commandList);
        // The wrapper counts each call and forwards it to the real list, so recording still fills
        // the real list.
        auto counting = std::make_unique<Testing::CountingCommandList>(*original);
        Testing::CountingCommandList* counted = counting.get();
        worker->commandList = std::move(counting);
        original->begin();
        sets->recordCommandList(worker.get(), *library, queue.currentWorkload().drawBuffers);
        original->end();
        // Copied out before the next line frees the wrapper, which would leave `counted` pointing
        // at nothing.
        Recorded result{counted->counts, counted->dispatchGroups};
        // The real list goes back so that execute submits it.
        worker->commandList = std::move(original);
        worker->execute();
        worker->wait();
        return result;
    }
    std::vector<Vector4> screenPositions(std::size_t count) {
        RenderBuffer& dstPos = *queue.currentWorkload().drawBuffers.outputs[DrawBuffers::DstPos].buffer;
        auto readback = device->createBuffer({count * 16, RenderHeapType::READBACK});
        record([&](RenderWorker& r) {
            // 16 bytes per Vector4: only the first `count` positions are copied.
            r.commandList->copyBufferRegion({readback.get(), 0}, {&dstPos, 0}, count * 16);
            const RenderBufferBarrier hostRead{readback.get(), RenderBufferAccess::READ};
            r.commandList->barriers(RenderBarrierStage::COPY, &hostRead, 1, nullptr, 0);
        });
        const auto* mapped = static_cast<const Vector4*>(readback->map());
        std::vector<Vector4> values(mapped, mapped + count);
        readback->unmap();
        return values;
    }

    // Declared before `state`, which is built from sandbox.data() and &miIntr, so both exist
    // first.
    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    WorkloadQueue queue;
    State state{sandbox.data(), &miIntr, nullptr};
    std::unique_ptr<BufferUploader> drawUploader;
    std::unique_ptr<BufferUploader> transformUploader;
    std::unique_ptr<FramebufferRendererCommonSets> sets;
};

TEST_F(RSPVertexPassTest, ScreenPositionsAgreeWithTheRSPOnTheCPU) {
    loadVertices(40);
    uploadAndBind();
    const auto counted = runPasses();
    const DrawData& data = queue.currentWorkload().drawData;
    ASSERT_EQ(data.posScreen.size(), 40u);
    // 40 vertices fit in one group of 64.
    EXPECT_EQ(counted.dispatchGroups, std::vector<std::uint32_t>{1});
    const auto gpu = screenPositions(40);
    for (std::size_t v = 0; v < 40; ++v) {
        for (std::size_t k = 0; k < 3; ++k) {
            const float cpu = data.posScreen[v][k];
            // The tolerance grows with the value: 1e-4 up to a magnitude of 1, relative beyond
            // that.
            EXPECT_NEAR(gpu[v][k], cpu, 1e-4f * std::max(1.0f, std::fabs(cpu))) << "vertex " << v << " lane " << k;
        }
    }
}

TEST_F(RSPVertexPassTest, OnlyVerticesPastTheFillMarkAreProcessedInGroupsOf64) {
    struct Case {
        std::uint32_t vertices;
        std::uint32_t groups;
    };
    // Groups are the vertex count rounded up to 64: 64 needs 1 group and 65 needs 2.
    for (const Case c : {Case{64, 1}, Case{65, 2}}) {
        // Each case starts an empty workload, and the camera is placed again before loading.
        queue.currentWorkload().begin(0);
        placeCamera();
        loadVertices(c.vertices);
        uploadAndBind();
        EXPECT_EQ(sets->processConstants.vertexStart, 0u);
        EXPECT_EQ(sets->processConstants.vertexCount, c.vertices);
        EXPECT_EQ(runPasses().dispatchGroups, std::vector<std::uint32_t>{c.groups}) << c.vertices;
    }
    // 65 processed, 30 more loaded: only those.
    loadVertices(30);
    uploadAndBind();
    EXPECT_EQ(sets->processConstants.vertexStart, 65u);
    EXPECT_EQ(sets->processConstants.vertexCount, 30u);
    // The fill mark counts bytes, 8 per vertex of texture coordinates: 95 vertices give 760.
    EXPECT_EQ(queue.currentWorkload().drawBuffers.outputs[DrawBuffers::DstTc].fillMark, 95u * 8);
    // Nothing new and no vertex edits: no dispatch and no barrier.
    uploadAndBind();
    const auto idle = runPasses();
    // With no new vertices and no edits the passes record no commands at all.
    EXPECT_EQ(idle.counts.dispatches, 0u);
    EXPECT_EQ(idle.counts.barrierCalls, 0u);
}

TEST_F(RSPVertexPassTest, VertexEditsMoveTheProcessedPositions) {
    loadVertices(4);
    uploadAndBind();
    runPasses();
    // Screen X and Y of vertex 2 (kind 0), in the 16.16 halves of one word.
    DrawData& data = queue.currentWorkload().drawData;
    // The vertex index goes above two low bits, which hold the kind (0).
    data.modifyPosUints.push_back(2u << 2);
    // X = 100 in the high half and Y = 50 in the low half; both are read as quarter pixels, so the
    // GPU holds 25 and 12.5.
    data.modifyPosUints.push_back((100u << 16) | 50u);
    uploadAndBind();
    // One pair of words is one edit.
    EXPECT_EQ(sets->modifyConstants.modifyCount, 1u);
    const auto counted = runPasses();
    EXPECT_EQ(counted.dispatchGroups, std::vector<std::uint32_t>{1});
    const auto gpu = screenPositions(4);
    EXPECT_EQ(gpu[2][0], 25.0f);
    EXPECT_EQ(gpu[2][1], 12.5f);
    // The edit moves only vertex 2; vertex 1 still matches the CPU.
    EXPECT_NEAR(gpu[1][0], data.posScreen[1][0], 1e-3f);
}

}  // namespace
}  // namespace Lumora
