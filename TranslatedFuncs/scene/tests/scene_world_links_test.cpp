// The loaded scene's small routines: its type table, the link entries it enables, its
// optional extra block and the cell models already taken.

#include <gtest/gtest.h>

#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/native_args.hpp"

namespace {

// Fixed addresses in emulated memory: the world record the routines read, a heap block for the
// tables, and one link entry.
constexpr std::uint32_t links_world = 0x8013DC70;
constexpr std::uint32_t links_block = 0x80400000;
constexpr std::uint32_t links_entry = 0x80410000;

class SceneWorldLinksTest : public testkit::GameTest {
protected:
    // Copies a built image into emulated memory at the given address.
    void put_block(std::uint32_t at, const testkit::LevelBytes& bytes) { put_bytes(at, bytes.data()); }

    // Builds one chunked block from the entries in order and returns its bytes. Nesting calls
    // gives the chunk-within-chunk paths the routines walk.
    static testkit::LevelBytes nested(std::initializer_list<testkit::LevelBytes> entries) {
        testkit::ChunkedBlock block;
        for (const auto& e : entries) block.add(e);
        return block.bytes();
    }
};

// Entries are read up to the count, as far as the table's heap block holds them; any other
// index answers 0.
TEST_F(SceneWorldLinksTest, TypeFieldReadsTheTypeTableWithinWhatItHolds) {
    // World word +0x94 points at the type table: word +4 is the count, and u16 ids start at +8.
    put_u32(links_world + 0x94, links_block);
    put_u32(links_block - 32 + 0x10, 32 + 16);  // the heap block holds the two words and 4 ids
    put_u32(links_block + 4, 5);
    // Id i sits at +8 + 2i. Index 2 is at +12 and index 3 at +14, the last two of the 16 bytes the
    // heap block leaves after the count.
    put_u16(links_block + 8 + 2 * 2, 0xBD7);
    put_u16(links_block + 8 + 2 * 3, 0xFFFF);
    put_u16(links_block + 8 + 2 * 4, 0x1234);  // past the block
    struct Case {
        std::uint32_t index;
        std::uint32_t count;
        std::uint32_t id;
    };
    // Index 4 passes a count of 5 but lies past the block. Index 3 with count 3 fails the count.
    // 0xFFFFFFFF and 0x80000000 would be negative if read signed, and must still answer 0.
    for (const Case c : {Case{2, 5, 0xBD7}, Case{3, 5, 0xFFFF}, Case{4, 5, 0}, Case{3, 3, 0}, Case{0xFFFFFFFF, 5, 0},
                         Case{0x80000000, 5, 0}, Case{0x7FFFFFFF, 0x7FFFFFFF, 0}}) {
        // The count is rewritten for each case, so no case depends on the one before it.
        put_u32(links_block + 4, c.count);
        call(game::scene_type_field, {links_world, c.index});
        EXPECT_EQ(v0(), c.id) << c.index << " " << c.count;  // unsigned
    }
}

TEST_F(SceneWorldLinksTest, LinkEntriesAttachWhenTheSceneEnablesThem) {
    // Scene 1's enable bits: byte 1 = 0x04 (bit 10). Gate bytes: gate 2 open (0), gate 3 closed.
    testkit::LevelBytes enable_bits;
    enable_bits.u8(1, 0x04).resize(4);
    testkit::LevelBytes gates;
    gates.u8(3, 1).resize(4);
    const testkit::LevelBytes empty(4);
    // The scene sits at index 1 of the level's first chunk, matching the scene number 1 the world
    // holds. Its enable bits are chunk 1 of its chunk 2. The gate bytes are chunk 1 of the level's
    // second chunk.
    const testkit::LevelBytes scene = nested({empty, empty, nested({empty, enable_bits})});
    put_block(links_block, nested({nested({empty, scene}), nested({empty, gates})}));
    put_u32(links_world + 0x84, links_block);
    put_u32(links_world + 0x1CE38, 1);

    std::vector<std::uint32_t> attached;
    // Records each entry handed to the attach routine, which must always receive 0 as its second
    // argument.
    fake(game::objlink_attach, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(vexo::arg_u32(ctx, 1), 0u);
        attached.push_back(vexo::arg_u32(ctx, 0));
    });
    const struct {
        std::uint8_t bit;
        std::uint8_t gate;
        std::uint32_t kind;  // bits 8..23 of word +0x14, whose low byte is the enable bit
        bool attach;
    } cases[] = {
        {10, 0, 0x0106, true},   // enabled, direct
        {11, 0, 0x0106, false},  // not enabled
        {10, 0, 0x0107, false},  // the kind never attached directly
        {10, 2, 0x0107, true},   // gated: gate open
        {10, 3, 0x0106, false},  // gated: gate closed
    };
    for (const auto& c : cases) {
        // Cleared for each case, so an expected empty list really means no attach happened in that
        // case.
        attached.clear();
        // For bit 10 and kind 0x0106 this writes 0x0101060A. Bit 10 is bit 2 of enable byte 1,
        // which is why that byte holds 0x04.
        put_u32(links_entry + 0x14, 0x01000000 | c.kind << 8 | c.bit);
        // Byte +0x11 names the gate, and 0 means the entry is not gated. Gate byte 2 is 0, which
        // counts as open; gate byte 3 is 1, which counts as closed.
        put_u8(links_entry + 0x11, c.gate);
        call(game::scene_link_if_enabled, {links_world, links_entry});
        EXPECT_EQ(attached, c.attach ? std::vector<std::uint32_t>{links_entry} : std::vector<std::uint32_t>{})
            << int{c.bit} << " " << int{c.gate};
    }
}

TEST_F(SceneWorldLinksTest, ExtraBlockReleaseClearsItsRecordsFlags) {
    std::vector<std::uint32_t> freed;
    int purges = 0;
    fake(game::mem_free_block, [&](std::uint8_t*, MipsContext* ctx) { freed.push_back(vexo::arg_u32(ctx, 0)); });
    fake(game::mem_purge_all, [&](std::uint8_t*, MipsContext*) { ++purges; });

    call(game::scene_extra_release, {links_world});  // no handle: nothing
    EXPECT_TRUE(freed.empty());

    // The extra block's chunk 0 is a zero-terminated list of record addresses.
    const std::uint32_t records[2] = {0x80420000, 0x80420100};
    put_block(links_block, nested({testkit::LevelBytes::words({records[0], records[1], 0})}));
    // Each record's flags word starts at 0xFF, and the release must leave 0xFC, with only its two
    // low bits cleared.
    for (std::uint32_t r : records) put_u32(r + 8, 0xFF);
    put_u32(links_world + 0x8C, links_block);
    // World +0xF8 holds the handle that gets freed, and +0x8C the block's data. Both must read 0
    // afterwards.
    put_u32(links_world + 0xF8, 0x80430000);
    call(game::scene_extra_release, {links_world});
    for (std::uint32_t r : records) EXPECT_EQ(u32_at(r + 8), 0xFCu);
    EXPECT_EQ(purges, 1);
    EXPECT_EQ(freed, std::vector<std::uint32_t>{0x80430000});
    EXPECT_EQ(u32_at(links_world + 0xF8), 0u);
    EXPECT_EQ(u32_at(links_world + 0x8C), 0u);

    put_block(links_block, nested({testkit::LevelBytes::words({0})}));  // an empty list: no purge
    put_u32(links_world + 0x8C, links_block);
    put_u32(links_world + 0xF8, 0x80430000);
    call(game::scene_extra_release, {links_world});
    EXPECT_EQ(purges, 1);
    // The second release still frees its handle, so the count of freed handles grows to 2 even
    // though no purge ran.
    EXPECT_EQ(freed.size(), 2u);
}

TEST_F(SceneWorldLinksTest, ATakenModelWithoutATypeRecordIsPassedOver) {
    testkit::LevelBytes models;
    // Stride 312 and count 2, with the models starting at +8.
    models.u32(0, 312).u32(4, 2);
    // Model 0 has switch 60 but a zero type record at +0x18. It must be skipped without ending the
    // walk, so that model 1 is still marked.
    models.u16(8 + 0x12E, 60);
    models.u32(8 + 312 + 0x18, 0x80450000).u16(8 + 312 + 0x12E, 60);
    put_block(links_block, nested({models}));
    put_u32(0x80440000, links_block);
    // One cell, whose handle is found at 0x80440000.
    put_u32(links_world + 0x15C4, 1);
    put_u32(links_world + 0x15C8, 0x80440000);
    // The player record is reached through 0x801647A4, and its taken bits are at +0xBD8.
    put_u32(0x801647A4, 0x80600000);
    put_u32(0x80600000 + 0xBD8, 1);
    call(game::scene_models_mark_taken, {links_world});
    // Bit 0 of byte +6 in the type record marks the model as shown.
    EXPECT_EQ(u8_at(0x80450000 + 6), 1u);
}

TEST_F(SceneWorldLinksTest, TakenPickUpsShowTheirCellModels) {
    const std::int16_t switches[] = {59, 60, 65, 66, 74, 75};
    // Switch s is tested against bit s - 60. Switches 60, 65 and 74 find bits 0, 5 and 14 set and
    // show. Switch 66 finds bit 6 clear. Switch 59 lies below the range and 75 above it, even
    // though bit 15 is set.
    const bool shown[] = {false, true, true, false, true, false};
    testkit::LevelBytes models;
    models.u32(0, 312).u32(4, 6);
    for (std::uint32_t m = 0; m < 6; ++m) {
        models.u32(8 + 312 * m + 0x18, 0x80450000 + 0x10 * m);
        models.u16(8 + 312 * m + 0x12E, static_cast<std::uint16_t>(switches[m]));
    }
    put_block(links_block, nested({models}));
    put_u32(0x80440000, links_block);  // the cell's handle
    put_u32(links_world + 0x15C4, 1);
    put_u32(links_world + 0x15C8, 0x80440000);

    call(game::scene_models_mark_taken, {links_world});  // no player: nothing
    for (std::uint32_t m = 0; m < 6; ++m) EXPECT_EQ(u8_at(0x80450000 + 0x10 * m + 6), 0u);

    put_u32(0x801647A4, 0x80600000);
    put_u32(0x80600000 + 0xBD8, (1u << 0) | (1u << 5) | (1u << 14) | (1u << 15));
    // Presetting 0x80 shows that the routine ORs in bit 0 and keeps the other bits.
    for (std::uint32_t m = 0; m < 6; ++m) put_u8(0x80450000 + 0x10 * m + 6, 0x80);
    call(game::scene_models_mark_taken, {links_world});
    for (std::uint32_t m = 0; m < 6; ++m) EXPECT_EQ(u8_at(0x80450000 + 0x10 * m + 6), shown[m] ? 0x81 : 0x80) << switches[m];
}

}  // namespace
