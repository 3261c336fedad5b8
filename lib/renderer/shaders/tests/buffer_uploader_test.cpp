// The buffer uploader: buffer sizes, and CPU arrays reaching GPU buffers on lavapipe by
// their dirty ranges.

#include "lumora/buffer_uploader.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "lavapipe_fixture.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// The expected capacities are the need times 1.5, with the half taken by integer division, rounded
// up to a multiple of 256 with 256 as the floor. So 171 gives 256 and stays there, 172 gives 258
// and becomes 512, and 0 and 1 both give 256.
TEST(BufferUploaderCapacity, IsOneAndAHalfTimesTheNeedInMultiplesOf256) {
    struct Case {
        std::uint64_t needed;
        std::uint64_t capacity;
    };
    const Case cases[] = {{1200, 2048}, {1000, 1536}, {0, 256}, {1, 256}, {171, 256}, {172, 512},
                          {512, 768},   {1024, 1536}};
    for (const Case& c : cases) EXPECT_EQ(BufferUploader::capacityFor(c.needed), c.capacity) << c.needed;
}

class BufferUploaderTest : public tessel::test_support::LavapipeTest {
protected:
    void SetUp() override {
        LavapipeTest::SetUp();
        // After a fatal failure in the base setup there is no device to build the worker and
        // uploader on.
        if (HasFatalFailure()) return;
        worker = std::make_unique<RenderWorker>(device.get(), "Workload Graphics", RenderCommandListType::DIRECT);
        uploader = std::make_unique<BufferUploader>(device.get());
    }
    void TearDown() override {
        // Objects made from the device go first: the uploader, then the pair's buffers, then the
        // worker. The base TearDown runs last.
        uploader.reset();
        pair = {};
        worker.reset();
        LavapipeTest::TearDown();
    }

    BufferUpload uploadOf(const std::vector<std::uint32_t>& values, std::uint64_t begin) {
        BufferUpload upload;
        upload.data = values.data();
        upload.begin = begin;
        // end is an element count and begin the first dirty element, so [begin, end) is the
        // declared dirty range. The two formats give each pair two typed views.
        upload.end = values.size();
        upload.stride = sizeof(std::uint32_t);
        upload.bufferFlags = RenderBufferFlag::STORAGE | RenderBufferFlag::FORMATTED;
        upload.formats = {RenderFormat::R32_UINT, RenderFormat::R8G8B8A8_UNORM};
        upload.pair = &pair;
        return upload;
    }

    // One frame as the renderer records it: submit, barriers, copies, barriers, wait.
    void frame(const std::vector<BufferUpload>& list) {
        uploader->submit(worker.get(), list);
        RenderWorkerExecution execution(worker.get());
        uploader->addBuffer(worker.get());
        uploader->commandListCopyDirtyRanges(worker.get());
        uploader->addResizableBuffer(worker.get());
        uploader->waitForIdle();
    }

    std::vector<std::uint32_t> gpuValues(std::size_t count) {
        // The readback buffer is sized in bytes, four per value. The copy and its host-read
        // barrier are recorded in their own scope before the buffer is mapped.
        auto readback = device->createBuffer({count * 4, RenderHeapType::READBACK});
        {
            RenderWorkerExecution execution(worker.get());
            worker->commandList->copyBufferRegion({readback.get(), 0}, {pair.gpuBuffer.get(), 0}, count * 4);
            const RenderBufferBarrier hostRead{readback.get(), RenderBufferAccess::READ};
            worker->commandList->barriers(RenderBarrierStage::COPY, &hostRead, 1, nullptr, 0);
        }
        const auto* mapped = static_cast<const std::uint32_t*>(readback->map());
        std::vector<std::uint32_t> values(mapped, mapped + count);
        readback->unmap();
        return values;
    }

    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<BufferUploader> uploader;
    BufferPair pair;
};

// Both a fresh uploader and one after an empty frame must return from waitForIdle; a hang is the
// failure.
TEST_F(BufferUploaderTest, WaitForIdleReturnsAtOnceWithNothingSubmitted) {
    uploader->waitForIdle();
    frame({});
    uploader->waitForIdle();
    SUCCEED() << "neither wait hung";
}

TEST_F(BufferUploaderTest, ArraysGrownOverFramesReachTheGPUBufferByTheirDirtyRanges) {
    std::vector<std::uint32_t> values(100);
    std::iota(values.begin(), values.end(), 1000);
    frame({uploadOf(values, 0)});
    ASSERT_NE(pair.gpuBuffer, nullptr);
    // 400 bytes times 1.5 is 600, which rounds up to 768.
    EXPECT_EQ(pair.capacity, 768u) << "400 bytes";
    EXPECT_EQ(pair.formattedViews.size(), 2u) << "one typed view per format";
    EXPECT_EQ(gpuValues(100), values);

    // Every element changes on the CPU, but only [40, 100) is declared dirty.
    const std::vector<std::uint32_t> before = values;
    for (auto& value : values) value += 1;
    const std::uint64_t stampBefore = pair.uploadId;
    const RenderBuffer* gpuBefore = pair.gpuBuffer.get();
    // begin 40 declares [40, 100) dirty, so on the GPU elements below 40 keep their first-frame
    // values.
    frame({uploadOf(values, 40)});
    std::vector<std::uint32_t> onlyDirty = before;
    for (std::size_t i = 40; i < 100; ++i) onlyDirty[i] = values[i];
    EXPECT_EQ(gpuValues(100), onlyDirty);
    EXPECT_EQ(pair.gpuBuffer.get(), gpuBefore) << "the array still fits";
    EXPECT_GT(pair.uploadId, stampBefore) << "a recorded copy renews the stamp";

    // Growing past the capacity remakes both buffers and writes the whole array, whatever
    // the declared dirty range.
    values.resize(300);
    std::iota(values.begin(), values.end(), 7);
    // 300 values need 1200 bytes, past the 768 capacity, so begin 250 has no effect and all 300
    // values arrive.
    frame({uploadOf(values, 250)});
    EXPECT_EQ(pair.capacity, 2048u) << "1200 bytes: 1800, raised to a multiple of 256";
    EXPECT_EQ(pair.formattedViews.size(), 2u);
    EXPECT_EQ(gpuValues(300), values);
}

TEST_F(BufferUploaderTest, AnEmptyDirtyRangeRecordsNothingAndKeepsTheStamp) {
    std::vector<std::uint32_t> values(16, 5);
    frame({uploadOf(values, 0)});
    const std::uint64_t stamp = pair.uploadId;
    std::fill(values.begin(), values.end(), 9);
    // begin equals end at 16, an empty range, so the CPU change to 9 never reaches the GPU.
    frame({uploadOf(values, 16)});
    EXPECT_EQ(pair.uploadId, stamp);
    EXPECT_EQ(gpuValues(16), std::vector<std::uint32_t>(16, 5));
}

TEST_F(BufferUploaderTest, EntriesWithoutDataStillGetBuffersOnce) {
    BufferUpload upload = uploadOf({}, 0);
    upload.data = nullptr;
    // Ten 4-byte elements without data make 40 bytes, 60 after the factor, which the 256 floor
    // raises.
    upload.end = 10;
    frame({upload});
    ASSERT_NE(pair.gpuBuffer, nullptr);
    EXPECT_EQ(pair.capacity, 256u);
    const std::uint64_t stamp = pair.uploadId;
    // 1000 elements would need 6000 bytes, yet without data the entry is expected to keep its
    // buffers.
    upload.end = 1000;
    frame({upload});
    EXPECT_EQ(pair.capacity, 256u) << "an entry that is not dirty does not grow its buffers";
    EXPECT_EQ(pair.uploadId, stamp);
}

TEST_F(BufferUploaderTest, ResubmittingItsOwnListUploadsItAgain) {
    std::vector<std::uint32_t> values(32);
    std::iota(values.begin(), values.end(), 0);
    frame({uploadOf(values, 0)});
    std::fill(values.begin() + 8, values.end(), 77);
    // The test edits the uploader's own list in place and hands it back, expecting the list to
    // stay at one entry rather than gain a second.
    uploader->uploads[0].begin = 8;
    frame(uploader->uploads);
    ASSERT_EQ(uploader->uploads.size(), 1u);
    EXPECT_EQ(gpuValues(32), values);
}

TEST_F(BufferUploaderTest, UploadIdsComeFromOneCounterForAllUploaders) {
    BufferUploader other(device.get());
    BufferPair otherPair;
    std::vector<std::uint32_t> values(4, 1);
    BufferUpload first = uploadOf(values, 0);
    BufferUpload second = first;
    second.pair = &otherPair;
    frame({first});
    // The second uploader's stamp must exceed the first's, which shows a counter shared across
    // instances.
    other.submit(worker.get(), {second});
    other.waitForIdle();
    EXPECT_GT(otherPair.uploadId, pair.uploadId);
}

}  // namespace
}  // namespace Lumora
