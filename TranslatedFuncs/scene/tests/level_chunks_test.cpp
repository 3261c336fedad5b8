// The level readers follow a chunk of a level block only where it lies inside the block:
// a chunk whose offset or extent leaves its block reads as absent, the readers' "no record".

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "../level_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

namespace lw = game::level::world;

constexpr std::uint32_t chunked_world = game::level::world_record;
constexpr std::uint32_t chunked_block = 0x80300000;
constexpr std::uint32_t floor_triangle = 0x80301000;  // a triangle whose area names region 0
constexpr std::uint32_t wraps = 0xFFFFFFF8;           // an offset leading 8 bytes before the block

// A row of a boundary table: word `word` of the block (0 the count, 1 + i offset i) set to
// `value`, and which of the reader's records are still found.
struct BlockEdit {
    const char* what;
    std::uint32_t word;
    std::uint32_t value;
    bool first_found, second_found;
};

class LevelChunkTest : public testkit::GameTest {
protected:
    void put_words(std::uint32_t addr, std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) {
            put_u32(addr, w);
            addr += 4;
        }
    }
    void edit(const BlockEdit& e, std::uint32_t block) { put_u32(block + 4 * e.word, e.value); }

    // The collision block: region records (one of 136 bytes) at 0x20, an empty chunk, two
    // floor triangles at 0xB0, and the cells ending the block at 0x100.
    void collision_block() {
        put_u32(chunked_world + lw::collision_block, chunked_block);
        put_words(chunked_block, {4, 0x20, 0xB0, 0xB0, 0xF8, 0x100});
        put_words(chunked_block + 0x20, {136, 1});
        put_words(chunked_block + 0xB0, {32, 2});
        put_u16(floor_triangle, 0);
    }
    std::uint32_t triangle(std::uint32_t i) {
        call(game::scene_rec32_get, {chunked_world, i});
        return v0();
    }
    std::uint32_t region() {
        call(game::scene_rec136_get, {chunked_world, floor_triangle});
        return v0();
    }
};

TEST_F(LevelChunkTest, CollisionChunksAreFollowedOnlyInsideTheBlock) {
    const BlockEdit cases[] = {
        {"well formed", 0, 4, true, true},
        {"triangles ending exactly at the block's end", 4, 0x100, true, true},
        {"triangles ending one byte past it", 4, 0x101, true, false},
        {"triangles starting after their end", 3, 0xF9, true, false},
        {"triangle offset wrapping in 32 bits", 3, wraps, true, false},
        {"regions ending one byte past the block", 2, 0x101, false, true},
        {"region offset wrapping in 32 bits", 1, wraps, false, true},
        {"an end offset leaving memory", 5, 0xFFFFFF00, false, false},
        {"an offset table wrapping in 32 bits", 0, 0x40000000, false, false},
        {"an offset table past the block's end", 0, 0x3F, false, false},
        {"a negative count", 0, 0xFFFFFFFF, false, false},
    };
    for (const BlockEdit& c : cases) {
        collision_block();
        edit(c, chunked_block);
        const std::uint32_t triangles = chunked_block + u32_at(chunked_block + 12);
        EXPECT_EQ(triangle(1), c.second_found ? triangles + 8 + 32 : 0u) << c.what;
        EXPECT_EQ(region(), c.first_found ? chunked_block + 0x20 + 8 : 0u) << c.what;
    }
}

// A count word claiming more records than the chunk holds finds only those inside it.
TEST_F(LevelChunkTest, RecordsPastTheirChunkAreAbsent) {
    collision_block();
    put_u32(chunked_block + 0xB0 + 4, 3);
    EXPECT_EQ(triangle(1), chunked_block + 0xB0 + 8 + 32) << "the last triangle ends at the chunk's end";
    EXPECT_EQ(triangle(2), 0u);
    EXPECT_EQ(triangle(0x08000000), 0u) << "an index whose record wraps in 32 bits";
    put_u32(chunked_block + 0xB0 + 4, 0x7FFFFFFF);
    EXPECT_EQ(triangle(0x08000000), 0u);

    put_u32(chunked_block + 0x20 + 4, 2);
    EXPECT_EQ(region(), chunked_block + 0x20 + 8);
    put_u16(floor_triangle, 1);
    EXPECT_EQ(region(), 0u) << "region 1 lies past the chunk";
    constexpr std::uint32_t two_regions_end = 0x20 + 8 + 2 * 136;
    put_words(chunked_block, {4, 0x20, two_regions_end, two_regions_end, two_regions_end, two_regions_end});
    EXPECT_EQ(region(), chunked_block + 0x20 + 8 + 136) << "once the chunk holds it";
}

// World entries of 20 bytes: key at +0, id at +0x10.
TEST_F(LevelChunkTest, WorldEntriesAreSearchedOnlyInsideTheBlock) {
    const BlockEdit cases[] = {
        {"well formed", 0, 3, true, true},
        {"entry 1 ending exactly at the block's end", 3, 0x50, true, true},
        {"entry 1 ending one byte past it", 3, 0x51, true, false},
        {"entry 1 too short for its id", 3, 0x28 + 0x11, true, false},
        {"entry 1's offset wrapping in 32 bits, entry 0 then ending past the block", 2, wraps, false, false},
        {"an end offset leaving memory", 4, 0xFFFFFF00, false, false},
        {"an offset table wrapping in 32 bits", 0, 0x40000000, false, false},
    };
    for (const BlockEdit& c : cases) {
        put_u32(chunked_world + lw::world_entry_block, chunked_block);
        put_words(chunked_block, {3, 0x14, 0x28, 0x3C, 0x50});
        for (std::uint32_t e = 0; e < 3; ++e) {
            put_u32(chunked_block + 0x14 + 0x14 * e, 0x100 + e);
            put_u16(chunked_block + 0x14 + 0x14 * e + 0x10, static_cast<std::uint16_t>(e));
        }
        edit(c, chunked_block);
        call(game::scene_find_entry7c, {chunked_world, 0x100, 0xFFFFFFFF});
        EXPECT_EQ(v0(), c.first_found ? chunked_block + 0x14 : 0u) << c.what;
        call(game::scene_find_entry7c, {chunked_world, 0x101, 1});
        EXPECT_EQ(v0(), c.second_found ? chunked_block + 0x28 : 0u) << c.what;
    }
}

// A path is a block nested in the path block: its step list (first) and node table (second)
// must lie inside the path's own chunk, and the path inside the path block.
TEST_F(LevelChunkTest, PathEntriesAreFollowedOnlyInsideTheirPath) {
    constexpr std::uint32_t path = chunked_block + 0x10;
    struct Case {
        BlockEdit edit;
        bool in_path;  // the edit is to the path's words, not the path block's
    };
    const Case cases[] = {
        {{"well formed", 0, 2, true, true}, true},
        {{"the path ending exactly at its chunk's end", 3, 0x30, true, true}, true},
        {{"the path ending one byte past its chunk", 3, 0x31, false, false}, true},
        {{"the node table's offset wrapping in 32 bits, the step list then ending past the path", 2, wraps,
          false, false},
         true},
        {{"a node table shorter than its header", 3, 0x18 + 7, true, false}, true},
        {{"path 0 ending one byte past the path block", 2, 0x61, false, false}, false},
        {{"path 0's offset wrapping in 32 bits", 1, wraps, false, false}, false},
        {{"a path block offset table wrapping in 32 bits", 0, 0x40000000, false, false}, false},
    };
    for (const Case& c : cases) {
        put_u32(chunked_world + lw::path_block, chunked_block);
        put_words(chunked_block, {2, 0x10, 0x40, 0x60});
        put_words(path, {2, 0x10, 0x18, 0x28});
        put_words(path + 0x18, {12, 1});
        edit(c.edit, c.in_path ? path : chunked_block);
        call(game::scene_block80_entry_chunk0, {chunked_world, 0});
        EXPECT_EQ(v0(), c.edit.first_found ? path + 0x10 : 0u) << c.edit.what;
        call(game::scene_block80_entry_elem, {chunked_world, 0, 1});
        EXPECT_EQ(v0(), c.edit.second_found ? path + 0x18 + 8 + 12 : 0u) << c.edit.what;
    }
    call(game::scene_block80_entry_chunk0, {chunked_world, 2});
    EXPECT_EQ(v0(), 0u) << "a path index past the block's count";
}

}  // namespace
