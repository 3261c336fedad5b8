// The trail definition block's reader.

#include <gtest/gtest.h>

#include <cstdint>

#include "../level_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Uses the base fixture unchanged; the test writes every word it needs.
class TrailDefinitionBlockTest : public testkit::GameTest {};

// Word 0 of the block is its chunk count (3), so index i returns the block plus offset word i + 1.
// The fifth word is the end offset. The neighbouring block words point to another address, so
// reading the wrong word gives a wrong result.
TEST_F(TrailDefinitionBlockTest, IndexSelectsTheChunkOfTheBlockAtWorldPlus74) {
    constexpr std::uint32_t world = game::level::world_record;
    constexpr std::uint32_t block = 0x80310000;
    constexpr std::uint32_t other_block = 0x80320000;
    // The neighbouring block words must not be read in its place.
    put_u32(world + game::level::world::collision_block, other_block);
    put_u32(world + 0x74, block);
    put_u32(world + game::level::world::path_block, other_block);
    const std::uint32_t offsets[] = {3, 0x10, 0x44, 0x78, 0xAC};
    for (std::uint32_t i = 0; i < 5; ++i) put_u32(block + 4 * i, offsets[i]);

    for (std::uint32_t index = 0; index < 3; ++index) {
        call(game::scene_block74_entry, {world, index});
        EXPECT_EQ(v0(), block + offsets[index + 1]) << index;
    }
}

}  // namespace
