// Compaction of the game heap, the frame frame_clock and the full purge.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "heap_fixture.hpp"
#include "vexo/memory.hpp"

namespace {

using namespace heap_test;

// Adds data-checked blocks: each block is filled with a counting byte pattern, so after a move the
// tests can confirm the bytes went along with the header.
class HeapCompactTest : public HeapTest {
protected:
    // A block whose data is `bytes` bytes counting up from `seed`.
    std::uint32_t filled_block(std::uint32_t bytes, std::uint8_t seed, std::uint32_t block_flags = 0) {
        const std::uint32_t h = block(bytes, block_flags);
        // block returns 0 when the heap cannot serve the request; the helper reports a failure and
        // returns before writing through a zero header address.
        if (h == 0) {
            ADD_FAILURE() << "no block of " << bytes << " bytes";
            return 0;
        }
        // Byte i holds seed + i wrapped to 8 bits, so 200 bytes from seed 2 run 2…255, 0…9 and
        // differ between neighbouring blocks.
        for (std::uint32_t i = 0; i < bytes; ++i) put_u8(field(h, mem) + i, static_cast<std::uint8_t>(seed + i));
        return h;
    }
    bool data_intact(std::uint32_t h, std::uint8_t seed) const {
        // Reads from the header's current mem and size, so the check follows a block to wherever
        // compaction has moved it.
        for (std::uint32_t i = 0; i < field(h, size); ++i) {
            if (u8_at(field(h, mem) + i) != static_cast<std::uint8_t>(seed + i)) return false;
        }
        return true;
    }
    // The tests call it with 0 to move one block per call and with 1 to run a full pass.
    void compact(std::uint32_t full) { call(game::mem_compact, {full}); }
};

TEST_F(HeapCompactTest, OneStepMovesTheNextBlockDownAndKeepsItsData) {
    const std::uint32_t a = filled_block(100, 1);
    const std::uint32_t b = filled_block(200, 2);
    const std::uint32_t c = filled_block(50, 3);
    const std::uint32_t a_mem = field(a, mem);
    call(game::mem_free_block, {a});
    put_u32(frame_clock, 5);

    compact(0);
    // b drops into a's freed 100-byte hole, and the cursor now names c as the next block to
    // consider.
    EXPECT_EQ(field(b, mem), a_mem);
    EXPECT_TRUE(data_intact(b, 2));
    EXPECT_EQ(u32_at(cursor), c);
    EXPECT_EQ(movable_list(), (std::vector<std::uint32_t>{b, c}));
    EXPECT_EQ(field(b, flags) & 0x1000, 0x1000u);

    compact(0);
    // b's 200 bytes take (200 + 47) & ~15 = 240 bytes of heap, so c lands 240 above the start;
    // with no block left, the cursor returns to 0.
    EXPECT_EQ(field(c, mem), a_mem + 240);
    EXPECT_TRUE(data_intact(c, 3));
    EXPECT_EQ(u32_at(cursor), 0u);
    EXPECT_EQ(movable_list(), (std::vector<std::uint32_t>{b, c}));
}

TEST_F(HeapCompactTest, BlocksBelowTheFreeSpaceOnlyAdvanceTheCursor) {
    const std::uint32_t a = filled_block(100, 1);
    const std::uint32_t b = filled_block(100, 2);
    const std::uint32_t a_mem = field(a, mem);
    const std::uint32_t b_mem = field(b, mem);
    put_u32(frame_clock, 50);
    compact(0);
    EXPECT_EQ(field(a, mem), a_mem);
    EXPECT_EQ(field(b, mem), b_mem);
    EXPECT_EQ(u32_at(cursor), 0u);
    EXPECT_EQ(movable_list(), (std::vector<std::uint32_t>{a, b}));
}

TEST_F(HeapCompactTest, FixedAndRecentlyUsedBlocksStayWhereTheyAre) {
    const std::uint32_t gap = filled_block(64, 0);
    const std::uint32_t fixed = filled_block(64, 1, 0x1);
    const std::uint32_t recent = filled_block(64, 2);
    const std::uint32_t old = filled_block(64, 3);
    call(game::mem_free_block, {gap});
    put_u32(frame_clock, 10);
    put_u32(recent + stamp, 6);  // used 4 frames ago
    const std::uint32_t gap_mem = field(gap, mem);
    const std::uint32_t fixed_mem = field(fixed, mem);
    const std::uint32_t recent_mem = field(recent, mem);

    compact(1);
    EXPECT_EQ(field(fixed, mem), fixed_mem);
    EXPECT_EQ(field(recent, mem), recent_mem);
    // old skips the fixed and recent blocks and takes the freed gap at the bottom, so the movable
    // list is reordered to follow addresses.
    EXPECT_EQ(field(old, mem), gap_mem);  // first fit from the bottom
    EXPECT_TRUE(data_intact(old, 3));
    EXPECT_EQ(movable_list(), (std::vector<std::uint32_t>{old, fixed, recent}));
}

TEST_F(HeapCompactTest, AFullPassClosesEveryGap) {
    std::vector<std::uint32_t> blocks;
    for (std::uint8_t i = 0; i < 6; ++i) blocks.push_back(filled_block(48 + 16 * i, i));
    const std::uint32_t first_mem = field(blocks[0], mem);
    const std::uint32_t free_before = free_bytes();
    call(game::mem_free_block, {blocks[0]});
    call(game::mem_free_block, {blocks[3]});
    put_u32(frame_clock, 100);

    compact(1);
    const std::vector<std::uint8_t> kept_seeds = {1, 2, 4, 5};
    std::vector<std::uint32_t> kept;
    std::uint32_t expected = first_mem;
    for (std::uint8_t seed : kept_seeds) {
        const std::uint32_t h = blocks[seed];
        EXPECT_EQ(field(h, mem), expected) << int{seed};
        EXPECT_TRUE(data_intact(h, seed)) << int{seed};
        // A block's heap footprint is its size plus 32 rounded up to 16: 48 → 80, 64 → 96, 96 →
        // 128.
        expected += (field(h, size) + 47) & ~15u;
        kept.push_back(h);
    }
    EXPECT_EQ(movable_list(), kept);
    call(game::mem_region_stats, {region, 0x80200000, 0x80200004});
    EXPECT_EQ(u32_at(0x80200004), u32_at(0x80200000));  // one gap
    // Freeing block 0 (48 bytes) and block 3 (96 bytes) returns 80 + 128 bytes by the footprint
    // rule above.
    EXPECT_EQ(free_bytes(), free_before + 80 + 128);
}

TEST_F(HeapCompactTest, FrameTickCountsDownSyncFramesAndRunsCompactionSteps) {
    struct Case {
        std::uint32_t sync_before, sync_after;
    };
    // A zero sync count stays at 0 and a nonzero one drops by one, while the clock always advances
    // by one and the lock is released.
    for (const Case& c : {Case{0, 0}, Case{3, 2}}) {
        put_u32(sync_frames, c.sync_before);
        const std::uint32_t before = u32_at(frame_clock);
        call(game::mem_frame_tick);
        EXPECT_EQ(u32_at(sync_frames), c.sync_after);
        EXPECT_EQ(u32_at(frame_clock), before + 1);
        EXPECT_EQ(u32_at(lock_count), 0u);
    }

    std::vector<std::uint32_t> blocks;
    for (std::uint8_t i = 0; i < 10; ++i) blocks.push_back(filled_block(16, i));
    const std::uint32_t first_mem = field(blocks[0], mem);
    call(game::mem_free_block, {blocks[0]});
    put_u32(frame_clock, 100);
    call(game::mem_frame_tick);
    // Eight single-block steps: blocks 1-8 moved down, block 9 waits for the next frame.
    for (std::uint32_t i = 1; i <= 8; ++i) EXPECT_EQ(field(blocks[i], mem), first_mem + 48 * (i - 1)) << i;
    // Block 9 still sits at its allocated place, 9 × 48 bytes above the start, since each 16-byte
    // block has a 48-byte footprint.
    EXPECT_EQ(field(blocks[9], mem), first_mem + 48 * 9);
    EXPECT_EQ(u32_at(cursor), blocks[9]);
}

TEST_F(HeapCompactTest, PurgeEvictsEveryCachedBlockAfterTheFrameUsersAndCompacts) {
    int waits = 0;
    fake(game::mem_wait_frame_users, [&](std::uint8_t* rdram, MipsContext*) {
        ++waits;
        // The wait must run with the manager lock held, so the fake checks the lock count from
        // inside the call.
        EXPECT_EQ(vexo::load_u32(rdram, lock_count), 1u);  // called with the lock held
    });
    const std::uint32_t cached_a = filled_block(64, 0);
    const std::uint32_t kept = filled_block(64, 1, 0x2);
    const std::uint32_t cached_b = filled_block(64, 2);
    const std::uint32_t kept_mem = field(kept, mem);
    put_u32(frame_clock, 20);
    call(game::mem_purge_all);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(field(cached_a, flags), 0u);
    EXPECT_EQ(field(cached_b, flags), 0u);
    // Evicting cached_a opens 96 bytes below the kept block (64 + 32 rounded to 16), and
    // compaction moves it down by exactly that amount.
    EXPECT_EQ(field(kept, mem), kept_mem - 96);
    EXPECT_TRUE(data_intact(kept, 1));
    EXPECT_EQ(movable_list(), std::vector<std::uint32_t>{kept});
    EXPECT_EQ(u32_at(lock_count), 0u);
}

}  // namespace
