// Small tables: the record-8 slots, the band tables, the 20-byte entry finders, the word
// packing and the type search.

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "band_tables_page.hpp"
#include "game/functions.hpp"
#include "small_table_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

namespace st = game::small_tables;

// Gives the 32-bit register pattern of a signed value, so -1 compares as 0xFFFFFFFF.
constexpr std::uint32_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }
constexpr std::uint32_t entry8(std::uint32_t i) { return st::record8 + st::record8_size * i; }

class SmallTableTest : public testkit::GameTest {
protected:
    // Every slot i holds id 100 + i with value 0x1000 + i: no id 1 to 18 is in place.
    void fill_record8() {
        for (std::uint32_t i = 0; i < st::record8_entries; ++i) {
            put_u32(entry8(i), 100 + i);
            put_u32(entry8(i) + 4, 0x1000 + i);
        }
    }

    // Writes a range's first and last words; a first above the last makes an empty range.
    void put_range(std::uint32_t range, std::int32_t first, std::int32_t last) {
        put_u32(range + st::range_first, word(first));
        put_u32(range + st::range_last, word(last));
    }
    std::uint32_t band(std::uint32_t j) const { return st::band_ranges + st::range_size * j; }
    std::uint32_t keyed(std::uint32_t k) const { return st::keyed_ranges + st::keyed_size * k; }
};

TEST_F(SmallTableTest, Record8MovesTheIdIntoItsSlotAndKeepsTheSwappedEntry) {
    // Id k's home slot is k - 1: id 3 belongs in slot 2.
    fill_record8();
    put_u32(entry8(7), 3);
    put_u32(entry8(7) + 4, 0xCAFE);

    // Id 3 sits in slot 7; the lookup swaps slots 2 and 7 whole and returns the value 0xCAFE.
    call(game::record8_value, {3});
    EXPECT_EQ(v0(), 0xCAFEu);
    EXPECT_EQ(u32_at(entry8(2)), 3u);
    EXPECT_EQ(u32_at(entry8(2) + 4), 0xCAFEu);
    EXPECT_EQ(u32_at(entry8(7)), 102u);  // the slot's former entry, whole
    EXPECT_EQ(u32_at(entry8(7) + 4), 0x1002u);

    put_u32(entry8(7), 3);  // a second holder further on is no longer reached
    // value_ptr finds id 3 already in its home slot and answers the address of that slot's value
    // word.
    call(game::record8_value_ptr, {3});
    EXPECT_EQ(v0(), entry8(2) + 4);
    EXPECT_EQ(u32_at(entry8(7)), 3u);
}

TEST_F(SmallTableTest, Record8OfAnAbsentIdReadsItsSlotAndMovesNothing) {
    fill_record8();
    // Id 5 is absent; the lookup returns the value 0x1004 of its home slot 4 and moves nothing.
    call(game::record8_value, {5});
    EXPECT_EQ(v0(), 0x1004u);
    for (std::uint32_t i = 0; i < st::record8_entries; ++i) EXPECT_EQ(u32_at(entry8(i)), 100 + i);
}

TEST_F(SmallTableTest, Record8RoutinesFollowTheValueIntoTheRecord20Table) {
    constexpr std::uint32_t data = 0x80300004;
    fill_record8();
    put_u32(entry8(0), 1);
    put_u32(entry8(0) + 4, 7);
    std::vector<std::uint32_t> asked;
    // The record20 slot lookup gets the record-8 value 7 on each call and answers data.
    fake(game::id_table20_slot, [&](std::uint8_t*, MipsContext* c) {
        asked.push_back(static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]));
        c->gpr[vexo::reg::v0] = vexo::sign_extend(data);
    });
    put_bytes(data, std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44});
    put_u32(data + 4, 0x55667788);
    put_u32(0x80400000, 0xAAAAAAAA);

    call(game::find_record8, {1});
    EXPECT_EQ(v0(), data);
    // record8_word reads the word at data + 4.
    call(game::record8_word, {1});
    EXPECT_EQ(v0(), 0x55667788u);
    // copy3 copies the first three bytes at data over the destination, keeps its fourth byte, and
    // returns the destination: 0x112233AA.
    call(game::record8_copy3, {0x80400000, 1});
    EXPECT_EQ(v0(), 0x80400000u);
    EXPECT_EQ(u32_at(0x80400000), 0x112233AAu);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{7, 7, 7}));
}

TEST_F(SmallTableTest, ThousandBandsAndCodes) {
    struct Case {
        std::int32_t value;
        std::int32_t band;
        std::int32_t code;
    };
    // Band: 0 to 1999 give 1, then one per thousand up to 5, and 6000 or negatives give 0; code: 0
    // gives 1, exact thousands 2000 to 5000 give their thousand, all else gives 0, 1000 included.
    for (const Case c :
         {Case{0, 1, 1}, Case{1999, 1, 0}, Case{2000, 2, 2}, Case{2999, 2, 0}, Case{3000, 3, 3}, Case{4000, 4, 4},
          Case{5000, 5, 5}, Case{5999, 5, 0}, Case{6000, 0, 0}, Case{-1, 0, 0}, Case{-2000, 0, 0}, Case{1000, 1, 0}}) {
        call(game::util_band_by_thousand, {c.value});
        EXPECT_EQ(v0(), word(c.band)) << c.value;
        call(game::util_code_from_thousand, {c.value});
        EXPECT_EQ(v0(), word(c.code)) << c.value;
    }
}

TEST_F(SmallTableTest, LevelLookupPrefersAKeyedRecordOverItsBand) {
    world_test::map_band_tables(rdram);
    // A keyed record for 3010 wins over its band; 3011 has no key and falls to band 2, 1500 to
    // band 0, and 7000 to none.
    put_u32(keyed(3), 3010);
    call(game::s1_table16_lookup, {3010});
    EXPECT_EQ(v0(), keyed(3) + st::keyed_range);
    call(game::s1_table16_lookup, {3011});
    EXPECT_EQ(v0(), band(2));
    call(game::s1_table16_lookup, {1500});
    EXPECT_EQ(v0(), band(0));
    call(game::s1_table16_lookup, {7000});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(SmallTableTest, MaxSpanCoversKeyedAndBandRecordsAndIsNeverNegative) {
    world_test::map_band_tables(rdram);
    for (std::uint32_t i = 0; i < 5; ++i) {
        put_range(keyed(i) + st::keyed_range, 10, 5);  // empty ranges
        put_range(band(i), 10, 5);
    }
    // Span is last - first + 1, the largest over every keyed and band range; empty ranges count as
    // 0, never negative.
    call(game::s1_table16_max_span);
    EXPECT_EQ(v0(), 0u);
    put_range(band(4), 5000, 5006);
    put_range(keyed(4) + st::keyed_range, 100, 103);
    // Band 4 spans 7 and keyed 4 spans 4, so 7; then -5 to 20 gives 26.
    call(game::s1_table16_max_span);
    EXPECT_EQ(v0(), 7u);
    put_range(keyed(0) + st::keyed_range, -5, 20);
    call(game::s1_table16_max_span);
    EXPECT_EQ(v0(), 26u);
}

TEST_F(SmallTableTest, Table20FindersSearchEntriesOneToNineOnly) {
    const auto entry = [](std::uint32_t k) { return st::table20 + st::table20_size * k; };
    put_u32(entry(0) + 4, 42);
    put_u32(entry(10) + 4, 42);
    // Entries 0 and 10 hold the id but lie outside the search, so it answers 0 for not found.
    call(game::table20_find, {42});
    EXPECT_EQ(v0(), 0u);

    put_u32(entry(9) + 4, 42);
    put_u32(entry(4) + 8, 42);
    // A match in entry 9 answers 9, leaving a1 at entry 10 and a2 at 9.
    call(game::table20_find, {42});
    EXPECT_EQ(v0(), 9u);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.gpr[vexo::reg::a1]), entry(10));
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.gpr[vexo::reg::a2]), 9u);
    // find_w8 matches the word at +8 and answers 4.
    call(game::table20_find_w8, {42});
    EXPECT_EQ(v0(), 4u);

    call(game::table20_entry, {1});
    EXPECT_EQ(v0(), 0x800F31C0u);
    call(game::table20c_entry, {2});
    // table20c_entry steps 20 bytes per index: index 2 is 40 bytes on.
    EXPECT_EQ(v0(), st::table20c + 40);
}

TEST_F(SmallTableTest, PointerTableAndDefault) {
    put_u32(st::pointer_table + 8, 0x80123456);
    // Pointer table entries are 4 bytes, so index 2 reads offset 8.
    call(game::ptr_table_get, {2});
    EXPECT_EQ(v0(), 0x80123456u);
    // A null pointer becomes the default record; any other comes back as given.
    call(game::ptr_or_default, {0});
    EXPECT_EQ(v0(), st::default_record);
    call(game::ptr_or_default, {0x80200000});
    EXPECT_EQ(v0(), 0x80200000u);
    call(game::util_minus_one);
    EXPECT_EQ(v0(), word(-1));
}

TEST_F(SmallTableTest, WordPackAndUnpacks) {
    call(game::word_pack_8_8_16, {0x1F2, 0x34, -2});  // a0 bits above 8 fall off the top
    // The low byte 0xF2 of a0 goes on top, 0x34 next, and the low half of -2, 0xFFFE, at the
    // bottom.
    EXPECT_EQ(v0(), 0xF234FFFEu);
    call(game::word_top_byte, {word(0xF234FFFE)});
    // top_byte sign-extends, so 0xF2 reads as -14; byte2 and low_half stay unsigned.
    EXPECT_EQ(v0(), word(-14));
    call(game::word_byte2, {word(0xF234FFFE)});
    EXPECT_EQ(v0(), 0x34u);
    call(game::word_low_half, {word(0xF234FFFE)});
    EXPECT_EQ(v0(), 0xFFFEu);
}

TEST_F(SmallTableTest, TypeSearchSkipsTypesWithoutInfoAndReturnsTheFirstMatch) {
    constexpr std::uint32_t infos = 0x80300000;
    fake(game::obj_type_info, [&](std::uint8_t*, MipsContext* c) {
        const auto id = static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]);
        // Odd ids have no info and are skipped; even id n gets its info at infos + 0x10 n.
        c->gpr[vexo::reg::v0] = id % 2 == 0 ? vexo::sign_extend(infos + 0x10 * id) : 0;
    });
    // The halfword at +4 is compared sign-extended, so 0xFFF9 matches -7; types 6 and 8 both match
    // and 6 comes first.
    put_u16(infos + 0x10 * 6 + 4, 0xFFF9);
    put_u16(infos + 0x10 * 8 + 4, 0xFFF9);
    put_u16(infos + 0x10 * 28 + 4, 0x0005);
    call(game::type_find_by_half4, {-7});
    EXPECT_EQ(v0(), 6u);
    call(game::type_find_by_half4, {5});  // type 28 is beyond the table
    EXPECT_EQ(v0(), word(-1));
}

TEST_F(SmallTableTest, FixedFloatHalvesRoundTripDropsTheLowMantissa) {
    for (const auto& [half, value] : {std::pair<std::uint32_t, float>{0x3F80, 1.0f}, {0xC000, -2.0f}}) {
        // The argument's low 16 bits become the top half of a float: 0x3F80 is 1.0 and 0xC000 is
        // -2.0.
        call(game::int_to_fixed_float, {half});
        EXPECT_EQ(f0(), value);
    }
    set_f12(std::bit_cast<float>(0x40490FDBu));
    // float_top16 keeps the top 16 bits only, so the round trip zeroes the low 16: 0x40490FDB
    // comes back as 0x40490000.
    call(game::float_top16);
    EXPECT_EQ(v0(), 0x4049u);
    call(game::int_to_fixed_float, {v0()});
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f0()), 0x40490000u);
}

}  // namespace
