// The GPU side of the draw data on lavapipe: the 23 uploads by their pending ranges, a
// destination that the array outgrows receiving the whole array, and the vertex-pass output
// buffers kept while large enough and grown by one and a half times otherwise.

#include "lumora/frame/draw_buffers.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "lavapipe_fixture.hpp"
#include "lumora/frame/draw_data.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// gtest makes a fresh fixture object for each case, so every case starts with its own worker,
// uploader, empty DrawBuffers and a DrawData in its cleared state.
class DrawBuffersTest : public tessel::test_support::LavapipeTest {
protected:
    void SetUp() override {
        LavapipeTest::SetUp();
        // Skips the rest when the device could not be set up.
        if (HasFatalFailure()) return;
        worker = std::make_unique<RenderWorker>(device.get(), "Draw Buffers", RenderCommandListType::DIRECT);
        uploader = std::make_unique<BufferUploader>(device.get());
        data.clear();
    }
    void TearDown() override {
        // Everything made from the device is released here (uploader, then the destination
        // buffers, then the worker) before LavapipeTest::TearDown runs.
        uploader.reset();
        buffers = {};
        worker.reset();
        LavapipeTest::TearDown();
    }

    // One full sync's upload of the draw data: counts, submit, copies, starts.
    void sync() {
        // Counts are set first, because uploadDrawData reads the upload ranges that
        // updateBufferCounts moves to the array sizes.
        data.updateBufferCounts();
        buffers.uploadDrawData(data, worker.get(), *uploader);
        {
            // The copies recorded in this scope are run and waited for when the execution object
            // is destroyed at the closing brace.
            RenderWorkerExecution execution(worker.get());
            uploader->addBuffer(worker.get());
            uploader->commandListCopyDirtyRanges(worker.get());
            uploader->addResizableBuffer(worker.get());
            uploader->waitForIdle();
        }
        // Moving each range's start up to its end means the next sync uploads only elements added
        // after this one.
        data.updateBufferStarts();
    }

    // Copies the first `count` floats (4 bytes each) into a readback buffer. The map below is only
    // valid because the execution scope has already run the copy and waited by then.
    std::vector<float> gpuFloats(const BufferPair& pair, std::size_t count) {
        auto readback = device->createBuffer({count * 4, RenderHeapType::READBACK});
        {
            RenderWorkerExecution execution(worker.get());
            worker->commandList->copyBufferRegion({readback.get(), 0}, {pair.gpuBuffer.get(), 0}, count * 4);
            const RenderBufferBarrier hostRead{readback.get(), RenderBufferAccess::READ};
            worker->commandList->barriers(RenderBarrierStage::COPY, &hostRead, 1, nullptr, 0);
        }
        const auto* mapped = static_cast<const float*>(readback->map());
        std::vector<float> values(mapped, mapped + count);
        readback->unmap();
        return values;
    }

    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<BufferUploader> uploader;
    DrawData data;
    DrawBuffers buffers;
};

// The first sync makes one destination for each of the DrawBuffers::UploadCount uploads. A second
// sync with no new data gives every upload begin == end and keeps each buffer it made.
TEST_F(DrawBuffersTest, FirstSyncMakesEveryDestinationAndASecondWithNothingNewUploadsEmptyRanges) {
    for (int i = 0; i < 30; ++i) data.posFloats.push_back(static_cast<float>(i));
    sync();
    ASSERT_EQ(uploader->uploads.size(), std::size_t{DrawBuffers::UploadCount});
    std::vector<const RenderBuffer*> made;
    for (const BufferPair& destination : buffers.destinations) {
        ASSERT_NE(destination.gpuBuffer, nullptr);
        EXPECT_GE(destination.capacity, 256u);
        made.push_back(destination.gpuBuffer.get());
    }
    EXPECT_EQ(buffers.destinations[DrawBuffers::SrcNormCol].formattedViews.size(), 2u);
    EXPECT_EQ(buffers.destinations[DrawBuffers::SrcPos].formattedViews.size(), 1u);
    EXPECT_TRUE(buffers.destinations[DrawBuffers::RDPTiles].formattedViews.empty());

    sync();
    ASSERT_EQ(uploader->uploads.size(), std::size_t{DrawBuffers::UploadCount});
    for (std::size_t k = 0; k < DrawBuffers::UploadCount; ++k) {
        const BufferUpload& upload = uploader->uploads[k];
        EXPECT_EQ(upload.begin, upload.end) << k;
        EXPECT_EQ(buffers.destinations[k].gpuBuffer.get(), made[k]) << k;
    }
}

// 40 floats are 160 bytes and fit the 256-byte destination. The 768 expected after the regrow
// equals 400 bytes grown by half (600) and rounded up to a multiple of 256.
TEST_F(DrawBuffersTest, AnOutgrownDestinationReceivesTheWholeArray) {
    for (int i = 0; i < 40; ++i) data.posFloats.push_back(static_cast<float>(i));
    sync();
    const std::uint64_t capacity = buffers.destinations[DrawBuffers::SrcPos].capacity;
    ASSERT_EQ(capacity, 256u);
    // 100 floats need 400 bytes: the destination is remade and the range starts at 0 again.
    for (int i = 40; i < 100; ++i) data.posFloats.push_back(static_cast<float>(i));
    sync();
    EXPECT_EQ(uploader->uploads[DrawBuffers::SrcPos].begin, 0u);
    EXPECT_EQ(buffers.destinations[DrawBuffers::SrcPos].capacity, 768u);
    EXPECT_EQ(gpuFloats(buffers.destinations[DrawBuffers::SrcPos], 100), data.posFloats);
}

TEST_F(DrawBuffersTest, TransformsGoToTheirOwnDestinations) {
    // Index 0 holds the default identity after clear; copying it and changing one translation
    // element gives two world transforms that differ.
    data.worldTransforms.push_back(data.worldTransforms[0]);
    data.worldTransforms[1][3][0] = 7.0f;
    data.updateBufferCounts();
    buffers.uploadTransforms(data, worker.get(), *uploader);
    uploader->waitForIdle();
    ASSERT_EQ(uploader->uploads.size(), 2u);
    // 64 bytes is one 4x4 matrix of floats.
    EXPECT_EQ(uploader->uploads[0].stride, 64u);
    EXPECT_EQ(uploader->uploads[1].end, 2u);
    EXPECT_NE(buffers.worldTransforms.gpuBuffer, nullptr);
    EXPECT_NE(buffers.viewProjTransforms.gpuBuffer, nullptr);
}

TEST_F(DrawBuffersTest, OutputBuffersAreKeptWhenLargeEnoughAndGrownByHalfOtherwise) {
    struct Case {
        std::size_t output;
        std::uint64_t bytesPerElement;
        std::uint64_t grownPerElement;
    };
    const Case cases[] = {{DrawBuffers::DstPos, 16, 24},        {DrawBuffers::DstTc, 8, 12},
                          {DrawBuffers::DstCol, 16, 24},        {DrawBuffers::WorldPos, 16, 24},
                          {DrawBuffers::WorldNormal, 16, 24},   {DrawBuffers::WorldVelocity, 16, 24},
                          {DrawBuffers::GeneratedIndices, 4, 6}};
    const std::uint32_t n = 100;
    buffers.growOutputBuffers(*device, n, n);
    for (const Case& c : cases) {
        OutputBuffer& output = buffers.outputs[c.output];
        ASSERT_NE(output.buffer, nullptr) << c.output;
        // Worked for DstPos with n = 100: 24 × 100 = 2400, plus 255 is 2655, masked down to 2560,
        // a multiple of 256.
        EXPECT_EQ(output.size, (c.grownPerElement * n + 255) & ~255ull) << c.output;
        // Exactly large enough: kept, with its fill mark.
        output.size = c.bytesPerElement * n;
        // A nonzero fill mark shows whether the buffer was remade: a kept buffer keeps it, while a
        // remade one comes back with 0.
        output.fillMark = 32;
        const RenderBuffer* kept = output.buffer.get();
        buffers.growOutputBuffers(*device, n, n);
        EXPECT_EQ(output.buffer.get(), kept) << c.output;
        EXPECT_EQ(output.fillMark, 32u) << c.output;
        // One byte short: remade, empty.
        output.size = c.bytesPerElement * n - 1;
        buffers.growOutputBuffers(*device, n, n);
        EXPECT_EQ(output.size, (c.grownPerElement * n + 255) & ~255ull) << c.output;
        EXPECT_EQ(output.fillMark, 0u) << c.output;
    }
}

// Each reset clears only its own group: the vertex reset leaves WorldPos at 64, and the world
// reset leaves GeneratedIndices at 64.
TEST_F(DrawBuffersTest, FillMarksResetByGroup) {
    for (OutputBuffer& output : buffers.outputs) output.fillMark = 64;
    buffers.resetVertexFillMarks();
    EXPECT_EQ(buffers.outputs[DrawBuffers::DstPos].fillMark, 0u);
    EXPECT_EQ(buffers.outputs[DrawBuffers::DstCol].fillMark, 0u);
    EXPECT_EQ(buffers.outputs[DrawBuffers::WorldPos].fillMark, 64u);
    buffers.resetWorldFillMarks();
    EXPECT_EQ(buffers.outputs[DrawBuffers::WorldVelocity].fillMark, 0u);
    EXPECT_EQ(buffers.outputs[DrawBuffers::GeneratedIndices].fillMark, 64u);
}

}  // namespace
}  // namespace Lumora
