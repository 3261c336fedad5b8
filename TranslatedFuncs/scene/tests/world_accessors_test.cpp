// Small accessors of the world record and the variant search of the world index.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t accessor_world = 0x8013DC70;
constexpr std::uint32_t object_array = 0x80600000;
constexpr std::uint32_t out_words = 0x80610000;
constexpr std::uint32_t link_keys = 0x80620000;
constexpr std::uint32_t link_entries = 0x80621000;

class WorldAccessorTest : public testkit::GameTest {};

// The block at world+0xA0 starts with its element stride, and elements begin 8 bytes in. So index
// 3 with stride 36 lands at block + 8 + 108 = block + 116.
TEST_F(WorldAccessorTest, ElementsOfTheStrideBlock) {
    constexpr std::uint32_t block = 0x80630000;
    put_u32(accessor_world + 0xA0, block);
    put_u32(block, 36);
    call(game::scene_block_a0_elem, {accessor_world, 3});
    EXPECT_EQ(v0(), block + 8 + 3 * 36);
}

// Objects are 872 bytes apart from the array pointer at +0x138, and +0x140 holds their count. An
// address before the array, or at index 4 (equal to the count), gives -1. An address 100 bytes
// into element 1 still gives 1. Element 2 gives -1 because its word at +0x114 holds 0x80000.
TEST_F(WorldAccessorTest, ObjectIndexInsideTheArrayOnly) {
    put_u32(accessor_world + 0x138, object_array);
    put_u32(accessor_world + 0x140, 4);
    put_u32(object_array + 2 * 872 + 0x114, 0x80000);
    struct Case {
        std::uint32_t object;
        std::int32_t index;
    };
    const Case cases[] = {
        {object_array, 0},       {object_array + 872, 1},      {object_array + 2 * 872, -1},  // flagged
        {object_array + 3 * 872, 3}, {object_array + 4 * 872, -1}, {object_array - 872, -1},
        {object_array + 872 + 100, 1},
    };
    for (const Case& c : cases) {
        call(game::world_obj_index, {accessor_world, c.object});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.index) << std::hex << c.object;
    }
}

TEST_F(WorldAccessorTest, LinkLookupGivesTheRunOfAKey) {
    const std::uint32_t keys[] = {3, 5, 5, 5, 9};
    for (std::uint32_t i = 0; i < 5; ++i) put_u32(link_keys + 4 * i, keys[i]);
    // Table 1 takes its count, key array and entry array from the words 4 bytes after table 0's.
    // That is why byte offset 4 here pairs with table argument 1 in the calls below.
    for (std::uint32_t table : {0u, 4u}) {  // A and B side by side
        put_u32(accessor_world + 0x11C0 + table, 5);
        put_u32(accessor_world + 0x11C8 + table, link_keys);
        put_u32(accessor_world + 0x11D0 + table, link_entries + 0x100 * table);
    }
    struct Case {
        std::uint32_t table, key, first, count;
    };
    // Entries are 24 bytes apart, and key 5 first appears at index 1 of the sorted keys. So its
    // run starts 24 bytes in and spans 3 entries. The absent key 4 writes 0 to both outputs.
    const Case cases[] = {
        {0, 5, link_entries + 24, 3}, {1, 5, link_entries + 0x400 + 24, 3}, {0, 9, link_entries + 4 * 24, 1},
        {0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs are filled with a marker first, so a miss is seen to write zeros rather
        // than leave them as they were.
        put_u32(out_words, 0xDEAD);
        put_u32(out_words + 4, 0xDEAD);
        call(game::world_link_lookup, {accessor_world, c.table, c.key, out_words, out_words + 4});
        EXPECT_EQ(u32_at(out_words), c.first) << c.table << " " << c.key;
        EXPECT_EQ(u32_at(out_words + 4), c.count) << c.table << " " << c.key;
    }
}

// The frame size comes from the words at 0x801149E0 and 0x801149E4. The loop setter must get 0
// before the view setter gets width, height and two zeros.
TEST_F(WorldAccessorTest, ResettingTheCurrentRecordShowsTheWholeFrame) {
    put_u32(0x801149E0, 320);
    put_u32(0x801149E4, 240);
    std::vector<std::vector<std::uint32_t>> calls;
    fake(game::current_rec_loop_set, [&](std::uint8_t*, MipsContext* c) { calls.push_back({vexo::arg_u32(c, 0)}); });
    fake(game::current_rec_view_set, [&](std::uint8_t*, MipsContext* c) {
        calls.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
    });
    call(game::scene_reset_current);
    EXPECT_EQ(calls, (std::vector<std::vector<std::uint32_t>>{{0}, {320, 240, 0, 0}}));
}

class WorldIndexVariantTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t entries_out = 0x80640000;
    static constexpr std::uint32_t ids_out = 0x80641000;
    static constexpr std::uint32_t selection = 0x80642000;

    void SetUp() override {
        GameTest::SetUp();
        // The fake records each search's id, output pointer and capacity (the first stack
        // argument). It answers with the count mapped for that id; ids missing from the map answer
        // 0 because operator[] inserts them.
        fake(game::world_index_entries, [this](std::uint8_t* ram, MipsContext* c) {
            const auto id = static_cast<std::int32_t>(vexo::arg_u32(c, 2));
            searches.push_back({id, vexo::arg_u32(c, 3), vexo::stack_arg_u32(ram, c, 0)});
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x44u);
            vexo::return_s32(c, entries[id]);
        });
    }

    std::int32_t search(std::int32_t id, std::uint32_t sel, std::uint32_t capacity, std::uint32_t ids = ids_out) {
        searches.clear();
        call(game::world_index_search_variants, {accessor_world, 0x44, sel, id, entries_out, ids, capacity});
        return static_cast<std::int32_t>(v0());
    }

    struct Searched {
        std::int32_t id;
        std::uint32_t out, capacity;
        bool operator==(const Searched&) const = default;
    };
    std::vector<Searched> searches;
    std::map<std::int32_t, std::int32_t> entries;
};

// With the mode word at 2, id 47 is tried as 42, 44 and 46, and neither base 40 nor 47 itself is
// searched once these find entries. Output entries are 20 bytes: each search writes after the
// previous results and gets the remaining capacity, so 10, then 10 - 1 = 9, then 9 - 2 = 7. The
// variant id of each found entry goes into the id array.
TEST_F(WorldIndexVariantTest, ModeTwoTriesTheVariantsInOrder) {
    put_u32(0x801659C0, 2);
    entries = {{42, 1}, {44, 2}, {46, 1}, {40, 5}, {47, 9}};
    EXPECT_EQ(search(47, 0, 10), 4);
    EXPECT_EQ(searches, (std::vector<Searched>{{42, entries_out, 10}, {44, entries_out + 20, 9}, {46, entries_out + 60, 7}}));
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(u32_at(ids_out + 4 * k), k == 0 ? 42u : k < 3 ? 44u : 46u) << k;

    EXPECT_EQ(search(47, 0, 3), 3);  // full after the second variant
    EXPECT_EQ(searches.size(), 2u);

    // The selection reaches a record through the pointer at selection+0x6D8, and that record's
    // byte at +0x22 decides which variants are tried.
    put_u32(selection + 0x6D8, selection + 0x100);
    put_u8(selection + 0x100 + 0x22, 0);  // second variant only
    EXPECT_EQ(search(47, selection, 10), 3);
    EXPECT_EQ(searches, (std::vector<Searched>{{44, entries_out, 10}, {46, entries_out + 40, 8}}));
    put_u8(selection + 0x100 + 0x22, 1);  // first variant only
    search(47, selection, 10);
    EXPECT_EQ(searches.front().id, 42);
    EXPECT_EQ(searches.size(), 2u);
}

// When every variant finds nothing, the base id is searched. For 47 the base is 40. For -7 the
// base is 0: its variants 2, 4, 6 and then 0 all miss before -7 itself is searched, each at the
// start of the output with full capacity.
TEST_F(WorldIndexVariantTest, WithoutVariantsTheBaseAndThenTheIdItself) {
    put_u32(0x801659C0, 2);
    entries = {{40, 5}};
    EXPECT_EQ(search(47, 0, 10), 5);
    EXPECT_EQ(searches.back(), (Searched{40, entries_out, 10}));
    entries = {{-7, 2}};
    EXPECT_EQ(search(-7, 0, 10, 0), 2);  // base 0 for -7: none found, then -7 itself
    EXPECT_EQ(searches, (std::vector<Searched>{{2, entries_out, 10}, {4, entries_out, 10}, {6, entries_out, 10},
                                               {0, entries_out, 10}, {-7, entries_out, 10}}));
    // With the mode word at 0, no variants are tried and only the id itself is searched.
    put_u32(0x801659C0, 0);
    entries = {{42, 1}, {47, 3}};
    EXPECT_EQ(search(47, 0, 10), 3);
    EXPECT_EQ(searches, (std::vector<Searched>{{47, entries_out, 10}}));
}

}  // namespace
