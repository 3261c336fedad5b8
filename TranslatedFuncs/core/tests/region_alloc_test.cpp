// The heap region allocator: the sentinel, first fit from the bottom and the top, blocks
// placed at an address, and freeing into the physical predecessor.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t region = 0x801280A0;
constexpr std::uint32_t start = 0x80190000;
constexpr std::uint32_t size = 0x00270000;
constexpr std::uint32_t sentinel_free = 0x0026FFE0;
constexpr std::uint32_t out_total = 0x80200000;
constexpr std::uint32_t out_largest = 0x80200004;

class RegionTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        call(game::mem_init, {region, start, size});
    }

    std::uint32_t alloc(std::uint32_t bytes) {
        call(game::mem_region_alloc, {region, bytes});
        return v0();
    }
    std::uint32_t alloc_top(std::uint32_t bytes) {
        call(game::mem_region_alloc_top, {region, bytes});
        return v0();
    }
    std::uint32_t alloc_at(std::uint32_t addr, std::uint32_t bytes) {
        call(game::mem_region_alloc_at, {region, addr, bytes});
        return v0();
    }
    std::int32_t release(std::uint32_t user) {
        call(game::mem_region_free, {region, user});
        return static_cast<std::int32_t>(v0());
    }

    std::uint32_t free_head() const { return u32_at(region + 8); }
    std::uint32_t free_tail() const { return u32_at(region + 0xC); }
    static std::uint32_t block_of(std::uint32_t user) { return user - 32; }
    std::uint32_t used(std::uint32_t b) const { return u32_at(b + 0x10); }
    std::uint32_t free_after(std::uint32_t b) const { return u32_at(b + 0x14); }

    // The free list in order, checking its back links, address order and the tail.
    std::vector<std::uint32_t> free_list() const {
        std::vector<std::uint32_t> seen;
        std::uint32_t before = 0;
        for (std::uint32_t b = free_head(); b != 0 && seen.size() < 64; b = u32_at(b + 4)) {
            EXPECT_EQ(u32_at(b), before);
            EXPECT_GT(b, before);
            EXPECT_NE(free_after(b), 0u);
            seen.push_back(b);
            before = b;
        }
        EXPECT_EQ(free_tail(), before);
        return seen;
    }

    // Walks the physical chain: every block ends where the next begins, back links agree.
    void expect_chain_consistent() const {
        std::uint32_t before = 0;
        std::uint32_t b = start;
        for (int guard = 0; b != 0 && guard < 256; ++guard) {
            EXPECT_EQ(u32_at(b + 8), before);
            const std::uint32_t next = u32_at(b + 0xC);
            if (next != 0) {
                EXPECT_EQ(b + used(b) + free_after(b), next);
            }
            before = b;
            b = next;
        }
        EXPECT_EQ(before + used(before) + free_after(before), start + size);
    }
};

TEST_F(RegionTest, InitMakesOneSentinelWithAllSpaceBehindIt) {
    EXPECT_EQ(u32_at(region), start);
    EXPECT_EQ(u32_at(region + 4), start + size);
    EXPECT_EQ(u32_at(region + 0x10), start);
    EXPECT_EQ(used(start), 32u);
    EXPECT_EQ(free_after(start), sentinel_free);
    EXPECT_EQ(free_list(), std::vector<std::uint32_t>{start});
    EXPECT_EQ(u32_at(start + 0xC), 0u);

    // An unaligned start rounds up and the end rounds down.
    call(game::mem_init, {region, 0x80300004, 0x100});
    EXPECT_EQ(u32_at(region + 0x10), 0x80300010u);
    EXPECT_EQ(free_after(0x80300010), 0xF0u - 32u);
}

TEST_F(RegionTest, BottomAllocationsRoundToSixteenPlusTheHeader) {
    const std::uint32_t cases[][2] = {{1, 48}, {16, 48}, {17, 64}, {0, 32}};
    std::uint32_t expected_block = start + 32;
    for (const auto& c : cases) {
        const std::uint32_t user = alloc(c[0]);
        EXPECT_EQ(user, expected_block + 32) << c[0];
        EXPECT_EQ(used(block_of(user)), c[1]) << c[0];
        expected_block += c[1];
    }
    EXPECT_EQ(free_after(start), 0u);
    EXPECT_EQ(free_list(), std::vector<std::uint32_t>{expected_block - 32});
    expect_chain_consistent();
}

TEST_F(RegionTest, FreeingTheOnlyBlockRestoresTheSentinel) {
    const std::uint32_t user = alloc(100);
    EXPECT_EQ(release(user), static_cast<std::int32_t>(sentinel_free - 32));
    EXPECT_EQ(free_after(start), sentinel_free);
    EXPECT_EQ(u32_at(start + 0xC), 0u);
    EXPECT_EQ(free_list(), std::vector<std::uint32_t>{start});
}

TEST_F(RegionTest, TopAllocationLeavesTheBottomWhereItWas) {
    const std::uint32_t top = alloc_top(100);
    EXPECT_EQ(block_of(top), start + size - 144);
    EXPECT_EQ(free_after(start), sentinel_free - 144);
    EXPECT_EQ(free_after(block_of(top)), 0u);
    const std::uint32_t bottom = alloc(16);
    EXPECT_EQ(bottom, start + 64);
    EXPECT_EQ(u32_at(block_of(bottom) + 0xC), block_of(top));
    expect_chain_consistent();
    EXPECT_EQ(free_list(), std::vector<std::uint32_t>{block_of(bottom)});
}

TEST_F(RegionTest, FirstFitTakesTheLowestGapThatIsLargeEnough) {
    const std::uint32_t a = alloc(64);
    const std::uint32_t b = alloc(256);
    const std::uint32_t c = alloc(64);
    alloc(64);
    release(b);  // a 288-byte gap behind a
    const std::uint32_t big = alloc(300);
    EXPECT_GT(big, c);
    const std::uint32_t fits = alloc(200);
    EXPECT_EQ(fits, b);
    EXPECT_EQ(free_after(block_of(fits)), 288u - 240u);
    EXPECT_EQ(free_list(), (std::vector<std::uint32_t>{block_of(fits), block_of(big)}));
    // From the top, the highest gap that fits: here the one behind `fits` once the top
    // gap is taken whole.
    EXPECT_NE(alloc_top(free_after(block_of(big)) - 32), 0u);
    EXPECT_EQ(alloc_top(16), block_of(fits) + 240 + 32);
    EXPECT_EQ(free_after(block_of(fits)), 0u);
    EXPECT_EQ(free_head(), 0u);
    expect_chain_consistent();
    (void)a;
}

TEST_F(RegionTest, FreeingMergesIntoThePredecessorAndKeepsTheListOrdered) {
    const std::uint32_t a = alloc(16);
    const std::uint32_t b = alloc(16);
    const std::uint32_t c = alloc(16);
    const std::uint32_t d = alloc(16);
    release(b);  // a gains 48 bytes and enters the list before the big tail gap
    EXPECT_EQ(free_list(), (std::vector<std::uint32_t>{block_of(a), block_of(d)}));
    EXPECT_EQ(release(c), 96 - 32);  // a already listed: it only grows
    EXPECT_EQ(free_after(block_of(a)), 96u);
    EXPECT_EQ(free_list(), (std::vector<std::uint32_t>{block_of(a), block_of(d)}));
    release(d);  // d was listed with the tail gap: a takes it all
    EXPECT_EQ(free_list(), std::vector<std::uint32_t>{block_of(a)});
    EXPECT_EQ(free_after(block_of(a)), sentinel_free - 48);
    expect_chain_consistent();
}

TEST_F(RegionTest, AFreedBlockWhosePredecessorIsUnlistedJoinsAfterTheNearestListedBlock) {
    const std::uint32_t a = alloc(16);
    const std::uint32_t b = alloc(16);
    const std::uint32_t c = alloc(16);
    const std::uint32_t d = alloc(16);
    const std::uint32_t e = alloc(16);
    (void)e;
    release(a);  // the sentinel enters the list
    release(d);  // c enters the list after the sentinel
    EXPECT_EQ(free_list(), (std::vector<std::uint32_t>{start, block_of(c), block_of(e)}));
    (void)b;
    expect_chain_consistent();
}

TEST_F(RegionTest, PlacedBlocksMustLieInsideOneGap) {
    const std::uint32_t first_free = start + 32;
    // At the first byte of the sentinel's free space: the sentinel leaves the list.
    EXPECT_EQ(alloc_at(first_free + 32, 64), first_free + 32);
    EXPECT_EQ(free_after(start), 0u);
    EXPECT_EQ(free_list(), std::vector<std::uint32_t>{first_free});

    // In the middle of a gap: space remains on both sides, both listed.
    const std::uint32_t placed = first_free + 0x1000;
    EXPECT_EQ(alloc_at(placed, 16), placed);
    EXPECT_EQ(free_list(), (std::vector<std::uint32_t>{first_free, block_of(placed)}));
    EXPECT_EQ(free_after(first_free), 0x1000u - 32 - 96);
    expect_chain_consistent();

    const std::uint32_t cases[][2] = {
        {first_free + 64, 16},            // inside a used block
        {placed - 16, 16},                 // runs into the placed block
        {start + size - 16, 32},           // runs past the end
        {first_free + 0x1000 - 64, 64},    // crosses into the placed block
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alloc_at(c[0], c[1]), 0u) << std::hex << c[0];
    }
    expect_chain_consistent();
}

TEST_F(RegionTest, FailedAllocationsChangeNothing) {
    EXPECT_EQ(alloc(sentinel_free), 0u);  // needs 32 more than there is
    EXPECT_EQ(alloc_top(sentinel_free), 0u);
    EXPECT_EQ(free_after(start), sentinel_free);
    EXPECT_NE(alloc(sentinel_free - 32), 0u);
    EXPECT_EQ(free_head(), 0u);
    EXPECT_EQ(free_tail(), 0u);
    EXPECT_EQ(alloc(1), 0u);
    EXPECT_EQ(alloc_at(start + 0x1000, 16), 0u);
}

// Sizes near 4 GiB, as a count from the cartridge may give: the header and the rounding
// would carry them past 32 bits into a block of a few bytes, so every allocation path
// refuses them as any other request it cannot serve. The largest size that does not wrap
// is served from a gap as large as a block can describe.
TEST_F(RegionTest, SizesWhoseRoundedBlockWrapsAreRefused) {
    constexpr std::uint32_t largest_block = 0xFFFFFFF0;
    constexpr std::uint32_t largest_size = largest_block - 32;
    const std::pair<const char*, std::function<std::uint32_t(std::uint32_t)>> paths[] = {
        {"bottom", [this](std::uint32_t bytes) { return alloc(bytes); }},
        {"top", [this](std::uint32_t bytes) { return alloc_top(bytes); }},
        {"at", [this](std::uint32_t bytes) { return alloc_at(start + 64, bytes); }},
    };
    for (const auto& [name, allocate] : paths) {
        for (std::uint32_t wrapping : {0xFFFFFFD1u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << name << " 0x" << std::hex << wrapping);
            call(game::mem_init, {region, start, size});
            EXPECT_EQ(allocate(wrapping), 0u);
            EXPECT_EQ(free_after(start), sentinel_free);
            EXPECT_EQ(u32_at(start + 0xC), 0u);
            EXPECT_EQ(free_list(), std::vector<std::uint32_t>{start});
        }
        SCOPED_TRACE(name);
        call(game::mem_init, {region, start, size});
        put_u32(start + 0x14, largest_block);
        const std::uint32_t user = allocate(largest_size);
        ASSERT_EQ(user, start + 64);
        EXPECT_EQ(used(block_of(user)), largest_block);
    }
}

TEST_F(RegionTest, FreeAllAndStats) {
    alloc(100);
    const std::uint32_t b = alloc(1000);
    alloc(16);
    alloc_top(500);
    release(b);
    call(game::mem_region_stats, {region, out_total, out_largest});
    EXPECT_EQ(u32_at(out_total), sentinel_free - 144 - 48 - 544);
    EXPECT_EQ(u32_at(out_largest), sentinel_free - 144 - 1040 - 48 - 544);

    call(game::mem_region_free_all, {region});
    EXPECT_EQ(free_after(start), sentinel_free);
    EXPECT_EQ(u32_at(start + 0xC), 0u);
    EXPECT_EQ(free_list(), std::vector<std::uint32_t>{start});
}

}  // namespace
