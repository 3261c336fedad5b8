// The large-record array's allocation and release against a faked heap, the nibble
// counters, the trailing-space count and the empty routines of the range.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/child_process.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace bigrec_array_test {
namespace {

// Tests the large-record array routines with faked game routines. Allocation asks a faked heap for
// count times 5624 bytes and stores the returned handle, the address read through that handle, and
// the count in the holder. Release walks the holder's record list, frees each record's non-zero
// block, and frees the heap handle last. The fixture's `asked` vector collects each heap request,
// so `fake_heap` must run before the routine is called. Further tests cover the nibble counters,
// the trailing-space count, and seven empty routines.
constexpr std::uint32_t holder = 0x80300000;
constexpr std::uint32_t handle = 0x80301000;
constexpr std::uint32_t array = 0x80400000;
// Two records need 2 * 5624 = 11248 bytes, and the exhausted-heap message must name that figure.
constexpr std::uint32_t record_size = 5624;

class LargeRecordArray : public testkit::GameTest {
protected:
    // Each heap call appends its first three arguments to `asked` and returns `answer` as the
    // handle; an answer of 0 is the exhausted case.
    void fake_heap(std::uint32_t answer) {
        fake(game::mem_alloc_block, [this, answer](std::uint8_t*, MipsContext* c) {
            asked.insert(asked.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            vexo::return_s32(c, static_cast<std::int32_t>(answer));
        });
    }
    std::vector<std::uint32_t> asked;
};

TEST_F(LargeRecordArray, AllocationAsksForTheWholeArrayAndClearsIt) {
    fake_heap(handle);
    // The handle word holds the array's address, and holder+4 is expected to receive it, so the
    // routine reads the array through the handle.
    put_u32(handle, array);
    for (std::uint32_t count : {2u, 1u, 0u}) {
        SCOPED_TRACE(count);
        asked.clear();
        const std::uint32_t bytes = count * record_size;
        // Fills two records plus 8 bytes with a pattern so the edges of the clear show up: the
        // first and last words of the requested size must become 0, while the word just past it
        // keeps the pattern. With count 0 the size is 0 and nothing is cleared.
        for (std::uint32_t at = array; at < array + 2 * record_size + 8; at += 4) put_u32(at, 0xAAAAAAAA);
        call(game::bigrec_array_alloc, {holder, count});
        // The size argument is count * 5624, for example 2 -> 11248; the other two arguments are
        // fixed values the test expects as they stand.
        EXPECT_EQ(asked, (std::vector<std::uint32_t>{bytes, 35, 0x800FE0A4}));
        EXPECT_EQ(u32_at(holder + 0x1C), count);
        EXPECT_EQ(u32_at(holder + 0x00), handle);
        EXPECT_EQ(u32_at(holder + 0x04), array);
        if (bytes != 0) {
            EXPECT_EQ(u32_at(array + bytes - 4), 0u);
        }
        EXPECT_EQ(u32_at(array), count == 0 ? 0xAAAAAAAAu : 0u);
        EXPECT_EQ(u32_at(array + bytes), 0xAAAAAAAAu);
    }
}

TEST_F(LargeRecordArray, ExhaustedHeapEndsWithAMessageNamingTheSize) {
    fake_heap(0);
    // Runs in a child process because an empty heap ends the process with status 1; stderr must
    // name both the record count and the byte size.
    const testkit::ChildResult result = testkit::run_in_child([&] { call(game::bigrec_array_alloc, {holder, 2}); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("the game heap is exhausted"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("2 records, 11248 bytes"), std::string::npos) << result.err;
}

TEST_F(LargeRecordArray, ReleaseFreesTheRecordsBlocksAndTheArray) {
    std::vector<std::string> log;
    fake(game::input_rumble_req_a,
         [&](std::uint8_t*, MipsContext* c) { log.push_back("rumble " + std::to_string(vexo::arg_u32(c, 0))); });
    fake(game::mem_purge_all, [&](std::uint8_t*, MipsContext*) { log.push_back("purge"); });
    fake(game::mem_free,
         [&](std::uint8_t*, MipsContext* c) { log.push_back("free " + std::to_string(vexo::arg_u32(c, 0))); });
    fake(game::mem_free_block,
         [&](std::uint8_t*, MipsContext* c) { log.push_back("free block " + std::to_string(vexo::arg_u32(c, 0))); });
    // Builds a two-record list. holder+0x34 is the head, +0x15F0 is each record's next link and 0
    // ends the list; +0x1470 is a per-record block, freed only when non-zero, so only the second
    // record's block is freed.
    const std::uint32_t first = array, second = array + record_size;
    put_u32(holder + 0x34, first);
    put_u32(first + 0x15F0, second);
    put_u32(second + 0x15F0, 0);
    put_u32(first + 0x1470, 0);
    put_u32(second + 0x1470, 0x80500000);
    put_u32(holder + 0x00, handle);
    put_u32(holder + 0x04, array);
    put_u32(holder + 0x1C, 2);
    call(game::bigrec_array_free, {holder});
    // Expected order: a rumble request with 0, the purge, each block free, and finally the heap
    // handle.
    EXPECT_EQ(log, (std::vector<std::string>{"rumble 0", "purge", "free " + std::to_string(0x80500000),
                                             "free block " + std::to_string(handle)}));
    EXPECT_EQ(u32_at(second + 0x1470), 0u);
    for (std::uint32_t word : {0x00u, 0x04u, 0x1Cu}) EXPECT_EQ(u32_at(holder + word), 0u) << word;

    // With no array the heap is still purged and the list still walked.
    log.clear();
    // After the first release the handle word is 0, so no heap block is freed and the count of 7
    // is left as it was.
    put_u32(first + 0x1470, 0x80510000);
    put_u32(holder + 0x1C, 7);
    call(game::bigrec_array_free, {holder});
    EXPECT_EQ(log, (std::vector<std::string>{"rumble 0", "purge", "free " + std::to_string(0x80510000)}));
    EXPECT_EQ(u32_at(holder + 0x1C), 7u);

    log.clear();
    put_u32(holder + 0x34, 0);
    call(game::bigrec_array_free, {holder});
    EXPECT_EQ(log, (std::vector<std::string>{"rumble 0", "purge"}));
}

// The byte at record+0x700+index holds two 4-bit counters. Selector 0 picks the low nibble, and
// any non-zero selector (1, 7) picks the high one. On the low nibble, increment and decrement
// carry or borrow into the high nibble; on the high nibble the value wraps within the byte. The
// result is the chosen nibble's new value. The byte after the counter must stay 0x77.
TEST_F(LargeRecordArray, NibbleCountersCarryAndBorrow) {
    const std::uint32_t record = 0x80600000;
    struct Case {
        MipsFunction routine;
        const char* name;
        std::uint8_t before;
        std::uint32_t selector;
        std::uint8_t after;
        std::uint32_t result;
    };
    // Worked examples: 0x0F inc low wraps the low nibble to 0 and carries into the high one,
    // giving 0x10 and a result of 0. 0x00 dec low borrows, giving 0xFF and a result of 0xF. 0xF0
    // inc high gives 0x00.
    const Case cases[] = {
        {game::bigrec_nibble_inc, "inc", 0x0F, 0, 0x10, 0x0}, {game::bigrec_nibble_inc, "inc", 0xF0, 1, 0x00, 0x0},
        {game::bigrec_nibble_inc, "inc", 0x35, 0, 0x36, 0x6}, {game::bigrec_nibble_inc, "inc", 0x35, 7, 0x45, 0x4},
        {game::bigrec_nibble_inc, "inc", 0xFF, 0, 0x00, 0x0}, {game::bigrec_nibble_dec, "dec", 0x10, 0, 0x0F, 0xF},
        {game::bigrec_nibble_dec, "dec", 0x00, 1, 0xF0, 0xF}, {game::bigrec_nibble_dec, "dec", 0x00, 0, 0xFF, 0xF},
        {game::bigrec_nibble_dec, "dec", 0x35, 1, 0x25, 0x2}, {game::bigrec_nibble_get, "get", 0xA5, 0, 0xA5, 0x5},
        {game::bigrec_nibble_get, "get", 0xA5, 1, 0xA5, 0xA},
    };
    for (const Case& k : cases) {
        for (std::uint32_t index : {0u, 3u, 199u}) {
            const std::uint32_t at = record + 0x700 + index;
            put_u8(at, k.before);
            put_u8(at + 1, 0x77);
            call(k.routine, {record, index, k.selector});
            EXPECT_EQ(u8_at(at), k.after) << k.name << " " << int(k.before) << " " << k.selector;
            EXPECT_EQ(v0(), k.result) << k.name << " " << int(k.before) << " " << k.selector;
            EXPECT_EQ(u8_at(at + 1), 0x77u);
        }
    }
}

TEST_F(LargeRecordArray, TrailingSpacesOfAText) {
    const std::uint32_t text = 0x80700000;
    struct Case {
        const char* bytes;
        std::uint32_t length;
        std::uint32_t spaces;
    };
    // Only the first `length` bytes count: "abc " with length 3 has no trailing space, and "  x "
    // with length 4 has one.
    const Case cases[] = {{"ab  ", 4, 2}, {"    ", 4, 4}, {"abc ", 3, 0}, {"a b", 3, 0},
                          {" ", 1, 1},    {"x", 1, 0},    {"  x ", 4, 1}};
    for (const Case& k : cases) {
        // Puts a space just before the text, so "    " giving exactly 4 shows the count stops at
        // the text's start.
        put_u8(text - 1, ' ');
        for (std::uint32_t i = 0; k.bytes[i] != 0; ++i) put_u8(text + i, static_cast<std::uint8_t>(k.bytes[i]));
        call(game::text_trailing_spaces, {text, k.length});
        EXPECT_EQ(v0(), k.spaces) << '"' << k.bytes << "\" " << k.length;
    }
}

TEST_F(LargeRecordArray, EmptyRoutinesDoNothingAndAreRegistered) {
    const std::pair<std::uint32_t, MipsFunction> entries[] = {
        {0x002D8970, game::func_002D8970}, {0x002D8E64, game::func_002D8E64}, {0x002DA02C, game::func_002DA02C},
        {0x002DA0E8, game::func_002DA0E8}, {0x002DA0F0, game::func_002DA0F0}, {0x002DC44C, game::func_002DC44C},
        {0x002DCE0C, game::func_002DCE0C}};
    for (const auto& [address, function] : entries) {
        EXPECT_EQ(vexo::lookup_function(address), function) << std::hex << address;
        put_u32(holder, 0x12345678);
        ctx.gpr[2] = 0x55;
        call_at(address, {static_cast<std::int64_t>(holder), 1, 2, 3});
        EXPECT_EQ(u32_at(holder), 0x12345678u);
        EXPECT_EQ(ctx.gpr[2], 0x55u) << std::hex << address;
        // a0 must keep the holder address, sign-extended to 64 bits because bit 31 of 0x80300000
        // is set.
        EXPECT_EQ(ctx.gpr[4], static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(holder))));
    }
}

}  // namespace
}  // namespace bigrec_array_test
