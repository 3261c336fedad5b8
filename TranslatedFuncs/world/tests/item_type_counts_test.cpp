// The type record of a carry type, the count of its kind, and the counts over the player
// slot records.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Checks three lookups. obj_type_info picks type 5's word from the table at 0x8010BAC8 and returns
// the record at +0x28 of that entry, or +0x2C once the mode word at itc_mode is 3. obj_type_short
// uses that record's first byte as an index into signed shorts at +0xB18 of a record. The two
// rec264 routines scan four 264-byte slot records at 0x80165C60. The fixture fills one table
// entry, both type records and two shorts once, and each test then changes single bytes or the
// mode word.
constexpr std::uint32_t itc_entry = 0x80400000;
constexpr std::uint32_t itc_info = 0x80400100;
constexpr std::uint32_t itc_mode_info = 0x80400200;
constexpr std::uint32_t itc_record = 0x80410000;
constexpr std::uint32_t itc_mode = 0x801659C0;

class ItemTypeCountTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Slot 5 of the table, so type 5 resolves while type 6 has no entry.
        put_u32(0x8010BAC8 + 4 * 5, itc_entry);
        put_u32(itc_entry + 0x28, itc_info);
        put_u8(itc_info, 3);
        put_u8(itc_mode_info, 4);
        // Kind 3 reads this short, and 0xFFF9 read as signed is -7.
        put_u16(itc_record + 0xB18 + 2 * 3, 0xFFF9);  // -7
        put_u16(itc_record + 0xB18 + 2 * 4, 12);
    }

    std::int32_t count_of(std::uint32_t type) {
        call(game::obj_type_short, {itc_record, type});
        return static_cast<std::int32_t>(v0());
    }
};

TEST_F(ItemTypeCountTest, TypeRecordFollowsTheMode) {
    call(game::obj_type_info, {5});
    EXPECT_EQ(v0(), itc_info);
    put_u32(itc_entry + 0x2C, itc_mode_info);
    call(game::obj_type_info, {5});
    EXPECT_EQ(v0(), itc_info) << "the one-player game keeps +0x28";
    put_u32(itc_mode, 3);
    call(game::obj_type_info, {5});
    EXPECT_EQ(v0(), itc_mode_info);
    call(game::obj_type_info, {6});
    EXPECT_EQ(v0(), 0u) << "no entry";
}

TEST_F(ItemTypeCountTest, CountOfTheKindSignedOrMinusOne) {
    EXPECT_EQ(count_of(5), -7);
    put_u8(itc_info, 0xFF);
    EXPECT_EQ(count_of(5), -1) << "kind -1 has no count";
    put_u32(itc_entry + 0x28, 0);
    EXPECT_EQ(count_of(5), -1) << "no type record";
}

TEST_F(ItemTypeCountTest, SlotRecordCounts) {
    const std::uint32_t slot0 = 0x80165C60;
    // Only slot 1 gets a clear byte 6, so three of the four slots are flagged.
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(slot0 + 264 * i + 6, i != 1 ? 1 : 0);
    call(game::rec264_count_flag6);
    EXPECT_EQ(v0(), 0u) << "one-player game";
    put_u32(itc_mode, 1);
    call(game::rec264_count_flag6);
    EXPECT_EQ(v0(), 3u);

    call(game::rec264_none_open);
    EXPECT_EQ(v0(), 1u) << "no slot active";
    // Byte 7 makes slot 2 active, but its byte 2 takes it out again. Only slot 3 below, active and
    // not out, turns the answer to 0.
    put_u8(slot0 + 264 * 2 + 7, 1);
    put_u8(slot0 + 264 * 2 + 2, 1);
    call(game::rec264_none_open);
    EXPECT_EQ(v0(), 1u) << "the active slot is out of the match";
    put_u8(slot0 + 264 * 3 + 7, 1);
    call(game::rec264_none_open);
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
