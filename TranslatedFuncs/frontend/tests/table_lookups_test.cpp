// The section-0 table lookups: records exchanged into the slot of their id, the numbered
// tables' address arithmetic and range test, the world-entry test and the player number
// conversions.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace table_lookups_test {
namespace {

// 18 records of 28 bytes, each beginning with its id word; id n belongs in slot n - 1.
constexpr std::uint32_t records28 = 0x800FF540;
// The same layout as records28, with records of 20 bytes.
constexpr std::uint32_t records20 = 0x80102840;
// The address of entry 1 of the table of 24-byte entries.
constexpr std::uint32_t table24_first = 0x800F12D0;
// Entries of 20 bytes with the key in their first word; table20c_find searches the first 24 of
// them.
constexpr std::uint32_t keyed = 0x800F15F0;

class TableLookupsTest : public testkit::GameTest {
protected:
    // Calls with one argument and returns v0 unsigned, which lets an address be compared directly.
    std::uint32_t ret(MipsFunction f, std::int64_t arg) {
        call(f, {arg});
        return v0();
    }

    // 18 records whose id words are `ids` and whose data words name their original slot.
    void fill(std::uint32_t base, std::uint32_t stride, const std::vector<std::uint32_t>& ids) {
        // Data word w of slot i is 0x1000 * (i + 1) + w, so for example slot 4's word at offset 8
        // is 0x5008, and a record that moved can be told by its data.
        for (std::uint32_t i = 0; i < ids.size(); ++i) {
            put_u32(base + stride * i, ids[i]);
            for (std::uint32_t w = 4; w < stride; w += 4) put_u32(base + stride * i + w, 0x1000 * (i + 1) + w);
        }
    }
    // Reads stride bytes from addr as words, so a whole record or table can be compared before and
    // after a lookup.
    std::vector<std::uint32_t> words(std::uint32_t addr, std::uint32_t stride) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t w = 0; w < stride; w += 4) out.push_back(u32_at(addr + w));
        return out;
    }
};

// Ids default to 100 + i, which puts no id from 1 to 18 in the table except the two that are
// placed.
std::vector<std::uint32_t> ids_with(std::uint32_t slot, std::uint32_t id, std::uint32_t other_slot,
                                    std::uint32_t other_id) {
    std::vector<std::uint32_t> ids(18);
    for (std::uint32_t i = 0; i < 18; ++i) ids[i] = 100 + i;
    ids[slot] = id;
    ids[other_slot] = other_id;
    return ids;
}

TEST_F(TableLookupsTest, ARecordAlreadyInItsSlotIsReturnedInPlace) {
    fill(records28, 28, ids_with(4, 5, 11, 200));
    const auto before = words(records28, 28 * 18);
    // Id 5 belongs in slot 4, and the address returned points past the id word, at the record's
    // data.
    EXPECT_EQ(ret(game::find_record28, 5), records28 + 4 * 28 + 4);
    EXPECT_EQ(words(records28, 28 * 18), before);
}

TEST_F(TableLookupsTest, TheRecordOfTheIdIsExchangedWholeIntoItsSlot) {
    struct Table {
        std::uint32_t base, stride;
        MipsFunction lookup;
    };
    for (const Table& t : {Table{records28, 28, game::find_record28}, Table{records20, 20, game::id_table20_slot}}) {
        const std::uint32_t base = t.base, stride = t.stride;
        const MipsFunction f = t.lookup;
        // The record with id 5 sits in slot 11 and slot 4 holds 104; the lookup swaps the two
        // whole records and returns slot 4's data address.
        fill(base, stride, ids_with(4, 104, 11, 5));
        const auto slot4 = words(base + 4 * stride, stride);
        const auto slot11 = words(base + 11 * stride, stride);
        EXPECT_EQ(ret(f, 5), base + 4 * stride + 4);
        EXPECT_EQ(words(base + 4 * stride, stride), slot11) << "stride " << stride;
        EXPECT_EQ(words(base + 11 * stride, stride), slot4) << "stride " << stride;
        EXPECT_EQ(u32_at(base + 4 * stride), 5u);
    }
}

TEST_F(TableLookupsTest, OnlyTheFirstSlotHoldingTheIdMovesAndTheLastSlotIsSearched) {
    // Id 18 is in slots 2 and 9 and belongs in slot 17; only slot 2's record is swapped with slot
    // 17's, and slot 9 keeps its record.
    auto ids = ids_with(2, 18, 9, 18);
    fill(records28, 28, ids);
    const auto slot2 = words(records28 + 2 * 28, 28);
    const auto slot9 = words(records28 + 9 * 28, 28);
    const auto slot17 = words(records28 + 17 * 28, 28);
    EXPECT_EQ(ret(game::find_record28, 18), records28 + 17 * 28 + 4);
    EXPECT_EQ(words(records28 + 17 * 28, 28), slot2);
    EXPECT_EQ(words(records28 + 2 * 28, 28), slot17);
    EXPECT_EQ(words(records28 + 9 * 28, 28), slot9);

    // Id 3 sits only in the last slot, 17, so finding it and moving it into slot 2 shows that slot
    // 17 is searched.
    fill(records20, 20, ids_with(0, 100, 17, 3));
    EXPECT_EQ(ret(game::id_table20_slot, 3), records20 + 2 * 20 + 4);
    EXPECT_EQ(u32_at(records20 + 2 * 20), 3u) << "the record from the table's last slot";
}

TEST_F(TableLookupsTest, AnIdNoSlotHoldsLeavesTheTableAlone) {
    fill(records28, 28, ids_with(0, 100, 1, 101));
    const auto before = words(records28, 28 * 18);
    // With no slot holding id 7, the address of slot 6 is still returned, and every record stays
    // where it was.
    EXPECT_EQ(ret(game::find_record28, 7), records28 + 6 * 28 + 4);
    EXPECT_EQ(words(records28, 28 * 18), before);
}

TEST_F(TableLookupsTest, NumberedTablesCountFromOneAndTheAwardTableChecksItsRange) {
    EXPECT_EQ(ret(game::table24_entry, 1), table24_first);
    // Entry n is at table24_first + 24 * (n - 1), so entry 25 lies 576 bytes past entry 1.
    EXPECT_EQ(ret(game::table24_entry, 25), table24_first + 24 * 24);
    EXPECT_EQ(ret(game::table4_entry, 0), 0x800F1528u);
    EXPECT_EQ(ret(game::table4_entry, 3), 0x800F1534u);
    EXPECT_EQ(ret(game::table20b_entry, 1), 0x800FF738u);
    EXPECT_EQ(ret(game::table8_entry, 1), 0x800FF450u);
    // Entries 1 to 29 are 8 bytes apart (entry 29 is 224 bytes past entry 1); 0, 30 and -1 fall
    // outside this range and give 0.
    EXPECT_EQ(ret(game::table8_entry, 29), 0x800FF530u);
    for (std::int64_t n : {0, 30, -1}) EXPECT_EQ(ret(game::table8_entry, n), 0u) << n;
}

TEST_F(TableLookupsTest, TheKeyedSearchFindsTheFirstOfTheTwentyFourEntries) {
    // Keys are 50 + i for entries 0 to 24, and 77 is then placed at entries 9 and 15, so the
    // search has to return the earlier one.
    for (std::uint32_t i = 0; i < 25; ++i) put_u32(keyed + 20 * i, 50 + i);
    put_u32(keyed + 20 * 9, 77);
    put_u32(keyed + 20 * 15, 77);
    EXPECT_EQ(ret(game::table20c_find, 77), keyed + 20 * 9);
    EXPECT_EQ(ret(game::table20c_find, 50 + 23), keyed + 20 * 23);
    // Key 74 is written only in entry 24, past the 24 entries searched, so the search finds
    // nothing and returns 0.
    EXPECT_EQ(ret(game::table20c_find, 50 + 24), 0u) << "the 25th entry lies beyond the table";
}

TEST_F(TableLookupsTest, WorldEntriesAreAskedForOnlyForAnEntryWithAKey) {
    struct Query {
        std::uint32_t world, selector, key, fifth;
        bool result_word_on_stack;
    };
    std::vector<Query> queries;
    std::int32_t count = 0;
    // Records the world, the selector, the key, the first stack argument, and whether the result
    // pointer lies within the caller's 0x100 bytes below stack_pointer; the call then answers
    // count.
    fake(game::world_index_entries, [&](std::uint8_t* rdram, MipsContext* c) {
        const std::uint32_t out = vexo::arg_u32(c, 3);
        queries.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2),
                           vexo::stack_arg_u32(rdram, c, 0), out < stack_pointer && out >= stack_pointer - 0x100});
        vexo::return_s32(c, count);
    });
    // The key word sits at offset 0x10 of entry n; since 0x800F12B8 + 24 is table24_first, entry
    // 1's key is at table24_first + 0x10.
    const auto key_of = [](std::uint32_t n) { return 0x800F12B8 + 24 * n + 0x10; };
    put_u32(key_of(3), 42);
    put_u32(key_of(4), 0xFFFFFFFF);
    put_u32(key_of(26), 42);
    put_u32(key_of(0), 42);

    // A count of 2 gives 1, while counts of 0 and -1 give 0.
    count = 2;
    EXPECT_EQ(ret(game::table24_has_world_entries, 3), 1u);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].world, 0x8013DC70u);
    EXPECT_EQ(queries[0].selector, 0xFFFFFFFFu);
    EXPECT_EQ(queries[0].key, 42u);
    EXPECT_EQ(queries[0].fifth, 1u);
    EXPECT_TRUE(queries[0].result_word_on_stack);

    for (std::int32_t none : {0, -1}) {
        count = none;
        EXPECT_EQ(ret(game::table24_has_world_entries, 3), 0u) << none;
    }
    queries.clear();
    // Entry 4 has key 0xFFFFFFFF, and entries 26 and 0 lie outside the table even though they hold
    // key 42, so none of these three asks the world.
    for (std::int64_t n : {4, 26, 0}) EXPECT_EQ(ret(game::table24_has_world_entries, n), 0u) << n;
    EXPECT_TRUE(queries.empty());
}

TEST_F(TableLookupsTest, PlayerNumbersAndIndices) {
    struct Case {
        std::int64_t in;
        std::int32_t index;
    };
    // Numbers 1 to 4 become indices 0 to 3, and 5 and 0 give -1; a negative number such as -3 just
    // loses one and gives -4.
    for (const Case& k : {Case{1, 0}, Case{4, 3}, Case{5, -1}, Case{0, -1}, Case{-3, -4}}) {
        EXPECT_EQ(static_cast<std::int32_t>(ret(game::util_index4_from_one, k.in)), k.index) << k.in;
    }
    // An index of 0 or more gains one, so 3 gives 4, and any negative index gives -1.
    for (const Case& k : {Case{-1, -1}, Case{0, 1}, Case{3, 4}, Case{-2, -1}}) {
        EXPECT_EQ(static_cast<std::int32_t>(ret(game::util_one_from_index, k.in)), k.index) << k.in;
    }
}

}  // namespace
}  // namespace table_lookups_test
