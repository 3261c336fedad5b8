/*
 * Tests of GpuMemoryAllocator and BlockSuballocator against a FakeDevice whose memories map holds
 * every live VkDeviceMemory, so tests can count blocks and check their sizes and map counts. The
 * request helper builds requests that accept all three memory types and prefer device-local
 * memory, and the fixture wraps allocate and createPool in expectations. Fixed cases cover
 * memory-type choice, block sharing and reuse, dedicated memory, page separation of linear and
 * optimal resources, linear pools, pool block limits and counted mapping. A seeded random sequence
 * then checks the same rules over thousands of steps.
 */
#include <gtest/gtest.h>

#include <random>

#include "fake_device.hpp"
#include "memory/gpu_memory_allocator.hpp"

namespace tessel {
namespace {

using test_support::FakeDevice;
using test_support::FakeGpu;

// The page size between buffers and optimal images; the fake is given it and expectApart checks
// against it.
constexpr std::uint64_t granularity = 1024;
constexpr std::uint64_t blockSize = 32ull << 20;  // an eighth of the fake's 256 MiB heaps
// A memory-type mask covering types 0, 1 and 2.
constexpr std::uint32_t allTypes = 0x7;
constexpr std::uint32_t deviceLocalType = 0;

GpuAllocationRequest request(std::uint64_t size, std::uint64_t alignment = 256,
                             ResourceTiling tiling = ResourceTiling::LINEAR, GpuMemoryPool* pool = nullptr) {
    GpuAllocationRequest made;
    // Requirements are size, alignment and the allowed memory-type bits.
    made.requirements = {size, alignment, allTypes};
    made.tiling = tiling;
    made.options.usage.preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    made.options.pool = pool;
    return made;
}

class GpuMemoryAllocatorTest : public ::testing::Test {
protected:
    GpuMemoryAllocator& allocator() { return fakeDevice.vulkan().allocator(); }

    GpuAllocation allocate(const GpuAllocationRequest& made) {
        GpuAllocation allocation;
        // On failure the expectation is recorded, but an empty allocation is still returned.
        EXPECT_EQ(allocator().allocate(made, &allocation), VK_SUCCESS);
        return allocation;
    }

    GpuMemoryPool* pool(std::uint32_t minBlocks, std::uint32_t maxBlocks, bool linear) {
        GpuMemoryPool* made = nullptr;
        // Each pool lives on memory type 0 with the given minimum and maximum block counts and the
        // linear flag.
        EXPECT_EQ(allocator().createPool({deviceLocalType, minBlocks, maxBlocks, linear}, &made), VK_SUCCESS);
        return made;
    }

    // nullDescriptor spares the device its own vertex buffer, so every block here is ours.
    FakeDevice fakeDevice{[](FakeGpu& gpu) {
        gpu.extensions.push_back(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
        gpu.nullDescriptor = true;
        // Used by both the shared-block placement and the BlockSuballocator tests, so expected
        // offsets follow 1024-byte pages.
        gpu.bufferImageGranularity = granularity;
    }};
};

TEST_F(GpuMemoryAllocatorTest, MemoryTypeByRequiredAndPreferredFlags) {
    // Usage reads as required flags, preferred flags and a third set the choice avoids, judging by
    // the results below.
    const auto find = [this](std::uint32_t bits, GpuMemoryUsage usage) {
        return allocator().findMemoryType(bits, usage);
    };
    constexpr VkMemoryPropertyFlags hostCoherent =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    EXPECT_EQ(find(allTypes, {0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0}), 0u);
    EXPECT_EQ(find(allTypes, {hostCoherent, 0, VK_MEMORY_PROPERTY_HOST_CACHED_BIT}), 1u);
    EXPECT_EQ(find(allTypes, {hostCoherent, VK_MEMORY_PROPERTY_HOST_CACHED_BIT, 0}), 2u);
    // Mask 0x6 excludes type 0, so the device-local preference falls back to type 1 instead of
    // failing.
    EXPECT_EQ(find(0x6, {0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0}), 1u);  // preferences only rank
    // No type has all required flags together, so nothing is found.
    EXPECT_EQ(find(allTypes, {hostCoherent | VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, 0}), std::nullopt);
    // Only type 0 is allowed and it lacks the required host flags.
    EXPECT_EQ(find(0x1, {hostCoherent, 0, 0}), std::nullopt);
}

TEST_F(GpuMemoryAllocatorTest, SharesBlocksAndReusesFreedSpace) {
    GpuAllocation a = allocate(request(1000));
    GpuAllocation b = allocate(request(5000));
    GpuAllocation c = allocate(request(300));
    // Three small requests share one block, whose memory is exactly blockSize.
    EXPECT_EQ(vulkanMemory(a), vulkanMemory(b));
    EXPECT_EQ(vulkanMemory(b), vulkanMemory(c));
    EXPECT_EQ(fakeDevice.fake.memories.at(vulkanMemory(a)).size, blockSize);
    const std::uint64_t freedOffset = b.offset;
    allocator().free(b);
    EXPECT_FALSE(b);
    // 4000 bytes fit the 5000-byte hole b left, so d takes b's old offset.
    GpuAllocation d = allocate(request(4000));
    EXPECT_EQ(vulkanMemory(d), vulkanMemory(a));
    EXPECT_EQ(d.offset, freedOffset);
    allocator().free(a);
    allocator().free(c);
    allocator().free(d);
    EXPECT_EQ(fakeDevice.fake.memories.size(), 1u);  // one empty block stays for the next allocation
}

TEST_F(GpuMemoryAllocatorTest, DedicatedMemoryForRequestsAndLargeAllocations) {
    GpuAllocationRequest committed = request(4096);
    committed.options.dedicated = true;
    GpuAllocation a = allocate(committed);
    // One byte over half a block gets dedicated memory without asking for it.
    GpuAllocation large = allocate(request(blockSize / 2 + 1));
    for (const GpuAllocation* allocation : {&a, &large}) {
        EXPECT_TRUE(allocation->dedicated());
        EXPECT_EQ(allocation->offset, 0u);
        EXPECT_EQ(fakeDevice.fake.memories.at(vulkanMemory(*allocation)).size, allocation->size);
    }
    allocator().free(a);
    allocator().free(large);
    // Dedicated memories are released on free, unlike the spare shared block kept above.
    EXPECT_TRUE(fakeDevice.fake.memories.empty());
}

TEST(BlockSuballocator, BuffersAndOptimalImagesNeverSharePage) {
    BlockSuballocator block(8192, granularity, false);
    // 2100 bytes at 0 end on byte 2099, page 2.
    EXPECT_EQ(block.allocate(2100, 16, ResourceTiling::LINEAR), 0u);
    // Same tiling may share a page, so the next buffer starts at 2100 rounded up to 16, i.e. 2112.
    EXPECT_EQ(block.allocate(100, 16, ResourceTiling::LINEAR), 2112u);
    block.free(0);
    // The hole before the buffer at 2112 would put the image's last byte on that buffer's
    // page; after it, the image starts on the next page.
    EXPECT_EQ(block.allocate(2090, 16, ResourceTiling::OPTIMAL), 3072u);
    // 2000 bytes end on byte 1999, page 1, away from the buffer's page 2.
    EXPECT_EQ(block.allocate(2000, 16, ResourceTiling::OPTIMAL), 0u);
    // A buffer right after that image goes to the next page; another image may follow it directly.
    EXPECT_EQ(block.allocate(16, 16, ResourceTiling::LINEAR), 2048u);
    // Another optimal image at 2000 ends on byte 2015, still page 1, clear of the buffer at 2048.
    EXPECT_EQ(block.allocate(16, 16, ResourceTiling::OPTIMAL), 2000u);
    // The block is partly used, so a whole-block request cannot fit.
    EXPECT_EQ(block.allocate(8192, 1, ResourceTiling::LINEAR), std::nullopt);
    // A zero-size request is refused.
    EXPECT_EQ(block.allocate(0, 1, ResourceTiling::LINEAR), std::nullopt);
}

TEST_F(GpuMemoryAllocatorTest, LinearPoolPlacesOnlyAfterItsTop) {
    // At most one block, used as a stack that only places above its top.
    GpuMemoryPool* linear = pool(0, 1, true);
    GpuAllocation a = allocate(request(256, 256, ResourceTiling::LINEAR, linear));
    GpuAllocation b = allocate(request(256, 256, ResourceTiling::LINEAR, linear));
    GpuAllocation c = allocate(request(256, 256, ResourceTiling::LINEAR, linear));
    EXPECT_EQ(a.offset, 0u);
    EXPECT_EQ(c.offset, 512u);
    allocator().free(b);
    GpuAllocation d = allocate(request(256, 256, ResourceTiling::LINEAR, linear));
    EXPECT_EQ(d.offset, 768u);  // the hole left by b is not used
    allocator().free(c);
    allocator().free(d);
    GpuAllocation e = allocate(request(256, 256, ResourceTiling::LINEAR, linear));
    // With b, c and d gone, the top drops back to the end of a at 256.
    EXPECT_EQ(e.offset, 256u);  // freeing the top gives its space back
    EXPECT_EQ(e.pool(), linear);
    allocator().destroyPool(linear);
}

TEST_F(GpuMemoryAllocatorTest, PoolKeepsItsBlockLimits) {
    GpuMemoryPool* limited = pool(1, 2, false);
    // A minimum of one block is allocated as soon as the pool is created.
    EXPECT_EQ(allocator().blockCount(limited), 1u);
    EXPECT_EQ(fakeDevice.fake.memories.size(), 1u);
    GpuAllocation a = allocate(request(blockSize - 1024, 256, ResourceTiling::LINEAR, limited));
    // Each request nearly fills a block, so b needs the pool's second block.
    GpuAllocation b = allocate(request(blockSize - 1024, 256, ResourceTiling::LINEAR, limited));
    EXPECT_NE(vulkanMemory(a), vulkanMemory(b));
    GpuAllocation refused;
    // Both blocks are full and the maximum of two is reached.
    EXPECT_EQ(allocator().allocate(request(4096, 256, ResourceTiling::LINEAR, limited), &refused),
              VK_ERROR_OUT_OF_DEVICE_MEMORY);
    // A pool request bigger than a block is refused rather than given dedicated memory.
    EXPECT_EQ(allocator().allocate(request(blockSize + 1, 256, ResourceTiling::LINEAR, limited), &refused),
              VK_ERROR_OUT_OF_DEVICE_MEMORY);
    allocator().free(a);
    allocator().free(b);
    EXPECT_EQ(allocator().blockCount(limited), 1u);  // the minimum stays
    allocator().destroyPool(limited);
    EXPECT_TRUE(fakeDevice.fake.memories.empty());
}

TEST_F(GpuMemoryAllocatorTest, MappingIsCountedPerBlock) {
    GpuAllocation a = allocate(request(512));
    GpuAllocation b = allocate(request(512));
    ASSERT_EQ(vulkanMemory(a), vulkanMemory(b));
    void* first = nullptr;
    void* second = nullptr;
    // The fake refuses to map one memory twice.
    ASSERT_EQ(allocator().map(a, &first), VK_SUCCESS);
    ASSERT_EQ(allocator().map(b, &second), VK_SUCCESS);
    // The offset between the pointers equals the offset between the allocations, so both come from
    // one mapping of the block.
    EXPECT_EQ(static_cast<std::uint8_t*>(second) - static_cast<std::uint8_t*>(first),
              static_cast<std::ptrdiff_t>(b.offset - a.offset));
    EXPECT_EQ(fakeDevice.fake.memories.at(vulkanMemory(a)).mapCount, 1u);
    allocator().unmap(a);
    // b still holds the mapping, so unmapping a keeps it.
    EXPECT_EQ(fakeDevice.fake.memories.at(vulkanMemory(a)).mapCount, 1u);
    allocator().unmap(b);
    EXPECT_EQ(fakeDevice.fake.memories.at(vulkanMemory(a)).mapCount, 0u);
}

struct LiveAllocation {
    GpuAllocation allocation;
    std::uint64_t alignment;
    ResourceTiling tiling;
    GpuMemoryPool* pool;
};

// Only allocations in the same memory can conflict; different tilings must also keep their pages
// apart.
void expectApart(const LiveAllocation& x, const LiveAllocation& y) {
    if (vulkanMemory(x.allocation) != vulkanMemory(y.allocation)) return;
    const GpuAllocation& a = x.allocation;
    const GpuAllocation& b = y.allocation;
    ASSERT_TRUE(a.offset + a.size <= b.offset || b.offset + b.size <= a.offset)
        << "overlap: [" << a.offset << ", +" << a.size << ") and [" << b.offset << ", +" << b.size << ")";
    if (x.tiling == y.tiling) return;
    const auto& [low, high] = a.offset < b.offset ? std::pair(a, b) : std::pair(b, a);
    // The lower range's last page must come before the higher range's first page, e.g. 0 plus 2000
    // ends on page 1 while 2048 is on page 2.
    ASSERT_LT((low.offset + low.size - 1) / granularity, high.offset / granularity) << "buffer and image share a page";
}

// Random allocations and frees over the shared blocks, dedicated memory and two pools,
// checked against the list of live intervals.
TEST_F(GpuMemoryAllocatorTest, RandomSequenceMatchesIntervalModel) {
    GpuMemoryPool* linear = pool(0, 2, true);
    GpuMemoryPool* general = pool(1, 3, false);
    // nullptr appears three times, so three in five requests use the shared blocks.
    const std::vector<GpuMemoryPool*> pools = {nullptr, nullptr, nullptr, linear, general};
    // A fixed seed makes every run take the same sequence.
    std::mt19937 random(12345);
    std::vector<LiveAllocation> live;
    const auto randomBelow = [&random](std::uint64_t bound) {
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(random);
    };

    for (int step = 0; step < 4000; ++step) {
        // When anything is live, about 45 in 100 steps free a random live allocation instead of
        // allocating.
        if (!live.empty() && randomBelow(100) < 45) {
            const std::size_t index = randomBelow(live.size());
            allocator().free(live[index].allocation);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        GpuMemoryPool* chosenPool = pools[randomBelow(pools.size())];
        // About 3 in 100 sizes fall between half and three quarters of a block; the rest are 1
        // byte to 4 MiB or to 64 KiB.
        const std::uint64_t size = randomBelow(100) < 3 ? blockSize / 2 + randomBelow(blockSize / 4)
                                                        : 1 + randomBelow(randomBelow(100) < 20 ? 4 << 20 : 64 << 10);
        // Alignment is a power of two from 1 to 4096.
        const std::uint64_t alignment = std::uint64_t{1} << randomBelow(13);
        const ResourceTiling tiling = randomBelow(2) ? ResourceTiling::OPTIMAL : ResourceTiling::LINEAR;
        GpuAllocationRequest made = request(size, alignment, tiling, chosenPool);
        made.options.dedicated = randomBelow(100) < 3;

        LiveAllocation added{{}, alignment, tiling, chosenPool};
        const VkResult result = allocator().allocate(made, &added.allocation);
        if (result != VK_SUCCESS) {
            // Failure is allowed only in a pool, and only for an oversized request or when the
            // pool already has its maximum blocks.
            ASSERT_NE(chosenPool, nullptr) << "step " << step;
            ASSERT_EQ(result, VK_ERROR_OUT_OF_DEVICE_MEMORY);
            ASSERT_TRUE(size > blockSize || allocator().blockCount(chosenPool) == (chosenPool == linear ? 2u : 3u));
            continue;
        }
        const GpuAllocation& allocation = added.allocation;
        ASSERT_EQ(allocation.offset % alignment, 0u) << "step " << step;
        ASSERT_GE(allocation.size, size);
        ASSERT_LE(allocation.offset + allocation.size, fakeDevice.fake.memories.at(vulkanMemory(allocation)).size);
        ASSERT_EQ(allocation.pool(), chosenPool);
        // Dedicated memory exactly when asked for, or for shared requests over half a block.
        ASSERT_EQ(allocation.dedicated(), made.options.dedicated || (!chosenPool && size > blockSize / 2));
        for (const LiveAllocation& other : live) ASSERT_NO_FATAL_FAILURE(expectApart(added, other)) << "step " << step;
        live.push_back(added);
        ASSERT_LE(allocator().blockCount(linear), 2u);
        ASSERT_LE(allocator().blockCount(general), 3u);
    }

    for (LiveAllocation& allocation : live) allocator().free(allocation.allocation);
    // What is left: at most one spare shared block and the general pool's minimum block.
    EXPECT_LE(fakeDevice.fake.memories.size(), 2u);
    EXPECT_EQ(allocator().blockCount(general), 1u);
    // The linear pool has no minimum, so freeing everything releases its blocks.
    EXPECT_EQ(allocator().blockCount(linear), 0u);
    allocator().destroyPool(linear);
    allocator().destroyPool(general);
}

}  // namespace
}  // namespace tessel
