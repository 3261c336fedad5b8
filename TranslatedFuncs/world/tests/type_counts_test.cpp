// Type lookups, counts of the kinds under their caps, one-use tests and the current type.

#include <cstdint>
#include <utility>

#include "game/functions.hpp"
#include "large_records.hpp"
#include "type_descriptors.hpp"
#include "type_fixture.hpp"

namespace type_test {
namespace {

namespace td = game::type_desc;
namespace big = game::bigrec;

// Type 3 has kind 7 in its one-player record and kind 9 in its multi-player record.
// obj_type_info_of ignores its first argument (0x1234) and returns the one-player record in mode
// 0. Mode 2 switches the kind byte to 9. A type set up with kind -2 has no record and gives -1.
TEST_F(TypeTest, InfoAndKindByMode) {
    type(3, 7, 40, 2);
    put_u32(descriptor(3) + td::info_multi, info(4));
    put_u8(info(4) + td::info_kind, 9);
    call(game::obj_type_info_of, {0x1234, 3});
    EXPECT_EQ(v0(), info(3));
    call(game::obj_type_kind_byte, {0, 3});
    EXPECT_EQ(s32_v0(), 7);
    set_mode(2);
    call(game::obj_type_kind_byte, {0, 3});
    EXPECT_EQ(s32_v0(), 9);
    type(5, -2);
    call(game::obj_type_kind_byte, {0, 5});
    EXPECT_EQ(s32_v0(), -1);
}

// A type's count is the count of its kind, so -3 comes from kind 4. Kind -1 and a missing record
// both give -1.
TEST_F(TypeTest, CountOfATypesKind) {
    type(1, 4);
    type(2, -1);
    type(3, -2);
    count(4, -3);
    call(game::obj_type_short, {record, 1});
    EXPECT_EQ(s32_v0(), -3);
    call(game::obj_type_short, {record, 2});
    EXPECT_EQ(s32_v0(), -1);
    call(game::obj_type_short, {record, 3});
    EXPECT_EQ(s32_v0(), -1);
}

TEST_F(TypeTest, OneUsePossible) {
    struct Case {
        std::int32_t kind;
        std::uint8_t amount;
        std::int16_t count;
        std::uint32_t result;
    };
    // One use is possible when the kind's count is at least the type's amount: 5 ≥ 5 gives 1 and 4
    // < 5 gives 0. A count of -1 fails even an amount of 0. Kinds -1 and -2 always pass.
    const Case cases[] = {{-2, 5, 0, 1}, {-1, 5, 0, 1}, {2, 5, 5, 1}, {2, 5, 4, 0}, {2, 0, -1, 0}, {2, 200, 199, 0}};
    for (const Case& c : cases) {
        type(6, c.kind, 0, c.amount);
        count(2, c.count);
        call(game::obj_type_count_enough, {record, 6});
        EXPECT_EQ(v0(), c.result) << "kind " << c.kind << " count " << c.count;
    }
}

// Types 2 and 9 share kind 5. With both owned, the cap comes from type 9 (20). With the third
// argument 1, only owned types count, so unowning 9 gives type 2's 30. With 0, ownership is
// ignored and 20 remains. Kinds with no type, 13 and -1 give 0.
TEST_F(TypeTest, CapsInTheOnePlayerGame) {
    type(2, 5, 30);
    type(9, 5, 20);
    type(11, 6, 99);
    own(2);
    own(9);
    call(game::rec_kind_cap, {record, 5, 0});
    EXPECT_EQ(s32_v0(), 20);  // the higher type id wins
    own(9, false);
    call(game::rec_kind_cap, {record, 5, 1});
    EXPECT_EQ(s32_v0(), 30);
    call(game::rec_kind_cap, {record, 5, 0});
    EXPECT_EQ(s32_v0(), 20);
    call(game::rec_kind_cap, {record, 6, 1});
    EXPECT_EQ(s32_v0(), 0);
    call(game::rec_kind_cap, {record, 13, 0});
    EXPECT_EQ(s32_v0(), 0);
    call(game::rec_kind_cap, {record, static_cast<std::uint32_t>(-1), 0});
    EXPECT_EQ(s32_v0(), 0);
}

TEST_F(TypeTest, CapsInMultiPlayerModesAreScaled) {
    set_mode(1);
    // In multi-player modes the cap of kind 4 is read from its 12-byte kind-table entry at +8 (15)
    // and doubled by the mode-scale fake to 30. Kind 13 returns 0 before scaling, which is why
    // only one scale call is counted.
    put_u32(td::kind_table + 12 * 4 + 8, 15);
    call(game::rec_kind_cap, {record, 4, 1});
    EXPECT_EQ(s32_v0(), 30);
    call(game::rec_kind_cap, {record, 13, 1});
    EXPECT_EQ(s32_v0(), 0);
    EXPECT_EQ(mode_scale_calls, 1u);
}

TEST_F(TypeTest, RaiseCountUnderCap) {
    struct Case {
        std::uint32_t kind;
        std::int16_t count;
        std::int32_t amount;
        std::uint32_t result;
        std::int16_t stored;
    };
    type(0, 3, 10);
    type(1, 12, 10);
    // Kinds 3 and 12 both have cap 10. A count already at the cap is refused (0) and left alone. 5
    // + 20 is stored as the cap 10. 5 - 7 stores -2. 9 + 0x10000 keeps the low 16 bits, 9.
    const Case cases[] = {
        {3, 10, 1, 0, 10},                          // at the cap
        {3, 5, 20, 1, 10},                          // clamped to the cap
        {3, 5, -7, 1, -2},                          // a negative amount lowers it
        {3, 4, 3, 1, 7},   {12, 9, 0x10000, 1, 9},  // the sum keeps 16 bits
    };
    for (const Case& c : cases) {
        count(c.kind, c.count);
        call(game::rec_add_kind_count, {record, c.kind, c.amount});
        EXPECT_EQ(v0(), c.result) << c.count << " + " << c.amount;
        EXPECT_EQ(count_of(c.kind), c.stored) << c.count << " + " << c.amount;
    }
    // Kind 13 lies past the counts: nothing is written there.
    put_u16(record + big::counts + 26, 0x1111);
    call(game::rec_add_kind_count, {record, 13, 5});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u16_at(record + big::counts + 26), 0x1111);
}

TEST_F(TypeTest, PickupWantedBelowOwnedCap) {
    // The third 24-byte pickup entry: a nonzero first word marks it in use, the 16-bit word at +6
    // is the id it is found by (77), and the word at +0xC names kind 4.
    const std::uint32_t entry = pickups + 24 * 2;
    put_u32(entry, 1);
    put_u16(entry + 6, 77);
    put_u32(entry + 0xC, 4);
    type(8, 4, 6);
    count(4, 5);
    call(game::bigrec_pickup_wanted, {record, 77});
    // The cap of kind 4 counts only owned types. Once type 8 is owned, a count of 5 is below its
    // cap of 6, and 6 is not. Id 78 finds no entry, and kind 13 gives 0 even with count -5.
    EXPECT_EQ(v0(), 0u);  // type 8 not owned: cap 0
    own(8);
    call(game::bigrec_pickup_wanted, {record, 77});
    EXPECT_EQ(v0(), 1u);
    count(4, 6);
    call(game::bigrec_pickup_wanted, {record, 77});
    EXPECT_EQ(v0(), 0u);
    call(game::bigrec_pickup_wanted, {record, 78});
    EXPECT_EQ(v0(), 0u);
    put_u32(entry + 0xC, 13);
    count(4, -5);
    call(game::bigrec_pickup_wanted, {record, 77});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(TypeTest, CurrentTypeAndItsGroup) {
    put_u32(descriptor(12) + td::group, 3);
    // Setting type 12 stores 12 as the current type and in slot_kind byte 12. Setting -1 stores
    // 0xFFFFFFFF and leaves every slot_kind byte unchanged, including the 0x55 at byte 0.
    call(game::bigrec_set_cur_type, {record, 12});
    EXPECT_EQ(u32_at(record + big::cur_kind), 12u);
    EXPECT_EQ(u8_at(record + big::slot_kind + 12), 12);
    put_u8(record + big::slot_kind, 0x55);
    call(game::bigrec_set_cur_type, {record, static_cast<std::uint32_t>(-1)});
    EXPECT_EQ(u32_at(record + big::cur_kind), 0xFFFFFFFFu);
    EXPECT_EQ(u8_at(record + big::slot_kind + 12), 12);
    EXPECT_EQ(u8_at(record + big::slot_kind), 0x55);
}

TEST_F(TypeTest, CurrentTypeQueries) {
    // SetUp leaves the current type at -1, so the flag test gives 0 and the kind value gives -1.
    call(game::bigrec_cur_type_bit4, {record});
    EXPECT_EQ(v0(), 0u);
    call(game::bigrec_cur_kind_value, {record});
    EXPECT_EQ(s32_v0(), -1);

    put_u32(record + big::cur_kind, 7);
    type(7, 2);
    // Kind 2's entry starts 2 × 12 bytes into the kind table. Its first 16-bit word, 0xFFF0, comes
    // back sign-extended as -16.
    put_u16(td::kind_table + 24, 0xFFF0);
    call(game::bigrec_cur_kind_value, {record});
    EXPECT_EQ(s32_v0(), -16);
    put_u32(descriptor(7) + td::flags, 0x10);
    call(game::bigrec_cur_type_bit4, {record});
    EXPECT_EQ(v0(), 1u);
    put_u32(descriptor(7) + td::flags, 0xEF);
    call(game::bigrec_cur_type_bit4, {record});
    EXPECT_EQ(v0(), 0u);
    // value_14 is read as signed, so only 1 counts as positive; 0 and -1 both give 0.
    for (const auto& [value, positive] : {std::pair<std::int16_t, std::uint32_t>{1, 1}, {0, 0}, {-1, 0}}) {
        put_u16(descriptor(7) + td::value_14, static_cast<std::uint16_t>(value));
        call(game::bigrec_cur_type_14_pos, {record});
        EXPECT_EQ(v0(), positive) << value;
    }
}

TEST_F(TypeTest, Type10Check) {
    put_u32(record + big::cur_kind, 10);
    // With current type 10, the byte at record + 0x51C gives 0 for 0, 1 and 8, and 1 for 2, 9 and
    // 0x10.
    const std::pair<std::uint8_t, std::uint32_t> cases[] = {{0, 0}, {1, 0}, {8, 0}, {2, 1}, {9, 1}, {0x10, 1}};
    for (const auto& [b, result] : cases) {
        put_u8(record + 0x51C, b);
        call(game::bigrec_type10_check, {record});
        EXPECT_EQ(v0(), result) << int{b};
    }
    // Any other current type gives 0 whatever the byte holds.
    put_u32(record + big::cur_kind, 11);
    call(game::bigrec_type10_check, {record});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace type_test
