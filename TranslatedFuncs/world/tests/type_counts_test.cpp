// Carry-type records, the counts and caps of kinds, the maximum health, the remembered
// notice values and the match scaling of integers.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t mode_word = 0x801659C0;
constexpr std::uint32_t large = 0x80500000;
constexpr std::uint32_t descriptor_base = 0x80510000;
constexpr std::uint32_t info_base = 0x80520000;

class TypeCountsTest : public testkit::GameTest {
protected:
    // Type `id` gets a descriptor whose single-player record has `kind` and `cap`.
    void put_type(std::uint32_t id, std::int8_t kind, std::int16_t cap) {
        const std::uint32_t descriptor = descriptor_base + 0x40 * id;
        const std::uint32_t info = info_base + 0x10 * id;
        put_u32(0x8010BAC8 + 4 * id, descriptor);
        put_u32(descriptor + 0x28, info);
        put_u8(info, static_cast<std::uint8_t>(kind));
        put_u16(info + 2, static_cast<std::uint16_t>(cap));
    }
    void put_count(std::uint32_t kind, std::int16_t count) {
        put_u16(large + 0xB18 + 2 * kind, static_cast<std::uint16_t>(count));
    }
};

TEST_F(TypeCountsTest, TypeRecordDependsOnTheModeWord) {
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

TEST_F(TypeCountsTest, IdsOutsideTheTableHaveNoTypeRecord) {
    put_type(0, 3, 10);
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

TEST_F(TypeCountsTest, CountsOfATypesKind) {
    put_type(1, 4, 50);
    put_type(2, -1, 0);
    put_u32(0x8010BAC8 + 4 * 5, descriptor_base + 0x40 * 5);  // no type record
    put_count(4, -3);
    call(game::obj_type_short, {large, 1});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -3);
    call(game::obj_type_short, {large, 2});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1) << "a type without a kind has no count";
    call(game::obj_type_short, {large, 5});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    call(game::obj_type_kind_byte, {0, 1});
    EXPECT_EQ(v0(), 4u);
    call(game::obj_type_kind_byte, {0, 5});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
}

TEST_F(TypeCountsTest, SinglePlayerCapIsTheLastMatchingTypes) {
    for (std::uint32_t id = 0; id < 27; ++id) put_type(id, -1, 0);
    put_type(4, 6, 30);
    put_type(9, 6, 80);
    put_u8(large + 0xB32 + 4, 1);
    call(game::rec_kind_cap, {large, 6, 0});
    EXPECT_EQ(v0(), 80u);
    call(game::rec_kind_cap, {large, 6, 1});
    EXPECT_EQ(v0(), 30u) << "only owned types count";
    call(game::rec_kind_cap, {large, 13, 0});
    EXPECT_EQ(v0(), 0u);
    call(game::rec_kind_cap, {large, -1, 0});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(TypeCountsTest, MatchCapIsTheScaledKindTableEntry) {
    put_u32(mode_word, 2);
    put_u32(0x800FE4DC + 12 * 6, 40);
    put_f32(0x80124EB8, 1.5f);
    put_f64(0x800F12B0, 0.5);
    call(game::rec_kind_cap, {large, 6, 1});
    EXPECT_EQ(v0(), 60u);
}

TEST_F(TypeCountsTest, MaximumHealth) {
    put_u16(large + 0x6F0, static_cast<std::uint16_t>(-20));
    call(game::obj_scaled_value, {large});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -20);
    put_u32(mode_word, 1);
    put_u32(large + 0x18, 0x80540000);
    put_u32(0x80540000 + 0x1C, 150);
    put_u32(0x80124EA8, 75);
    call(game::obj_scaled_value, {large});
    EXPECT_EQ(v0(), 112u);
    put_u32(0x80124EA8, static_cast<std::uint32_t>(-1));  // the product taken unsigned
    call(game::obj_scaled_value, {large});
    EXPECT_EQ(v0(), (0u - 150u) / 100u);
}

TEST_F(TypeCountsTest, RememberedValuesCompareSigned) {
    const std::uint8_t values[8] = {7, 0xFF, 7, 13, 0, 0, 0, 0};
    for (std::uint32_t i = 0; i < 8; ++i) put_u8(large + 0xB0C + i, values[i]);
    struct Case {
        std::int32_t value, index;
    };
    for (const Case c : {Case{7, 0}, Case{-1, 1}, Case{255, -1}, Case{13, 3}, Case{0, 4}, Case{9, -1}}) {
        call(game::bigrec_find_b0c, {large, c.value});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.index) << c.value;
    }
}

TEST_F(TypeCountsTest, ModeScalingUsesEachRoutinesFactorAndOffset) {
    call(game::mode_scaled_int, {-7});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -7) << "outside a match";
    put_u32(mode_word, 3);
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
