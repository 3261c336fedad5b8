// Start-up: the graphics buffers of a 4 MiB and an 8 MiB console, the display-list layout,
// the blocks a second set-up gives back, a claim or allocation the heap refuses, and the
// front end's first start.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace frontend_startup_test {

// gfx_buffers_setup reads memory_size to choose between the 4 MiB and the 8 MiB layout. record is
// the eight-word block record that the set-up fills and the release empties.
constexpr std::uint32_t memory_size = 0x80000318;
constexpr std::uint32_t record = 0x801775E0;
constexpr std::uint32_t fb_count = 0x801149D0;
constexpr std::uint32_t dl_len_a = 0x801149D4;
constexpr std::uint32_t dl_len_b = 0x801149D8;
constexpr std::uint32_t frame_buffers = 0x80177660;
constexpr std::uint32_t z_buffer = 0x80177650;
// The fakes hand out headers 16 bytes apart from here, each holding its block's data address in
// its first word; the first heap block's data starts at heap_data + 0x40000.
constexpr std::uint32_t headers = 0x80700000;
constexpr std::uint32_t heap_data = 0x80710000;

// Holds the arguments of one mem_alloc_at call: fixed address, size and owner word.
struct Claim {
    std::uint32_t at, bytes, owner;
};
// Holds the arguments of one mem_alloc_block call: size, attributes and owner word.
struct Alloc {
    std::uint32_t bytes, attributes, owner;
};

// By default there are two frame buffers and display lists of 100 and 50 commands. The three
// memory routines are faked to log their arguments and hand out headers, and refused_claim or
// refused_alloc turns one numbered call into a 0 result.
class FrontendStartupTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(fb_count, 2);
        put_u32(dl_len_a, 100);
        put_u32(dl_len_b, 50);
        fake(game::mem_alloc_at, [this](std::uint8_t* ram, MipsContext* c) {
            const Claim claim{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
            claims.push_back(claim);
            // claims.size() is this claim's 1-based number, so refused_claim = 2 fails only the
            // second claim.
            vexo::return_s32(c, static_cast<std::int32_t>(new_header(ram, claim.at, claims.size() == refused_claim)));
        });
        fake(game::mem_alloc_block, [this](std::uint8_t* ram, MipsContext* c) {
            allocs.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            // Allocation n gets its data at heap_data + 0x40000 × n; for example, the second is at
            // heap_data + 0x80000.
            const std::uint32_t data = heap_data + 0x40000 * static_cast<std::uint32_t>(allocs.size());
            vexo::return_s32(c, static_cast<std::int32_t>(new_header(ram, data, allocs.size() == refused_alloc)));
        });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    }

    // A refused request returns 0 without using up a header number, so later headers keep their
    // spacing.
    std::uint32_t new_header(std::uint8_t* ram, std::uint32_t data, bool refuse) {
        if (refuse) return 0;
        const std::uint32_t h = headers + 16 * next_header++;
        vexo::store_u32(ram, h, data);
        return h;
    }

    std::vector<Claim> claims;
    std::vector<Alloc> allocs;
    std::vector<std::uint32_t> freed;
    std::uint32_t next_header = 0;
    std::size_t refused_claim = 0;  // 1-based; 0 refuses none
    std::size_t refused_alloc = 0;
};

// The one claim ends exactly at the 4 MiB mark, 0x803A39C0 + 3 × 0x1ECC0 = 0x80400000, with the
// two frame buffers and then the z-buffer laid back to back.
TEST_F(FrontendStartupTest, FourMibConsoleTakesOneRangeBelowTheEndOfMemory) {
    put_u32(memory_size, 0x400000);
    // A byte inside the second frame buffer, which the set-up is expected to clear.
    put_u8(0x803C2680 + 100, 0xAB);
    call(game::gfx_buffers_setup, {record});
    EXPECT_EQ(v0(), 1u);
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].at, 0x803A39C0u);
    EXPECT_EQ(claims[0].bytes, 3u * 0x1ECC0);
    EXPECT_EQ(claims[0].owner, 0x8011490Cu);
    // The claim's header is kept at record + 0x0C, record + 0x18 stays 0, and record word 0 is set
    // to 1.
    EXPECT_EQ(u32_at(record + 0x0C), headers);
    EXPECT_EQ(u32_at(frame_buffers), 0x803A39C0u);
    EXPECT_EQ(u32_at(frame_buffers + 4), 0x803C2680u);
    EXPECT_EQ(u32_at(z_buffer), 0x803E1340u);
    EXPECT_EQ(u8_at(0x803C2680 + 100), 0);
    EXPECT_EQ(u32_at(record + 0x18), 0u);
    EXPECT_EQ(u32_at(record), 1u);
}

TEST_F(FrontendStartupTest, EightMibConsoleTakesTheZBufferAndFrameBuffersApart) {
    put_u32(memory_size, 0x800000);  // reported as 0x700000
    // Planted 8 bytes into the second frame buffer, at 0x80500280 + 0x54600, and expected cleared.
    put_u8(0x80500280 + 0x54600 + 8, 0xAB);
    call(game::gfx_buffers_setup, {record});
    ASSERT_EQ(claims.size(), 2u);
    // The z-buffer claim comes first and its header goes to record + 0x18. The frame-buffer claim
    // is 0x280 bytes longer than two buffers, and its first buffer starts 0x280 in.
    EXPECT_EQ(claims[0].at, 0x80600000u);
    EXPECT_EQ(claims[0].bytes, 0x54600u);
    EXPECT_EQ(claims[0].owner, 0x801148F0u);
    EXPECT_EQ(claims[1].at, 0x80500000u);
    EXPECT_EQ(claims[1].bytes, 2u * 0x54600 + 0x280);
    EXPECT_EQ(claims[1].owner, 0x801148FCu);
    EXPECT_EQ(u32_at(record + 0x18), headers);
    EXPECT_EQ(u32_at(record + 0x0C), headers + 16);
    EXPECT_EQ(u32_at(frame_buffers), 0x80500280u);
    EXPECT_EQ(u32_at(frame_buffers + 4), 0x80554880u);
    EXPECT_EQ(u32_at(z_buffer), 0x80600000u);
    EXPECT_EQ(u8_at(0x80500280 + 0x54600 + 8), 0);
}

TEST_F(FrontendStartupTest, HeapBlocksAndTheDisplayListLayout) {
    put_u32(memory_size, 0x800000);
    call(game::gfx_buffers_setup, {record});
    ASSERT_EQ(allocs.size(), 3u);
    // 150 × 16 = (100 + 50) commands × 8 bytes × 2 copies; the checks below find A (800 bytes) and
    // B (400 bytes) packed twice from the first block's data.
    EXPECT_EQ(allocs[0].bytes, 150u * 16);
    EXPECT_EQ(allocs[0].owner, 0x8011492Cu);
    EXPECT_EQ(allocs[1].bytes, 0xA000u);
    EXPECT_EQ(allocs[1].owner, 0x8011493Cu);
    EXPECT_EQ(allocs[2].bytes, 0x22000u);
    EXPECT_EQ(allocs[2].owner, 0x80114944u);
    for (const Alloc& a : allocs) EXPECT_EQ(a.attributes, 35u);
    const std::uint32_t d = heap_data + 0x40000;
    EXPECT_EQ(u32_at(0x80177620), d);         // A, copy 0
    EXPECT_EQ(u32_at(0x80177610), d + 800);   // B, copy 0
    EXPECT_EQ(u32_at(0x80177640), d + 1200);  // A, copy 1
    EXPECT_EQ(u32_at(0x80177630), d + 2000);  // B, copy 1
    // The second and third blocks each have their data address and their size stored in separate
    // words.
    EXPECT_EQ(u32_at(0x80177680), heap_data + 0x80000);
    EXPECT_EQ(u32_at(0x801775D0), 0xA000u);
    EXPECT_EQ(u32_at(0x80177600), heap_data + 0xC0000);
    EXPECT_EQ(u32_at(0x80177670), 0x22000u);
}

// The record holds a non-zero word 0, five handles, and a zero at word 5.
TEST_F(FrontendStartupTest, SetupAndReleaseGiveBackWhatTheRecordHoldsInOrder) {
    const std::uint32_t held[8] = {1, 0x804, 0x808, 0x80C, 0x810, 0, 0x818, 0x81C};
    for (std::uint32_t i = 0; i < 8; ++i) put_u32(record + 4 * i, held[i]);
    // The handles are freed in the order of words 1, 2, 6, 7, 3, 4; the zero at word 5 is skipped
    // and word 0 is not freed.
    const std::vector<std::uint32_t> order = {0x804, 0x808, 0x818, 0x81C, 0x80C, 0x810};
    call(game::gfx_buffers_release, {record});
    EXPECT_EQ(freed, order);
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(u32_at(record + 4 * i), 0u);

    freed.clear();
    for (std::uint32_t i = 0; i < 8; ++i) put_u32(record + 4 * i, held[i]);
    put_u32(memory_size, 0x800000);
    // A set-up over a record that still holds blocks frees them in the same order.
    call(game::gfx_buffers_setup, {record});
    EXPECT_EQ(freed, order);

    for (std::uint32_t i = 0; i < 8; ++i) put_u32(record + 4 * i, held[i]);
    freed.clear();
    // Clearing zeroes the record without freeing anything.
    call(game::gfx_buffers_clear_record, {record});
    EXPECT_TRUE(freed.empty());
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(u32_at(record + 4 * i), 0u);
}

TEST_F(FrontendStartupTest, RefusedBlockStopsStartUpNamingTheBuffer) {
    struct Case {
        std::uint32_t memory;
        std::size_t claim;
        std::size_t alloc;
        const char* message;
        std::uint32_t commands_a = 100;
    };
    const Case cases[] = {
        {0x400000, 1, 0, "cannot give the frame buffers and z-buffer its fixed range \\(0x803A39C0"},
        {0x800000, 1, 0, "cannot give the z-buffer its fixed range \\(0x80600000"},
        {0x800000, 2, 0, "cannot give the frame buffers its fixed range \\(0x80500000"},
        {0x800000, 0, 1, "heap is exhausted; no room for the display-list buffers"},
        {0x800000, 0, 2, "heap is exhausted; no room for the graphics task output buffer"},
        {0x800000, 0, 3, "heap is exhausted; no room for the audio heap"},
        // 2^28 + 50 commands of 8 bytes, twice: more than a 32-bit size holds, never a small block.
        {0x800000, 0, 0, "the display-list buffers would take 4294968096 bytes", 0x10000000},
    };
    // Each case runs in EXPECT_EXIT's child process, so the claims and allocations logged there
    // never reach the parent, and each case counts its calls from 1.
    for (const Case& c : cases) {
        put_u32(memory_size, c.memory);
        refused_claim = c.claim;
        refused_alloc = c.alloc;
        // In the last case, (0x10000000 + 50) × 8 × 2 = 2^32 + 800 = 4294968096 bytes, which no
        // 32-bit size holds.
        put_u32(dl_len_a, c.commands_a);
        EXPECT_EXIT(call(game::gfx_buffers_setup, {record}), testing::ExitedWithCode(1),
                    std::string("gfx_buffers_setup: .*") + c.message)
            << c.message;
    }
}

TEST_F(FrontendStartupTest, FrameBufferCountBeyondItsTableStopsStartUp) {
    put_u32(memory_size, 0x800000);
    put_u32(fb_count, 4);
    call(game::gfx_buffers_setup, {record});
    // The fourth buffer follows three full ones at 0x80500280 + 3 × 0x54600; asking for a fifth
    // exits with code 1.
    EXPECT_EQ(u32_at(frame_buffers + 12), 0x80500280u + 3 * 0x54600);
    put_u32(fb_count, 5);
    EXPECT_EXIT(call(game::gfx_buffers_setup, {record}), testing::ExitedWithCode(1),
                "asks for 5 frame buffers; there is room for 4");
}

TEST_F(FrontendStartupTest, FrontEndStartsOnceWithClearedStateTablesPoolAndGameState) {
    std::vector<std::string> calls;
    fake(game::font_tables_build, [&](std::uint8_t*, MipsContext*) { calls.push_back("font tables"); });
    fake(game::ui_obj_pool_init, [&](std::uint8_t*, MipsContext*) { calls.push_back("object pool"); });
    fake(game::state_new_setup, [&](std::uint8_t*, MipsContext*) { calls.push_back("game state"); });
    // Fills the 1212 bytes from 0x80125980 with 0x11111111 and plants 0x22222222 just past them,
    // so the checks can see which words the start rewrites and that it leaves the next word alone.
    for (std::uint32_t at = 0x80125980; at < 0x80125980 + 1212; at += 4) put_u32(at, 0x11111111);
    put_u32(0x80125980, 0);
    put_u32(0x80125980 + 1212, 0x22222222);
    call(game::ui_frontend_start, {});
    EXPECT_EQ(calls, (std::vector<std::string>{"font tables", "object pool", "game state"}));
    // Word 0 goes from 0 to 1, 0x80125D4C becomes all ones, and the other checked words return to
    // 0.
    EXPECT_EQ(u32_at(0x80125980), 1u);
    EXPECT_EQ(u32_at(0x80125CCC), 0u);
    EXPECT_EQ(u32_at(0x80125D4C), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(0x80125984), 0u);
    EXPECT_EQ(u32_at(0x80125E38), 0u);
    EXPECT_EQ(u32_at(0x80125980 + 1212), 0x22222222u);

    put_u32(0x80125CCC, 3);
    // With word 0 now at 1, a second start calls none of the three routines and leaves 0x80125CCC
    // at 3.
    call(game::ui_frontend_start, {});
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(u32_at(0x80125CCC), 3u);
}

}  // namespace frontend_startup_test
