/*
 * Checks which memory type the buffer code picks for each heap type, and that a committed buffer
 * gets its own dedicated allocation. It runs against a fake Vulkan device that records each memory
 * allocation. Each test describes the fake GPU through a callback and creates buffers through the
 * device. It then looks up the buffer's allocation in the fake's memory map by its Vulkan memory
 * handle.
 */
#include <gtest/gtest.h>

#include "fake_device.hpp"
#include "vulkan_buffer.hpp"

namespace tessel {
namespace {

using test_support::FakeDevice;
using test_support::FakeGpu;

// Memory the CPU writes or reads is always coherent, as nothing flushes mapped ranges.
TEST(VulkanHeapMemoryFake, EachHeapTypeGetsItsMemoryType) {
    FakeDevice fakeDevice([](FakeGpu& gpu) {
        gpu.extensions.push_back(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
        gpu.nullDescriptor = true;
        constexpr VkMemoryPropertyFlags visible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        constexpr VkMemoryPropertyFlags coherent = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        constexpr VkMemoryPropertyFlags cached = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        constexpr VkMemoryPropertyFlags local = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        // Six types with mixed flags, and type 5 has none; the second field of each entry is its
        // heap index.
        gpu.memory.memoryTypeCount = 6;
        gpu.memory.memoryTypes[0] = {visible | cached, 1};
        gpu.memory.memoryTypes[1] = {visible | coherent | cached, 1};
        gpu.memory.memoryTypes[2] = {visible | coherent, 1};
        gpu.memory.memoryTypes[3] = {local, 0};
        gpu.memory.memoryTypes[4] = {local | visible | coherent, 0};
        gpu.memory.memoryTypes[5] = {0, 1};
    });
    struct Case {
        RenderHeapType heapType;
        std::uint32_t memoryType;
    };
    // Types 3 and 4 are both device-local; DEFAULT is expected on 3, the one without host flags.
    const std::vector<Case> cases = {
        {RenderHeapType::DEFAULT, 3},    {RenderHeapType::UPLOAD, 2},  // coherent, preferably not cached
        {RenderHeapType::READBACK, 1},                                 // coherent and cached
        {RenderHeapType::GPU_UPLOAD, 4},                               // device-local and coherent
        {RenderHeapType::UNKNOWN, 0},                                  // anything the buffer allows: the first type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.heapType));
        // Each case makes a 256-byte buffer with no usage flags, freed again when the loop body
        // ends.
        auto buffer = fakeDevice.device->createBuffer({256, c.heapType, RenderBufferFlag::NONE, false});
        const GpuAllocation& allocation = static_cast<const VulkanBuffer&>(*buffer).allocation();
        ASSERT_TRUE(allocation);
        // at() throws for a handle the fake never recorded, so a buffer without fake memory fails
        // the test instead of reading a default entry.
        EXPECT_EQ(fakeDevice.fake.memories.at(vulkanMemory(allocation)).memoryType, c.memoryType);
    }
}

TEST(VulkanHeapMemoryFake, CommittedBufferGetsDedicatedMemoryNamingIt) {
    FakeDevice fakeDevice([](FakeGpu& gpu) {
        gpu.extensions.push_back(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
        gpu.nullDescriptor = true;
    });
    auto committed = fakeDevice.device->createBuffer({100, RenderHeapType::DEFAULT, RenderBufferFlag::VERTEX, true});
    const GpuAllocation& allocation = static_cast<const VulkanBuffer&>(*committed).allocation();
    ASSERT_TRUE(allocation.dedicated());
    EXPECT_TRUE(fakeDevice.fake.memories.at(vulkanMemory(allocation)).dedicated);
    // The dedicated memory's recorded size is exactly the 100 bytes asked for.
    EXPECT_EQ(fakeDevice.fake.memories.at(vulkanMemory(allocation)).size, 100u);
    committed.reset();
    // Freeing the only buffer empties the map, so the dedicated memory goes with the buffer and
    // the device holds no other allocation.
    EXPECT_TRUE(fakeDevice.fake.memories.empty());
}

}  // namespace
}  // namespace tessel
