// The synthetic level data: nested blocks, the loaded copies and the header words that
// point at them.

#include <gtest/gtest.h>

#include <cstdint>

#include "testkit/level_data.hpp"
#include "testkit/rdram_test.hpp"

namespace {

// The address of the level header; header(word) reads the word at this base plus the given offset.
constexpr std::uint32_t level_world = 0x8013DC70;

class LevelDataTest : public testkit::RdramTest {
protected:
    std::uint32_t header(std::uint32_t word) const { return u32_at(level_world + word); }
    // A chunked block is a count word followed by offsets measured from the block's own start.
    // Entry i's address is therefore the block plus the word at block+4+4i.
    std::uint32_t chunk(std::uint32_t block, std::uint32_t i) const { return block + u32_at(block + 4 + 4 * i); }

    // Level 0 stays an empty directory and level 1 is the current one. Its groups hold 1 and 2
    // triangles, 3 in all, with indices 0 to 2.
    static testkit::LevelData two_levels() {
        testkit::LevelData data;
        data.levels.resize(2);
        data.current_level = 1;
        testkit::LevelDirectory& level = data.levels[1];
        level.regions.push_back(testkit::LevelBytes(136).u32(0x74, 7));
        level.regions.push_back(testkit::LevelBytes(136).u32(0x74, 9));
        testkit::FloorTriangle t{1, 0x40, {{0, 1, 0}, {4, 2, 0}, {0, 3, 4}}};
        level.groups.push_back({0, 0, 4, 4, {t}});
        level.groups.push_back({5, 5, 6, 6, {t, t}});
        // The last field of each node is a triangle index. Here -1 and 3 are invalid (3 is past
        // the last triangle), and 2 is valid.
        level.paths.push_back({testkit::LevelBytes::words({1}), {{1, 2, 3, -1}, {0, 0, 0, 2}, {0, 0, 0, 3}}});
        level.flags.primary[2] = testkit::LevelBytes(2).u8(1, 0x5A);
        level.entries[12] = testkit::LevelBytes::words({0, 0});
        data.world_entries.push_back(testkit::LevelBytes::words({3, 0, 44, 0, 0xFFFF0000}));
        data.images.push_back({7, testkit::LevelBytes(24)});
        data.images.push_back({9, testkit::LevelBytes(8)});
        data.counters = testkit::LevelBytes(4).u8(3, 200);
        return data;
    }
};

TEST(LevelBytesTest, NestedBlocksCountFromTheirOwnStartAndEntriesArePaddedToWords) {
    testkit::ChunkedBlock inner;
    inner.add(testkit::LevelBytes(3).u8(2, 0xAB));
    testkit::ChunkedBlock outer;
    outer.add(testkit::LevelBytes{});
    outer.add(inner);
    const testkit::LevelBytes bytes = outer.bytes();
    const auto word = [&](std::size_t at) {
        return std::uint32_t{bytes.data()[at]} << 24 | std::uint32_t{bytes.data()[at + 1]} << 16 |
               std::uint32_t{bytes.data()[at + 2]} << 8 | bytes.data()[at + 3];
    };
    // count, two offsets and the end offset; the empty entry starts where the next does
    EXPECT_EQ(word(0), 2u);
    // The outer header is the count, two offsets and an end word: 16 bytes. Both entries start
    // there because the first entry is empty.
    EXPECT_EQ(word(4), 16u);
    EXPECT_EQ(word(8), 16u);
    // The inner block is 16 bytes: a 12-byte header plus 3 data bytes padded to 4. That puts the
    // outer end at 16 + 16 = 32.
    EXPECT_EQ(word(12), 16u + 4 * 4);
    EXPECT_EQ(word(16), 1u);  // the inner block
    EXPECT_EQ(word(20), 12u);
    EXPECT_EQ(word(24), 16u);
    // The 0xAB byte lies at the inner block's start, 16, plus its entry offset, 12, plus index 2.
    EXPECT_EQ(bytes.data()[16 + 12 + 2], 0xAB);
}

TEST_F(LevelDataTest, HeaderWordsReachTheLoadedCurrentLevel) {
    const testkit::InstalledLevel level = testkit::install_level_data(rdram, two_levels());
    // This header word matches data.current_level.
    EXPECT_EQ(static_cast<std::int32_t>(header(0x1CE38)), 1);
    // Entry 1's address is the base stored at 0x1C plus its offset from the table that 0x50 points
    // to.
    EXPECT_EQ(header(0x20), header(0x1C) + u32_at(header(0x50) + 8));  // rebased entry 1
    EXPECT_EQ(header(0x70), level.geometry_block);
    EXPECT_EQ(u32_at(header(0xBC)), level.geometry_block);
    // Region 0 starts 8 bytes into geometry chunk 0.
    EXPECT_EQ(chunk(level.geometry_block, 0), level.region(0) - 8);
    EXPECT_EQ(u32_at(level.region(1) + 0x74), 9u);

    // Three triangles in group order, their vertices loaded as addresses.
    EXPECT_EQ(level.triangle_count(), 3u);
    // Triangle records are 32 bytes each and follow 8 bytes into chunk 2, so triangle 2 starts at
    // 8 + 32 * 2.
    EXPECT_EQ(chunk(level.geometry_block, 2) + 8 + 32 * 2, level.triangle(2));
    EXPECT_EQ(u16_at(level.triangle(2)), 1u);
    EXPECT_EQ(u16_at(level.triangle(2) + 2), 0x40u);
    // The triangle's word at +8 is the loaded address of its vertex 1, {4, 2, 0}. The values 4 and
    // 2 are then read back at offsets 0 and 12.
    EXPECT_EQ(u32_at(level.triangle(2) + 8), level.vertex(2, 1));
    EXPECT_EQ(f32_at(level.vertex(2, 1)), 4.0f);
    EXPECT_EQ(f32_at(level.vertex(2, 1) + 12), 2.0f);
    const std::uint32_t groups = chunk(level.geometry_block, 3);
    EXPECT_EQ(u32_at(groups + 4), 2u);
    // With 20-byte group records starting 8 bytes in, this word of the second group holds 2,
    // matching its two triangles.
    EXPECT_EQ(u32_at(groups + 8 + 20 + 16), 2u);

    // Path nodes: -1 and an index past the table become 0, a valid index its triangle.
    EXPECT_EQ(header(0x80), level.path_block);
    EXPECT_EQ(u32_at(level.path_node(0, 0) + 12), 0u);
    EXPECT_EQ(u32_at(level.path_node(0, 1) + 12), level.triangle(2));
    EXPECT_EQ(u32_at(level.path_node(0, 2) + 12), 0u);
    EXPECT_EQ(u32_at(chunk(chunk(level.path_block, 0), 1)), 56u);  // the node size word

    // Entry 12 is present: its table and handle.
    EXPECT_EQ(header(0x44), header(0x20) + u32_at(header(0x64) + 4 + 4 * 12));
    EXPECT_EQ(u32_at(header(0x100)), header(0x90));
}

TEST_F(LevelDataTest, WorldWideTablesAndFlagBlocks) {
    const testkit::InstalledLevel level = testkit::install_level_data(rdram, two_levels());
    EXPECT_EQ(u32_at(level.world_entry(0) + 4), 44u);  // current value from the initial one
    EXPECT_EQ(header(0x7C), level.world_entry_block);
    EXPECT_EQ(u32_at(header(0x9C) + 4), 2u);
    EXPECT_EQ(u32_at(header(0x9C) + 12), 9u);
    EXPECT_EQ(header(0x30) + u32_at(header(0x60) + 8), level.master_entry_address(16) + 16 + 24);
    EXPECT_EQ(level.cartridge_bytes(header(0x30) + u32_at(header(0x60) + 8), 8).size(), 8u);
    // An address below the installed cartridge range throws instead of returning bytes.
    EXPECT_THROW(level.cartridge_bytes(header(0x30) - 0x100000, 4), std::out_of_range);

    EXPECT_EQ(header(0x84), testkit::primary_flag_buffer);
    EXPECT_EQ(header(0x3C), level.master_entry_address(6));
    // The flag set lies four chunks deep, and its byte 1 holds the 0x5A given to flags.primary[2].
    const std::uint32_t set2 = chunk(chunk(chunk(chunk(header(0x84), 0), 1), 2), 1);
    EXPECT_EQ(u8_at(set2 + 1), 0x5Au);
    // Byte 3 of the counters holds the 200 set in two_levels.
    EXPECT_EQ(u8_at(chunk(chunk(header(0x84), 1), 1) + 3), 200u);
    const std::uint32_t secondary = chunk(chunk(chunk(chunk(header(0x88), 0), 0), 0), 1);
    // Entry 1 at offset 16 means a header of a count, two offsets and an end word, so entry 0 is
    // empty.
    EXPECT_EQ(secondary, chunk(chunk(chunk(header(0x88), 0), 0), 0) + 16);
}

TEST_F(LevelDataTest, ACurrentLevelWithoutDirectoryIsRejected) {
    testkit::LevelData data = two_levels();
    // Only directories 0 and 1 exist, so index 2 is out of range and the install throws.
    data.current_level = 2;
    EXPECT_THROW(testkit::install_level_data(rdram, data), std::out_of_range);
}

}  // namespace
