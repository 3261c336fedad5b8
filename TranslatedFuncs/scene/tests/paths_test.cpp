// The path block's readers: a path's step list and the address of one of its nodes.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "../level_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t world_record = game::level::world_record;
constexpr std::uint32_t path_block = 0x80300000;

class PathsTest : public testkit::GameTest {
protected:
    void put_words(std::uint32_t addr, std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) {
            put_u32(addr, w);
            addr += 4;
        }
    }
};

TEST_F(PathsTest, StepListAndNodesOfTheSecondPath) {
    // Two paths; path 1 at +0x20 is a block of two entries: its step list at +0x10 and its
    // node table (12-byte nodes) at +0x18.
    put_u32(world_record + game::level::world::path_block, path_block);
    put_words(path_block, {2, 0x10, 0x20, 0x60});
    put_words(path_block + 0x20, {2, 0x10, 0x18, 0x40});
    put_u32(path_block + 0x20 + 0x18, 12);

    call(game::scene_block80_entry_chunk0, {world_record, 1});
    EXPECT_EQ(v0(), path_block + 0x20 + 0x10);
    for (std::uint32_t node : {0u, 2u}) {
        call(game::scene_block80_entry_elem, {world_record, 1, node});
        EXPECT_EQ(v0(), path_block + 0x20 + 0x18 + 8 + 12 * node) << node;
    }
}

}  // namespace
