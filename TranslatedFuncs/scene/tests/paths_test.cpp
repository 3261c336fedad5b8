// The path block's readers: a path's step list, the address of one of its nodes and the node
// nearest to a point.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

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

TEST_F(PathsTest, NearestNodeWalksOnlyTheNodesItsTableHolds) {
    // One path whose node table (56-byte nodes) is its last entry, so the entry's end offset
    // gives the table's size. Node j lies at x = 10 - j: each later node is nearer to the
    // origin, so the answer is the last node walked. Five nodes lie in memory whatever the
    // table claims.
    constexpr std::uint32_t path = path_block + 0x10;
    constexpr std::uint32_t table = path + 0x10;
    constexpr std::uint32_t point = 0x80310000;
    constexpr std::uint32_t header = 8, node = 56;
    constexpr std::uint32_t node_count_word = 4;
    put_u32(world_record + game::level::world::path_block, path_block);
    put_f32(0x800FAFA4, -1.0f);  // the index before any node
    for (std::uint32_t k = 0; k < 3; ++k) put_f32(point + 4 * k, 0.0f);
    for (std::uint32_t j = 0; j < 5; ++j) put_f32(table + header + node * j, 10.0f - static_cast<float>(j));

    struct Case {
        std::int32_t count;
        std::uint32_t table_bytes;  // from the table's start to the entry's end offset
        std::int32_t nearest;
    };
    const std::vector<Case> cases = {
        {3, header + 3 * node, 2},           // exactly filled
        {2, header + 4 * node, 1},           // fewer nodes than fit: the count rules
        {4, header + 3 * node, 2},           // one node beyond the table
        {4, header + 4 * node - 1, 2},       // the fourth node one byte short
        {4, header + 4 * node, 3},           // the fourth node just fits
        {0x18000000, header + 3 * node, 2},  // a count far beyond the table
        {4, header - 1, -1},                 // the table shorter than its header: no nodes
        {4, header, -1},
        {4, 0xFFFFFFF0u, -1},         // the end offset before the table's start
        {-1, header + 4 * node, -1},  // a negative count walks nothing
    };
    for (const Case& c : cases) {
        put_words(path_block, {1, 0x10, 0x10 + 0x10 + c.table_bytes});
        put_words(path, {2, 0x10, 0x10, 0x10 + c.table_bytes});
        put_u32(table, node);
        put_u32(table + node_count_word, static_cast<std::uint32_t>(c.count));
        call(game::scene_block80_nearest, {world_record, 0, point});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.nearest) << c.count << " " << c.table_bytes;
    }
}

}  // namespace
