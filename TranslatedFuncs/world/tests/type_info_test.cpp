// The info record of a type id, by mode and for ids outside the table, and the match
// scaling of integers.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Zero means the one-player game. Any nonzero value selects multi-player records and the match
// scaling.
constexpr std::uint32_t mode_word = 0x801659C0;
constexpr std::uint32_t large = 0x80500000;
constexpr std::uint32_t descriptor_base = 0x80510000;
constexpr std::uint32_t info_base = 0x80520000;

class TypeInfoTest : public testkit::GameTest {
protected:
    // Type `id` gets a descriptor whose single-player record has `kind` and `cap`.
    void put_type(std::uint32_t id, std::int8_t kind, std::int16_t cap) {
        const std::uint32_t descriptor = descriptor_base + 0x40 * id;
        const std::uint32_t info = info_base + 0x10 * id;
        // A descriptor-pointer table indexed by id. The descriptor's word at 0x28 holds the
        // one-player record and the word at 0x2C the multi-player record, as
        // TypeRecordDependsOnTheModeWord shows.
        put_u32(0x8010BAC8 + 4 * id, descriptor);
        put_u32(descriptor + 0x28, info);
        put_u8(info, static_cast<std::uint8_t>(kind));
        put_u16(info + 2, static_cast<std::uint16_t>(cap));
    }
    void put_count(std::uint32_t kind, std::int16_t count) {
        // Kind counts are 16-bit words from 0xB18 in the large record.
        put_u16(large + 0xB18 + 2 * kind, static_cast<std::uint16_t>(count));
    }
};

// In multi-player mode the one-player record is still used until a multi-player record is set.
// Back in mode 0 the multi-player record is ignored. A zero one-player pointer gives 0.
TEST_F(TypeInfoTest, TypeRecordDependsOnTheModeWord) {
    put_type(3, 2, 10);
    const std::uint32_t descriptor = descriptor_base + 0x40 * 3;
    call(game::obj_type_info, {3});
    EXPECT_EQ(v0(), info_base + 0x30);
    put_u32(mode_word, 1);
    call(game::obj_type_info, {3});
    EXPECT_EQ(v0(), info_base + 0x30) << "no multi-player record: the single-player one";
    put_u32(descriptor + 0x2C, 0x80530000);
    call(game::obj_type_info, {3});
    EXPECT_EQ(v0(), 0x80530000u);
    put_u32(mode_word, 0);
    call(game::obj_type_info, {3});
    EXPECT_EQ(v0(), info_base + 0x30);
    put_u32(descriptor + 0x28, 0);
    call(game::obj_type_info, {3});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(TypeInfoTest, IdsOutsideTheTableHaveNoTypeRecord) {
    put_type(0, 3, 10);
    // Putting descriptors in the words on both sides of the table means ids -1 and 27 would find
    // one if they were read. The expected 0 and -1 therefore show that such ids are rejected
    // before any table read.
    put_u32(0x8010BAC8 - 4, descriptor_base);       // the word in front of the table
    put_u32(0x8010BAC8 + 4 * 27, descriptor_base);  // and the one after it
    put_count(3, 8);
    for (const std::int32_t id : {-1, 27}) {
        call(game::obj_type_info, {id});
        EXPECT_EQ(v0(), 0u) << id;
        call(game::obj_type_short, {large, id});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), -1) << "a player without an item has no count";
        call(game::obj_type_kind_byte, {0, id});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    }
}

TEST_F(TypeInfoTest, ModeScalingUsesEachRoutinesFactorAndOffset) {
    // With the mode word at 0 the value comes back unchanged.
    call(game::mode_scaled_int, {-7});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -7) << "outside a match";
    put_u32(mode_word, 3);
    // The three float factors and three double offsets all differ, so each routine's result shows
    // which factor and offset it applied. -7 becomes -3.25 and truncates to -3, -7 becomes -14,
    // and 5 becomes 14.
    put_f32(0x80124EB4, 2.0f);
    put_f32(0x80124EB8, 0.5f);
    put_f32(0x80124EBC, 3.0f);
    put_f64(0x800F12B0, 0.25);
    put_f64(0x800F12B8, 0.0);
    put_f64(0x800F12C0, -0.5);
    call(game::mode_scaled_int, {-7});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -3) << "-3.25 truncates toward zero";
    call(game::mode_scaled_int_b, {-7});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -14);
    call(game::mode_scaled_int_c, {5});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 14);
}

}  // namespace
