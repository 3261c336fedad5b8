// Routines of neighbouring subsystems that the library routines call directly: the list
// accessors, the point transform and the random floats.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

using NeighbourTest = testkit::GameTest;

// Checks routines of other subsystems against values worked by hand. The list accessors read a
// head word and the word at +4 of an item. The point transform runs both into a separate output
// and in place. The random floats step a shared state word from zero and scale it with constants
// written into game data.
TEST_F(NeighbourTest, ListAccessorsReadTheHeadAndTheNextWord) {
    put_u32(0x80200000, 0x80200100);
    put_u32(0x80200104, 0x80200200);
    call(game::util_word_at_a0, {0x80200000});
    EXPECT_EQ(v0(), 0x80200100u);
    // 0x12345678 fills a0 to show that the accessor ignores it.
    call(game::util_word4_at_a1, {0x12345678, 0x80200100});
    EXPECT_EQ(v0(), 0x80200200u);
}

TEST_F(NeighbourTest, PointTransformStoresEachComponentBeforeTheNext) {
    constexpr std::uint32_t m = 0x80200000;
    constexpr std::uint32_t p = 0x80200100;
    const float matrix[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(m + 4 * i, matrix[i]);
    put_f32(p, 1.0f);
    put_f32(p + 4, 2.0f);
    put_f32(p + 8, 3.0f);
    // With this matrix and the translation 10, 20, 30, the point (1, 2, 3) becomes x = 1 + 10 =
    // 11, y = 1*2 + 2 + 20 = 24, z = 3 + 30 = 33.
    call(game::math_mtx_xform_point, {m, p, p + 0x10});
    EXPECT_EQ(f32_at(p + 0x10), 11.0f);
    EXPECT_EQ(f32_at(p + 0x14), 24.0f);
    EXPECT_EQ(f32_at(p + 0x18), 33.0f);
    // In place: y is computed from the x already written.
    call(game::math_mtx_xform_point, {m, p, p});
    EXPECT_EQ(f32_at(p), 11.0f);
    EXPECT_EQ(f32_at(p + 4), 44.0f);  // 11 * 2 + 2 + 0 + 20
    EXPECT_EQ(f32_at(p + 8), 33.0f);
}

TEST_F(NeighbourTest, RandomFloatsStepTheStateAndScaleInSinglePrecision) {
    put_f32(0x800FA3F0, 1.0f / 32768.0f);
    put_f32(0x800FA440, 0.0001f);
    put_f32(0x800FA444, 1.0f);

    put_u32(0x80138650, 0);
    set_f12(3.0f);
    call(game::math_rand_b);
    // Each routine is called from state 0, so both leave the state at 0x58348C2D.
    EXPECT_EQ(u32_at(0x80138650), 0x58348C2Du);
    EXPECT_EQ(f0(), (22580.0f * 3.0f) * (1.0f / 32768.0f));  // m = 0x5834

    put_u32(0x80138650, 0);
    set_f12(2.0f);
    set_f14(6.0f);
    call(game::math_rand_range);
    EXPECT_EQ(u32_at(0x80138650), 0x58348C2Du);
    const float u = 8292.0f * 0.0001f;  // 0x0C2D5834 mod 10000
    EXPECT_EQ(f0(), 2.0f * u + (1.0f - u) * 6.0f);
}

}  // namespace
