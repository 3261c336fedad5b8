// Offset-table accessors and byte grids.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Offset table in test memory. SetUp fills its first four words with 2, 8, 20, 32, and the
// accessor tests below treat them as byte offsets from the table's start.
constexpr std::uint32_t table = 0x80200000;
constexpr std::uint32_t base = 0x80300000;
constexpr std::uint32_t out_a = 0x80201000;
constexpr std::uint32_t out_b = 0x80201004;
constexpr std::uint32_t grid = 0x80202000;
constexpr std::uint32_t grid_copy = 0x80203000;

class OffsetTableTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The expected results trace as follows. Item i starts at word i+1, and its size is word
        // i+2 minus word i+1. Item 1 is at 20 with size 32-20=12, and item 0 is at 8 with size
        // 20-8=12. The last word, 32, is the extent of the whole block.
        const std::uint32_t words[] = {2, 8, 20, 32};
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(table + 4 * i, words[i]);
    }
    // Lays out a byte grid as two 32-bit header words, width then height, with the cells from byte
    // 8 on. A negative extent is stored as its two's-complement word.
    void put_grid(std::uint32_t at, std::int32_t w, std::int32_t h, const std::vector<std::uint8_t>& cells) {
        put_u32(at, static_cast<std::uint32_t>(w));
        put_u32(at + 4, static_cast<std::uint32_t>(h));
        put_bytes(at + 8, cells);
    }
    // Reads n cell bytes after the 8-byte header, leaving the header out.
    std::vector<std::uint8_t> cells_at(std::uint32_t at, std::size_t n) const {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < n; ++i) bytes.push_back(u8_at(at + 8 + i));
        return bytes;
    }
};

TEST_F(OffsetTableTest, ItemAddressesAndSizes) {
    call(game::chunk_ptr_size, {table, 1, out_a});
    EXPECT_EQ(v0(), table + 20);
    EXPECT_EQ(u32_at(out_a), 12u);
    call(game::chunk_ptr_size, {table, 0, out_a});
    EXPECT_EQ(v0(), table + 8);
    EXPECT_EQ(u32_at(out_a), 12u);

    call(game::chunk_ptr_rebased, {table, base, 1});
    EXPECT_EQ(v0(), base + 20);
    call(game::chunk_ptr_size_rebased, {table, base, 0, out_b});
    EXPECT_EQ(v0(), base + 8);
    EXPECT_EQ(u32_at(out_b), 12u);
    call(game::chunk_offset_size, {table, 1, out_a});
    EXPECT_EQ(v0(), 20u);
    EXPECT_EQ(u32_at(out_a), 12u);

    call(game::chunk_block_extent, {table, out_a, out_b});
    EXPECT_EQ(u32_at(out_a), table);
    EXPECT_EQ(u32_at(out_b), 32u);
}

TEST_F(OffsetTableTest, GridSizesAndCells) {
    put_grid(grid, 5, 3, {});
    call(game::bytegrid_total_size, {grid});
    // 23 is the 8-byte header plus 5*3 = 15 cell bytes. bytegrid_cells reports the same 15 as its
    // count.
    EXPECT_EQ(v0(), 23u);
    call(game::bytegrid_extent, {grid, out_a, out_b});
    EXPECT_EQ(u32_at(out_a), grid);
    EXPECT_EQ(u32_at(out_b), 23u);
    call(game::bytegrid_cells, {grid, out_a});
    EXPECT_EQ(v0(), grid + 8);
    EXPECT_EQ(u32_at(out_a), 15u);
}

TEST_F(OffsetTableTest, TransposeTurnsColumnsIntoRows) {
    put_grid(grid, 2, 3, {1, 2, 3, 4, 5, 6});
    call(game::bytegrid_transpose, {grid, grid_copy, 0});
    EXPECT_EQ(u32_at(grid_copy), 2u);
    EXPECT_EQ(u32_at(grid_copy + 4), 3u);
    // Cells 1..6 taken as rows of three come out column by column as rows of two: 1,4 / 2,5 / 3,6.
    // With the flag 0 the header is copied as is and the source cells stay unchanged.
    EXPECT_EQ(cells_at(grid_copy, 6), (std::vector<std::uint8_t>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(cells_at(grid, 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

    // With the flag 1 the transposed cells end up in the source grid itself.
    call(game::bytegrid_transpose, {grid, grid_copy, 1});
    EXPECT_EQ(cells_at(grid, 6), (std::vector<std::uint8_t>{1, 4, 2, 5, 3, 6}));

    // An empty or negative extent copies the header only.
    for (std::int32_t h : {0, -2}) {
        put_grid(grid, 3, h, {9, 9, 9});
        // Pre-fills the copy's cells so the check below can see that no cell was written.
        put_bytes(grid_copy + 8, std::vector<std::uint8_t>{7, 7, 7});
        call(game::bytegrid_transpose, {grid, grid_copy, 0});
        EXPECT_EQ(u32_at(grid_copy + 4), static_cast<std::uint32_t>(h));
        EXPECT_EQ(cells_at(grid_copy, 3), (std::vector<std::uint8_t>{7, 7, 7}));
    }
}

}  // namespace
