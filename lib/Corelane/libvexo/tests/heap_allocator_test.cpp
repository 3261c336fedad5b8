/*
 * Tests an allocator that keeps its heap inside RDRAM. init_region writes a control block at the
 * region's start and gives the rest as capacity in whole 32-byte fragments. allocate adds a
 * 16-byte header to each request and takes a power-of-two fragment. release merges freed fragments
 * with their free neighbours. stats reports what is allocated, the peaks and the failed requests.
 * is_live_block tells a pointer returned by allocate from any other address.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/rdram_test.hpp"
#include "vexo/heap.hpp"

namespace {

namespace heap = vexo::heap;

// Small heaps at the start of RDRAM; a capacity that is a power of two lets one request
// prove that all free space is a single fragment again.
class HeapAllocatorTest : public testkit::RdramTest {
protected:
    // 4096 is a power of two, and a request of 4096 - 16 bytes plus its 16-byte header needs the
    // whole capacity, which all_space_is_one_fragment relies on.
    static constexpr std::uint32_t capacity = 4096;

    void SetUp() override {
        RdramTest::SetUp();
        // The heap starts 0x100000 bytes into RDRAM; the other tests use 0x200000, so the two
        // regions do not overlap.
        region = rdram + 0x100000;
        control = heap::init_region(region, heap::control_block_size + capacity);
        ASSERT_EQ(control, region);
    }

    // Reads the 4-byte word at a byte offset from the region's start in host byte order, used to
    // look at fragment headers directly.
    std::uint32_t field(std::uint32_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, region + offset, 4);
        return value;
    }

    // True when the whole capacity can be handed out as one block, i.e. every byte is
    // free and merged into one fragment.
    bool all_space_is_one_fragment() {
        // capacity - 16 plus the 16-byte header is exactly 4096, so this succeeds only when all
        // free space is one fragment.
        std::uint8_t* block = heap::allocate(control, capacity - 16);
        if (block == nullptr) return false;
        heap::release(control, block);
        return true;
    }

    std::uint8_t* region = nullptr;
    std::uint8_t* control = nullptr;
};

TEST_F(HeapAllocatorTest, RegionsThatCannotHoldAHeapAreRefused) {
    // A null region, a start 8 bytes past 0x200000, and 191 bytes (31 past a 160-byte control
    // block) are all refused.
    EXPECT_EQ(heap::init_region(nullptr, 4096), nullptr);
    EXPECT_EQ(heap::init_region(rdram + 0x200008, 4096), nullptr);
    EXPECT_EQ(heap::init_region(rdram + 0x200000, 191), nullptr);

    std::uint8_t* smallest = heap::init_region(rdram + 0x200000, 192);
    ASSERT_NE(smallest, nullptr);
    // 192 bytes leave exactly one 32-byte fragment, which can hold 16 bytes plus the header and
    // nothing more.
    EXPECT_EQ(heap::stats(smallest).capacity, 32u);
    EXPECT_NE(heap::allocate(smallest, 16), nullptr);
    EXPECT_EQ(heap::allocate(smallest, 1), nullptr);
}

TEST_F(HeapAllocatorTest, CapacityIsTheRestOfTheRegionInWholeFragments) {
    std::uint8_t* other = heap::init_region(rdram + 0x200000, 160 + 1000);
    ASSERT_NE(other, nullptr);
    // 1000 bytes after the control block round down to 31 whole 32-byte fragments, which is 992.
    EXPECT_EQ(heap::stats(other).capacity, 992u);
}

TEST_F(HeapAllocatorTest, RequestsTakePowerOfTwoFragmentsWithRoomForTheHeader) {
    // Each fragment is the request plus 16, rounded up to a power of two with 32 as the least. For
    // example, 17 + 16 = 33 becomes 64, and 2000 + 16 = 2016 becomes 2048.
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 6> cases{{
        {1, 32}, {16, 32}, {17, 64}, {48, 64}, {49, 128}, {2000, 2048},
    }};
    for (const auto& [request, fragment] : cases) {
        // The region is reinitialised for each case, so allocated counts only that one block.
        ASSERT_EQ(heap::init_region(region, heap::control_block_size + capacity), region);
        std::uint8_t* block = heap::allocate(control, request);
        ASSERT_NE(block, nullptr) << request;
        EXPECT_EQ(heap::stats(control).allocated, fragment) << "request of " << request << " bytes";
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
    }
}

TEST_F(HeapAllocatorTest, TheFirstBlockFollowsTheControlBlockAndTheRestStaysFree) {
    std::uint8_t* block = heap::allocate(control, 1);
    // 176 is the 160-byte control block plus the first block's 16-byte header; that block's
    // fragment covers offsets 160 to 192.
    EXPECT_EQ(block, region + 176);
    // The free remainder: a header at offset 192 with size C - 32, not in use.
    EXPECT_EQ(field(192 + 8), capacity - 32);
    // The byte at +12 of a header is its in-use flag; 0 here means the remainder is free. The next
    // 1-byte request then returns offset 192 + 16 = 208.
    EXPECT_EQ(region[192 + 12], 0);
    EXPECT_EQ(heap::allocate(control, 1), region + 208);
}

TEST_F(HeapAllocatorTest, FreedNeighboursMergeWithTheFreeSpaceInAnyOrder) {
    std::array<int, 3> order{0, 1, 2};
    do {
        ASSERT_EQ(heap::init_region(region, heap::control_block_size + capacity), region);
        std::array<std::uint8_t*, 3> blocks{};
        for (auto& block : blocks) block = heap::allocate(control, 16);
        // Three 32-byte blocks sit in front of the free remainder, so the whole capacity cannot be
        // one fragment yet.
        ASSERT_FALSE(all_space_is_one_fragment());

        // next_permutation runs all six release orders, starting from the sorted one.
        for (const int i : order) heap::release(control, blocks[i]);
        EXPECT_EQ(heap::stats(control).allocated, 0u);
        EXPECT_TRUE(all_space_is_one_fragment()) << "freed in order " << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(HeapAllocatorTest, FailedRequestsAreCountedButEmptyOnesAreNot) {
    // A zero-byte request returns null without counting as a failure.
    EXPECT_EQ(heap::allocate(control, 0), nullptr);
    EXPECT_EQ(heap::stats(control).failed_requests, 0u);

    // 4096 - 15 plus the 16-byte header is 4097, one byte more than the whole heap. That failure
    // and the 0xFFFFFFFF one are counted, and the larger request is kept as peak_request.
    EXPECT_EQ(heap::allocate(control, capacity - 15), nullptr);
    EXPECT_EQ(heap::allocate(control, 0xFFFFFFFF), nullptr);
    EXPECT_EQ(heap::stats(control).failed_requests, 2u);
    EXPECT_EQ(heap::stats(control).peak_request, 0xFFFFFFFFu);

    std::uint8_t* whole = heap::allocate(control, capacity - 16);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(heap::allocate(control, 1), nullptr);
    EXPECT_EQ(heap::stats(control).failed_requests, 3u);
    // Once the whole-heap block is taken, the 1-byte request fails as well, and peak_allocated
    // reaches the full 4096.
    EXPECT_EQ(heap::stats(control).peak_allocated, capacity);
}

TEST_F(HeapAllocatorTest, AFreeFragmentTooSmallForTheClassIsNotUsed) {
    // Leaves free fragments of 32 and 64 bytes apart from the rest; a 40-byte request
    // needs 64 and must not take the 32-byte one.
    std::uint8_t* a = heap::allocate(control, 16);   // 32 at 160
    std::uint8_t* b = heap::allocate(control, 16);   // 32 at 192
    std::uint8_t* c = heap::allocate(control, 48);   // 64 at 224
    std::uint8_t* d = heap::allocate(control, 16);   // 32 at 288
    ASSERT_TRUE(a && b && c && d);
    heap::release(control, a);
    heap::release(control, c);
    // a and c are each boxed in by b and d, so neither merges. 40 + 16 = 56 needs a 64-byte
    // fragment, which is c's, and 8 + 16 = 24 fits a's 32 bytes.
    EXPECT_EQ(heap::allocate(control, 40), c);
    EXPECT_EQ(heap::allocate(control, 8), a);
}

// Blocks never overlap, keep their contents while others come and go, and everything
// merges back once all are returned.
TEST_F(HeapAllocatorTest, MixedTrafficKeepsBlocksApartAndMergesBackCompletely) {
    struct Live {
        std::uint8_t* block;
        std::uint32_t size;
        std::uint8_t fill;
    };
    // A fixed seed keeps the sequence of sizes and choices the same on every run.
    std::mt19937 random(1234);
    std::vector<Live> live;
    for (int step = 0; step < 4000; ++step) {
        // About two steps in three allocate, with at most 300 bytes each; requests the heap cannot
        // meet are skipped.
        const bool allocate = live.empty() || random() % 3 != 0;
        if (allocate) {
            const std::uint32_t size = 1 + random() % 300;
            std::uint8_t* block = heap::allocate(control, size);
            if (block == nullptr) continue;
            // Each block must lie after the first header and end within the capacity.
            ASSERT_GE(block, region + heap::control_block_size + 16);
            ASSERT_LE(block + size, region + heap::control_block_size + capacity);
            const auto fill = static_cast<std::uint8_t>(random());
            std::memset(block, fill, size);
            live.push_back({block, size, fill});
        } else {
            const std::size_t pick = random() % live.size();
            const Live gone = live[pick];
            // A block whose fill changed would show that another block or a header was written
            // over it.
            for (std::uint32_t i = 0; i < gone.size; ++i) ASSERT_EQ(gone.block[i], gone.fill);
            heap::release(control, gone.block);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
    for (const Live& block : live) {
        for (std::uint32_t i = 0; i < block.size; ++i) ASSERT_EQ(block.block[i], block.fill);
        heap::release(control, block.block);
    }
    EXPECT_EQ(heap::stats(control).allocated, 0u);
    EXPECT_TRUE(all_space_is_one_fragment());
}

TEST_F(HeapAllocatorTest, OnlyLiveBlocksAreRecognised) {
    std::uint8_t* a = heap::allocate(control, 16);
    std::uint8_t* b = heap::allocate(control, 100);
    std::uint8_t* c = heap::allocate(control, 16);
    EXPECT_TRUE(heap::is_live_block(control, a));
    EXPECT_TRUE(heap::is_live_block(control, b));
    EXPECT_TRUE(heap::is_live_block(control, c));

    // Pointers inside a live block, into the control block, or far outside the region are not
    // recognised.
    EXPECT_FALSE(heap::is_live_block(control, b + 16));
    EXPECT_FALSE(heap::is_live_block(control, b + 1));
    EXPECT_FALSE(heap::is_live_block(control, region));
    EXPECT_FALSE(heap::is_live_block(control, region + 0x10000));
    EXPECT_FALSE(heap::is_live_block(control, region - 0x1000));

    // A freed block, and the stale header a merge leaves behind.
    heap::release(control, b);
    EXPECT_FALSE(heap::is_live_block(control, b));
    // Releasing c merges it with the freed b, leaving b's header stale; neither pointer may be
    // accepted.
    heap::release(control, c);
    EXPECT_FALSE(heap::is_live_block(control, c));

    // A forged header inside a block, with links that do not match its neighbours.
    std::uint8_t* host = heap::allocate(control, 200);
    // Two zero link words, size 64 at +8 and an in-use word of 1 at +12, placed 32 bytes into a
    // live block; the pointer 16 bytes past it is refused.
    const std::uint32_t forged[4] = {0, 0, 64, 1};
    std::memcpy(host + 32, forged, sizeof(forged));
    EXPECT_FALSE(heap::is_live_block(control, host + 48));
}

}  // namespace
