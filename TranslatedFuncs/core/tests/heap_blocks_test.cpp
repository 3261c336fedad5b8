// Blocks of the memory manager: allocation with eviction, plain allocations with their
// prefix, placed blocks, the held flag, and the manager lock around the locked calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "heap_fixture.hpp"

namespace {

using namespace heap_test;

using HeapBlocksTest = HeapTest;

TEST_F(HeapBlocksTest, BlocksAreHeldMovableAndLinkedInAddressOrder) {
    put_u32(frame_clock, 3);
    const std::uint32_t low = block(40, 0x4);
    const std::uint32_t high = block(40, 0x20);  // from the top
    const std::uint32_t middle = block(40);
    EXPECT_EQ(field(low, flags), 0x800u | 0x100 | 0x1000 | 0x4);
    EXPECT_EQ(field(high, flags), 0x800u | 0x100 | 0x1000 | 0x20);
    EXPECT_EQ(field(low, size), 40u);
    EXPECT_EQ(field(low, stamp), 3u);
    EXPECT_EQ(field(high, mem), heap_start + heap_size - 80 + 32);
    EXPECT_EQ(field(middle, mem), field(low, mem) + 80);
    EXPECT_EQ(movable_list(), (std::vector<std::uint32_t>{low, middle, high}));
    EXPECT_EQ(u32_at(lock_count), 0u);
}

TEST_F(HeapBlocksTest, RequestFlagsAndTopBlocks) {
    constexpr std::uint32_t req = 0x80210000;
    put_u32(req + 0x1C, 0x2C);
    const std::uint32_t from_request = call_v0(game::mem_block_alloc_flags, {req, 100});
    EXPECT_EQ(field(from_request, flags), 0x800u | 0x100 | 0x1000 | 0x2C);
    EXPECT_GT(field(from_request, mem), heap_start + heap_size - 0x100);

    const std::uint32_t top = call_v0(game::mem_block_alloc_top, {0xDEAD, 100});
    EXPECT_EQ(field(top, flags), 0x800u | 0x100 | 0x1000 | 0x23);
    EXPECT_LT(field(top, mem), field(from_request, mem));
}

TEST_F(HeapBlocksTest, GettingMemoryEvictsCachedBlocksUntilTheGapIsLargeEnough) {
    put_u32(frame_clock, 0);
    const std::uint32_t a = block(1000);  // 1040 bytes each
    put_u32(frame_clock, 10);
    const std::uint32_t b = block(1000);
    const std::uint32_t kept = block(free_bytes() - 32, 0x2);  // fills the rest
    ASSERT_NE(kept, 0u);
    EXPECT_EQ(free_bytes(), 0u);

    put_u32(frame_clock, 20);
    // The oldest goes first and opens 1040 bytes, too few; the next one joins it.
    const std::uint32_t m = call_v0(game::mem_get_memory, {1500, 0});
    EXPECT_EQ(m, field(kept, mem) - 2080);
    EXPECT_EQ(field(a, flags), 0u);
    EXPECT_EQ(field(b, flags), 0u);

    // Nothing more can be evicted: the request fails and leaves the pool as it was.
    const std::uint32_t count = u32_at(free_count);
    EXPECT_EQ(block(0x3000), 0u);
    EXPECT_EQ(u32_at(free_count), count);
    EXPECT_EQ(call_v0(game::mem_get_memory, {1000, 1}), 0u);
}

TEST_F(HeapBlocksTest, PlainAllocationsArePrefixedWithTheirHeader) {
    const std::uint32_t free_before = free_bytes();
    const std::uint32_t count = u32_at(free_count);
    const std::uint32_t p = call_v0(game::mem_alloc, {0});
    ASSERT_NE(p, 0u);
    const std::uint32_t h = u32_at(p - 16);
    EXPECT_EQ(field(h, mem), p - 16);
    EXPECT_EQ(field(h, size), 16u);
    EXPECT_EQ(field(h, flags), 0x800u | 0x100 | 0x1000 | 0x33);
    EXPECT_EQ(p - 16, heap_start + heap_size - 48 + 32);  // from the top
    EXPECT_EQ(u32_at(free_count), count - 1);

    call(game::mem_free, {p});
    EXPECT_EQ(u32_at(free_count), count);
    EXPECT_EQ(field(h, flags), 0u);
    EXPECT_EQ(free_bytes(), free_before);
    EXPECT_EQ(u32_at(lock_count), 0u);
}

TEST_F(HeapBlocksTest, AFailedPlainAllocationPurgesAndTriesOnceMore) {
    int waits = 0;
    fake(game::mem_wait_frame_users, [&](std::uint8_t*, MipsContext*) { ++waits; });
    put_u32(frame_clock, 0);
    const std::uint32_t cached = block(0x3000);
    put_u32(frame_clock, 2);  // too recent for the eviction inside the first try
    // The first try cannot evict a block used 2 frames ago; the purge cannot either, so
    // the purge runs exactly once and the call fails.
    EXPECT_EQ(call_v0(game::mem_alloc, {0x2000}), 0u);
    EXPECT_EQ(waits, 1);
    EXPECT_NE(field(cached, flags), 0u);
    EXPECT_EQ(u32_at(lock_count), 0u);

    put_u32(frame_clock, 10);
    EXPECT_NE(call_v0(game::mem_alloc, {0x2000}), 0u);  // the first try now evicts
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(field(cached, flags) & 0x800, 0u);
}

// With its 16-byte prefix, a size near 4 GiB would wrap into a block of a few bytes: it is
// refused at once, without purging the cache for a request no heap could serve.
TEST_F(HeapBlocksTest, APlainAllocationWhosePrefixedSizeWrapsIsRefused) {
    int waits = 0;
    fake(game::mem_wait_frame_users, [&](std::uint8_t*, MipsContext*) { ++waits; });
    const std::uint32_t cached = block(0x100);
    const std::uint32_t free_before = free_bytes();
    const std::uint32_t count = u32_at(free_count);
    for (std::uint32_t bytes : {0xFFFFFFC1u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(call_v0(game::mem_alloc, {bytes}), 0u) << std::hex << bytes;
    }
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(free_bytes(), free_before);
    EXPECT_EQ(u32_at(free_count), count);
    EXPECT_NE(field(cached, flags), 0u);
    EXPECT_EQ(u32_at(lock_count), 0u);
}

TEST_F(HeapBlocksTest, PlacedBlocksAreFixedKeptAndNotHeld) {
    const std::uint32_t address = heap_start + 0x2000;
    const std::uint32_t h = call_v0(game::mem_alloc_at, {address, 64});
    ASSERT_NE(h, 0u);
    EXPECT_EQ(field(h, mem), address);
    EXPECT_EQ(field(h, size), 64u);
    EXPECT_EQ(field(h, flags), 0x800u | 0x1000 | 0x3);
    EXPECT_EQ(movable_list(), std::vector<std::uint32_t>{h});

    const std::uint32_t count = u32_at(free_count);
    EXPECT_EQ(call_v0(game::mem_alloc_at, {address + 32, 64}), 0u);  // inside the first
    EXPECT_EQ(u32_at(free_count), count);
    EXPECT_EQ(u32_at(lock_count), 0u);
}

TEST_F(HeapBlocksTest, HeldFlagTouchAndRelease) {
    const std::uint32_t a = block(16);
    const std::uint32_t b = block(16);
    constexpr std::uint32_t pair = 0x80210000;
    put_u32(pair, a);
    put_u32(pair + 4, b);
    call(game::mem_pair_release, {pair, 0x1234});
    EXPECT_EQ(u32_at(pair), 0x1234u);
    EXPECT_EQ(call_v0(game::mem_block_held, {a}), 0u);
    EXPECT_EQ(call_v0(game::mem_block_held, {b}), 0u);
    put_u32(pair + 4, 0);
    put_u32(pair, a);
    call(game::mem_pair_release, {pair, 0});  // a zero word is skipped

    for (std::uint32_t in_flight : {0u, 1u}) {
        put_u32(loads_in_flight, in_flight);
        put_u32(frame_clock, 40 + in_flight);
        call(game::mem_block_mark_100, {a});
        EXPECT_EQ(call_v0(game::mem_block_held, {a}), 0x100u);
        EXPECT_EQ(field(a, stamp), 40 + in_flight);
        EXPECT_EQ(u32_at(lock_count), 0u);
        put_u32(a + flags, field(a, flags) & ~0x100u);
    }
}

TEST_F(HeapBlocksTest, SlotReplaceFreesTheOldBlock) {
    const std::uint32_t free_before = free_bytes();
    const std::uint32_t a = block(100);
    constexpr std::uint32_t slot = 0x80210000;
    put_u32(slot, a);
    call(game::mem_slot_replace, {slot, 0x5678});
    EXPECT_EQ(u32_at(slot), 0x5678u);
    EXPECT_EQ(field(a, flags), 0u);
    EXPECT_EQ(free_bytes(), free_before);
}

TEST_F(HeapBlocksTest, ABusyLockIsWaitedForAndHandedOn) {
    std::vector<std::uint32_t> received;
    std::vector<std::uint32_t> sent;
    fake(game::osRecvMesg, [&](std::uint8_t*, MipsContext* ctx) {
        received.push_back(static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]));
        ctx->gpr[vexo::reg::v0] = 0;
    });
    fake(game::osSendMesg, [&](std::uint8_t*, MipsContext* ctx) {
        sent.push_back(static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]));
        EXPECT_EQ(ctx->gpr[vexo::reg::a2], 1u);  // blocking
        ctx->gpr[vexo::reg::v0] = 0;
    });
    const std::uint32_t a = block(16);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(sent.empty());

    put_u32(lock_count, 1);  // another thread holds the lock
    call(game::mem_free_block, {a});
    EXPECT_EQ(received, std::vector<std::uint32_t>{0x80128018});
    EXPECT_EQ(sent, std::vector<std::uint32_t>{0x80128018});
    EXPECT_EQ(u32_at(lock_count), 1u);
}

}  // namespace
