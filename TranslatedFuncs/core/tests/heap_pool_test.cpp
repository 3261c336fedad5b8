// The memory manager's header pool and its choice of the block to evict.

#include <gtest/gtest.h>

#include <cstdint>

#include "heap_fixture.hpp"

namespace {

using namespace heap_test;

// Tests the heap's header pool and eviction through the HeapTest fixture, which supplies the
// header table, block() allocations and field accessors. New headers come off the top of a free
// stack with most fields reset, and release pushes them back and detaches them from the movable
// list and the compaction cursor. Eviction picks a header by its frame age against frame_clock,
// frees its memory and header, and mem_header_new falls back on it when the stack is empty.
// Freeing a block also hands its request record from the resident list back to the free requests.
class HeapPoolTest : public HeapTest {
protected:
    // Marks header i as in use with the given age in frames at frame_clock `now`.
    void use_header(std::uint32_t i, std::uint32_t age, std::uint32_t extra_flags = 0) {
        // Flag 0x800 is the in-use mark that mem_find_evictable and the pool checks look for;
        // extra_flags adds bits such as 0x2 on top.
        put_u32(header(i) + flags, 0x800 | extra_flags);
        // The stamp is the frame the header was last touched, so age 5 at now 5000 stores 4995.
        put_u32(header(i) + stamp, now - age);
    }
    // Large enough that every age used in the cases, up to 1000, leaves a positive stamp.
    static constexpr std::uint32_t now = 5000;
};

// Of the 0xFF argument only 0xC reaches the flags; the pop below with 0x4 gives 0x804 the same
// way.
TEST_F(HeapPoolTest, NewHeadersComeFromTheTopOfTheStackFreshlyInitialised) {
    put_u32(frame_clock, 77);
    const std::uint32_t h = header(headers - 1);
    // Seven words are filled with 0xCCCCCCCC so the fields the reset clears stand apart from the
    // size word it leaves.
    for (std::uint32_t offset = 0; offset < 28; offset += 4) put_u32(h + offset, 0xCCCCCCCC);
    EXPECT_EQ(call_v0(game::mem_header_new, {0xFF}), h);
    EXPECT_EQ(field(h, flags), 0x800u | 0xC);
    EXPECT_EQ(field(h, mem), 0u);
    EXPECT_EQ(field(h, stamp), 77u);
    EXPECT_EQ(field(h, request), 0u);
    EXPECT_EQ(field(h, 0x14), 0u);
    EXPECT_EQ(field(h, 0x18), 0u);
    EXPECT_EQ(field(h, size), 0xCCCCCCCCu);  // not part of the reset
    // One header is off the stack, so the stored count and mem_free_header_count both read one
    // less than the total.
    EXPECT_EQ(u32_at(free_count), headers - 1);
    EXPECT_EQ(call_v0(game::mem_free_header_count), headers - 1);

    EXPECT_EQ(call_v0(game::mem_header_pop, {0x4}), header(headers - 2));
    EXPECT_EQ(field(header(headers - 2), flags), 0x804u);

    // After the pop two headers are out; releasing h clears its flags and pushes it back into the
    // slot just freed at index headers - 2.
    call(game::mem_header_release, {h});
    EXPECT_EQ(field(h, flags), 0u);
    EXPECT_EQ(u32_at(free_count), headers - 1);
    EXPECT_EQ(u32_at(u32_at(header_stack) + 4 * (headers - 2)), h);
}

// b is both on the movable list and under the cursor, so its release must remove it from both
// while a stays listed.
TEST_F(HeapPoolTest, ReleaseLeavesTheMovableListAndTheCompactionCursor) {
    const std::uint32_t a = block(16);
    const std::uint32_t b = block(16);
    put_u32(cursor, b);
    call(game::mem_header_release, {b});
    EXPECT_EQ(movable_list(), std::vector<std::uint32_t>{a});
    EXPECT_EQ(u32_at(cursor), 0u);
}

// Each case builds a fresh set of headers and checks which one mem_find_evictable returns, or 0
// when none qualifies.
TEST_F(HeapPoolTest, EvictionPicksAStaleBlockAtOnceOtherwiseTheOldestPastFourFrames) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> ages;  // header i has ages[i]
        std::vector<std::uint32_t> extra;  // flags added to header i (0x2 kept, 0x10000 = not in use)
        std::int32_t chosen;               // index, -1 for none
    };
    const Case cases[] = {
        {"recent blocks are never chosen", {4, 0, 3}, {0, 0, 0}, -1},
        {"the oldest past four frames", {5, 10, 7}, {0, 0, 0}, 1},
        {"first in array order on a tie", {9, 9}, {0, 0}, 0},
        {"an age above 400 stops the scan", {300, 401, 1000}, {0, 0, 0}, 1},
        {"exactly 400 is only old", {400, 401}, {0, 0}, 1},
        {"kept blocks stay", {1000, 6}, {0x2, 0}, 1},
        {"free headers are skipped", {1000, 6}, {0x10000, 0}, 1},
    };
    for (const Case& c : cases) {
        // All flags are cleared first so headers used by an earlier case cannot be chosen in this
        // one.
        for (std::uint32_t i = 0; i < headers; ++i) put_u32(header(i) + flags, 0);
        for (std::uint32_t i = 0; i < c.ages.size(); ++i) {
            // A 0x10000 entry is left with flags 0, that is free, and never gets a stamp.
            if (c.extra[i] == 0x10000) continue;
            use_header(i, c.ages[i], c.extra[i]);
        }
        put_u32(frame_clock, now);
        // A chosen of -1 expects a null result; with {300, 401, 1000} the scan stops at 401 and
        // returns header 1 although header 2 is older.
        const std::uint32_t expected = c.chosen < 0 ? 0 : header(static_cast<std::uint32_t>(c.chosen));
        EXPECT_EQ(call_v0(game::mem_find_evictable), expected) << c.name;
    }
}

// A kept block (flag 0x2) and a plain cached block are allocated, and one eviction step must take
// only the cached one.
TEST_F(HeapPoolTest, EvictionFreesTheMemoryAndTheHeader) {
    const std::uint32_t before = free_bytes();
    const std::uint32_t kept = block(64, 0x2);
    const std::uint32_t cached = block(200);
    // Advancing the clock to 10 makes the cached block old enough to be picked.
    put_u32(frame_clock, 10);
    const std::uint32_t count = u32_at(free_count);
    // The cached block is the last one: its memory merges into the kept block's gap.
    EXPECT_EQ(call_v0(game::mem_evict_step), before - 96 - 32);
    // The evicted header is released, so its flags are 0 and the free count grows by one.
    EXPECT_EQ(field(cached, flags), 0u);
    EXPECT_EQ(u32_at(free_count), count + 1);
    EXPECT_EQ(movable_list(), std::vector<std::uint32_t>{kept});
    // With the kept block as the only one in use, a further eviction finds nothing and returns 0.
    EXPECT_EQ(call_v0(game::mem_evict_one), 0u);  // only the kept block is left
}

// Every header but one holds a kept block and the last holds a cached one, which leaves the free
// stack empty.
TEST_F(HeapPoolTest, AnEmptyPoolEvictsOnceForAHeaderAndGivesUpWhenEverythingIsKept) {
    for (std::uint32_t i = 0; i < headers - 1; ++i) block(16, 0x2);
    const std::uint32_t cached = block(16);
    put_u32(frame_clock, 100);
    EXPECT_EQ(u32_at(free_count), 0u);
    // With the stack empty, mem_header_new evicts the cached block and hands back its own header.
    EXPECT_EQ(call_v0(game::mem_header_new, {0}), cached);  // evicted, then reused

    // Now the last block is kept too and the stack is forced empty, so no eviction can supply a
    // header.
    put_u32(cached + flags, 0x802);
    put_u32(free_count, 0);
    const std::uint32_t free_before = free_bytes();
    // The failed request returns 0, frees no memory and leaves every header marked in use.
    EXPECT_EQ(call_v0(game::mem_header_new, {0}), 0u);
    EXPECT_EQ(free_bytes(), free_before);
    for (std::uint32_t i = 0; i < headers; ++i) EXPECT_NE(field(header(i), flags) & 0x800, 0u);
}

// Two request records 44 bytes apart sit on the resident list, and the block's request field
// points at the second.
TEST_F(HeapPoolTest, UnlinkingARequestReturnsItToTheFreeRequests) {
    constexpr std::uint32_t requests = 0x80210000;
    const std::uint32_t first = requests;
    const std::uint32_t second = requests + 44;
    call(game::list_push_back, {resident_requests, first});
    call(game::list_push_back, {resident_requests, second});
    put_u32(second + 0x08, 0x00ABCDEF);  // key
    put_u32(second + 0x10, 0x1);          // state

    std::vector<std::uint32_t> removed_keys;
    // The hash removal is faked to record the key it is given instead of touching a real table.
    fake(game::res_hash_remove, [&](std::uint8_t*, MipsContext* ctx) {
        removed_keys.push_back(static_cast<std::uint32_t>(ctx->gpr[vexo::reg::a0]));
    });
    const std::uint32_t h = block(64);
    put_u32(h + request, second);
    // Freeing the block unlinks its request: the key leaves the hash, the record moves to the free
    // list with its state cleared, and both lists' counts at +0x10 read 1.
    call(game::mem_free_block, {h});

    EXPECT_EQ(removed_keys, std::vector<std::uint32_t>{0x00ABCDEF});
    EXPECT_EQ(u32_at(resident_requests), first);
    EXPECT_EQ(u32_at(resident_requests + 0x10), 1u);
    EXPECT_EQ(u32_at(free_requests), second);
    EXPECT_EQ(u32_at(free_requests + 0x10), 1u);
    EXPECT_EQ(u32_at(second + 0x10), 0u);
    EXPECT_EQ(u32_at(lock_count), 0u);

    // A block with no request pointer is unlinked without any hash removal.
    call(game::mem_unlink_request, {block(16)});  // no request: nothing happens
    EXPECT_EQ(removed_keys.size(), 1u);
}

// mem_nop leaves memory alone, and mem_zero returns 0 even when v0 held 99 beforehand.
TEST_F(HeapPoolTest, ConstantRoutines) {
    put_u32(0x80200000, 0x1234);
    call(game::mem_nop);
    EXPECT_EQ(u32_at(0x80200000), 0x1234u);
    ctx.gpr[vexo::reg::v0] = 99;
    EXPECT_EQ(call_v0(game::mem_zero), 0u);
}

}  // namespace
