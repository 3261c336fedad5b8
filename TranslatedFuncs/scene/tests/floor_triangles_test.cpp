// Floor triangles by index and back: chunk 2 of the level's collision block.

#include <gtest/gtest.h>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// The word at +0x70 of the world record points to the collision block.
constexpr std::uint32_t level_world = 0x8013DC70;
// The block starts with a chunk count and chunk offsets. Offset 0x100 is chunk 2, the triangles.
constexpr std::uint32_t collision = 0x80300000;
constexpr std::uint32_t tri_chunk = collision + 0x100;

class FloorTriangleTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(level_world + 0x70, collision);
        put_u32(collision, 3);
        put_u32(collision + 4, 0x20);
        put_u32(collision + 8, 0x40);
        put_u32(collision + 12, 0x100);
        put_u32(collision + 16, 0x200);
        // The triangle chunk keeps its count at +4, and triangles start at +8, 32 bytes each.
        put_u32(tri_chunk + 4, 4);  // four triangles
    }
};

// Index i maps to tri_chunk + 8 + 32 i, and that address maps back to i.
TEST_F(FloorTriangleTest, IndexAndTriangleRoundTrip) {
    for (std::int32_t i = 0; i < 4; ++i) {
        call(game::scene_rec32_get, {level_world, i});
        EXPECT_EQ(v0(), tri_chunk + 8 + 32 * static_cast<std::uint32_t>(i));
        call(game::scene_floor_tri_index, {level_world, v0()});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), i);
    }
}

// Indices below 0 or at or past the count 4 give address 0. Address 0 gives index -1, and an
// address inside a triangle is rounded down: offset 64 + 31 over 32 is 2.
TEST_F(FloorTriangleTest, OutsideTheTableOrNoTriangle) {
    for (std::int32_t i : {-1, 4, 1000}) {
        call(game::scene_rec32_get, {level_world, i});
        EXPECT_EQ(v0(), 0u) << i;
    }
    call(game::scene_floor_tri_index, {level_world, 0});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    call(game::scene_floor_tri_index, {level_world, tri_chunk + 8 + 32 * 2 + 31});  // inside triangle 2
    EXPECT_EQ(v0(), 2u);
}

}  // namespace
