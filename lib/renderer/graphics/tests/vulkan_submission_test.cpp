/*
 * Tests command submission on the device that LavapipeTest provides. Each test fills an upload
 * buffer with a known byte pattern and records copies through a device-local storage buffer into a
 * readback buffer. It submits them on command queues with fences or semaphores, waits, and
 * compares the mapped readback bytes with the pattern. The fixture creates the three buffers only
 * after the base SetUp has made the device, and resets them before the base TearDown runs. The
 * cases cover whole and offset copies, empty submissions, ordering across queues by semaphore, and
 * command lists reused over several frames.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "lavapipe_fixture.hpp"
#include "vulkan_device.hpp"
#include "vulkan_sync.hpp"

namespace tessel {
namespace {

using test_support::LavapipeTest;

constexpr std::uint64_t byteCount = 4096;

std::vector<std::uint8_t> pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // Each byte is i * 7 plus the 256-byte block number, truncated to 8 bits, so blocks differ
    // from one another. For example, i = 300 gives 2100 + 1 = 2101, which is stored as 53.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

class SubmissionTest : public LavapipeTest {
protected:
    void SetUp() override {
        LavapipeTest::SetUp();
        // All three buffers hold byteCount bytes, so whole-buffer copies between them line up
        // exactly.
        upload = device->createBuffer({byteCount, RenderHeapType::UPLOAD, RenderBufferFlag::NONE, false});
        gpuLocal = device->createBuffer({byteCount, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE, false});
        readback = device->createBuffer({byteCount, RenderHeapType::READBACK, RenderBufferFlag::NONE, false});
        void* mapped = upload->map();
        // A failed ASSERT returns from SetUp early, so the memcpy never runs on a null pointer.
        ASSERT_NE(mapped, nullptr);
        // written is a member initialiser, so it is filled at construction, before SetUp copies
        // it.
        std::memcpy(mapped, written.data(), written.size());
        upload->unmap();
    }
    void TearDown() override {
        upload.reset();
        gpuLocal.reset();
        readback.reset();
        LavapipeTest::TearDown();
    }

    std::vector<std::uint8_t> readBack() {
        std::vector<std::uint8_t> bytes(byteCount);
        const void* mapped = readback->map();
        EXPECT_NE(mapped, nullptr);
        // When mapping fails, the result stays all zeros and the EXPECT has already recorded the
        // failure.
        if (mapped != nullptr) std::memcpy(bytes.data(), mapped, bytes.size());
        readback->unmap();
        return bytes;
    }

    // Upload to the device-local buffer, then on to the readback buffer.
    void recordCopyIn(RenderCommandList& list) {
        // Only the upload-to-device copy is recorded here; recordCopyOut records the
        // device-to-readback copy as a separate list.
        list.begin();
        list.copyBufferRegion({gpuLocal.get(), 0}, {upload.get(), 0}, byteCount);
        const RenderBufferBarrier afterWrite{gpuLocal.get(), RenderBufferAccess::WRITE};
        list.barriers(RenderBarrierStage::GRAPHICS, &afterWrite, 1, nullptr, 0);
        list.end();
    }
    void recordCopyOut(RenderCommandList& list) {
        list.begin();
        const RenderBufferBarrier toRead{gpuLocal.get(), RenderBufferAccess::READ};
        // The READ barrier comes before the copy so the copy sees the device buffer's finished
        // contents when the two lists run back to back.
        list.barriers(RenderBarrierStage::COPY, &toRead, 1, nullptr, 0);
        list.copyBuffer(readback.get(), gpuLocal.get());
        list.end();
    }

    const std::vector<std::uint8_t> written = pattern(byteCount);
    std::unique_ptr<RenderBuffer> upload;
    std::unique_ptr<RenderBuffer> gpuLocal;
    std::unique_ptr<RenderBuffer> readback;
};

bool fenceSignalled(RenderDevice& device, RenderCommandFence& fence) {
    // The casts hold only for the Vulkan backend; vkGetFenceStatus returns VK_SUCCESS only once
    // the fence is signalled.
    return vkGetFenceStatus(static_cast<VulkanDevice&>(device).device(),
                            static_cast<VulkanCommandFence&>(fence).fence()) == VK_SUCCESS;
}

TEST_F(SubmissionTest, BytesSurviveUploadDeviceAndReadback) {
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    auto fence = device->createCommandFence();
    list->begin();
    list->copyBufferRegion({gpuLocal.get(), 0}, {upload.get(), 0}, byteCount);
    const RenderBufferBarrier afterWrite{gpuLocal.get(), RenderBufferAccess::WRITE};
    // The barrier sits between the two copies in one list, so the second copy reads what the first
    // wrote.
    list->barriers(RenderBarrierStage::COPY, &afterWrite, 1, nullptr, 0);
    list->copyBufferRegion({readback.get(), 0}, {gpuLocal.get(), 0}, byteCount);
    list->end();
    RenderCommandList* lists[] = {list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
    EXPECT_EQ(readBack(), written);
}

TEST_F(SubmissionTest, RegionCopyHonoursOffsets) {
    auto queue = device->createCommandQueue(RenderCommandListType::COPY);
    auto list = queue->createCommandList();
    auto fence = device->createCommandFence();
    list->begin();
    // Copies 50 bytes from upload offset 1000 to readback offset 100. Only readback bytes 100 to
    // 149 are checked, against written[1000..1049].
    list->copyBufferRegion({readback.get(), 100}, {upload.get(), 1000}, 50);
    list->end();
    RenderCommandList* lists[] = {list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
    const std::vector<std::uint8_t> bytes = readBack();
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.begin() + 150, written.begin() + 1000));
}

TEST_F(SubmissionTest, EmptySubmissionSignalsItsFence) {
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    auto fence = device->createCommandFence();
    EXPECT_FALSE(fenceSignalled(*device, *fence));
    queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
    // After a wait the fence reads as unsignalled again, which lets the same fence be handed to
    // the next submission.
    EXPECT_FALSE(fenceSignalled(*device, *fence));  // reset for the next submission
    // The same fence serves the next submission.
    queue->executeCommandLists(nullptr, 0, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
}

TEST_F(SubmissionTest, SemaphoreOrdersDirectAfterCopy) {
    auto copyQueue = device->createCommandQueue(RenderCommandListType::COPY);
    auto directQueue = device->createCommandQueue(RenderCommandListType::DIRECT);
    auto copyList = copyQueue->createCommandList();
    auto directList = directQueue->createCommandList();
    auto semaphore = device->createCommandSemaphore();
    auto fence = device->createCommandFence();
    recordCopyIn(*copyList);
    recordCopyOut(*directList);

    RenderCommandList* copyLists[] = {copyList.get()};
    RenderCommandList* directLists[] = {directList.get()};
    RenderCommandSemaphore* semaphores[] = {semaphore.get()};
    // The copy queue signals the semaphore and carries no fence; the direct queue waits on it, so
    // its copy-out runs after the copy-in.
    copyQueue->executeCommandLists(copyLists, 1, nullptr, 0, semaphores, 1, nullptr);
    directQueue->executeCommandLists(directLists, 1, semaphores, 1, nullptr, 0, fence.get());
    directQueue->waitForCommandFence(fence.get());
    EXPECT_EQ(readBack(), written);
}

TEST_F(SubmissionTest, ListsAreReusedFrameAfterFrame) {
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    auto copyIn = queue->createCommandList();
    auto copyOut = queue->createCommandList();
    auto fence = device->createCommandFence();
    for (int frame = 0; frame < 3; ++frame) {
        std::uint8_t* mapped = static_cast<std::uint8_t*>(upload->map());
        // A distinct first byte each frame (1, 2, 3) makes a stale result from an earlier frame
        // fail the check.
        mapped[0] = static_cast<std::uint8_t>(frame + 1);
        upload->unmap();
        // Both lists are re-recorded from begin each frame after the previous submission's fence
        // wait.
        recordCopyIn(*copyIn);
        recordCopyOut(*copyOut);
        RenderCommandList* lists[] = {copyIn.get(), copyOut.get()};
        queue->executeCommandLists(lists, 2, nullptr, 0, nullptr, 0, fence.get());
        queue->waitForCommandFence(fence.get());
        EXPECT_EQ(readBack()[0], frame + 1);
    }
}

}  // namespace
}  // namespace tessel
