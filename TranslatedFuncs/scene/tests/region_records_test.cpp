// The region record of a triangle: chunk 0 of the level's collision block, indexed by the
// triangle's first halfword.

#include <gtest/gtest.h>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t block = 0x80300000;
constexpr std::uint32_t triangle = 0x80301000;

class RegionRecordTest : public testkit::GameTest {};

TEST_F(RegionRecordTest, TheTrianglesAreaIndexesTheRecordsOfChunkZero) {
    put_u32(world + 0x70, block);
    put_u32(block, 1);
    put_u32(block + 4, 0x40);
    put_u16(triangle, 3);
    put_u16(triangle + 2, 0xFFFF);  // the flags beside it are not part of the index
    call(game::scene_rec136_get, {world, triangle});
    EXPECT_EQ(v0(), block + 0x40 + 8 + 136 * 3);
    put_u16(triangle, 0xFFFF);  // no range check: the halfword is taken unsigned
    call(game::scene_rec136_get, {world, triangle});
    EXPECT_EQ(v0(), block + 0x40 + 8 + 136 * 0xFFFF);
    call(game::scene_rec136_get, {world, 0});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
