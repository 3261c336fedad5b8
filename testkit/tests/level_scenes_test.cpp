// The scene blocks of the synthetic level data: the cell grid's bounds and rectangles, the
// cell data, and the per-cell extra tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "testkit/level_scenes.hpp"

namespace {

// The reader treats the block's bytes as big-endian words, high byte first.
struct SceneBlockReader {
    const testkit::LevelBytes& bytes;

    std::uint32_t word(std::uint32_t at) const {
        const auto* b = bytes.data().data() + at;
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
    }
    float f32(std::uint32_t at) const {
        const std::uint32_t w = word(at);
        float f = 0.0f;
        // The copy reinterprets the word's bits as a float, with no numeric conversion.
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
    // Entry offsets count from the block's own start, after its count word.
    std::uint32_t entry(std::uint32_t block, std::uint32_t i) const { return block + word(block + 4 + 4 * i); }
};

TEST(LevelScenesTest, GridBoundsAndRectanglesGoRowByRow) {
    // The grid has 3 columns and 2 rows, its first column at -50, its first row at 10 and cells 20
    // wide. So column 2 spans -10 to 10 and row 1 spans 30 to 50.
    const testkit::LevelBytes grid = testkit::cell_grid_block({3, 2, -50.0f, 10.0f, 20.0f});
    const SceneBlockReader r{grid};
    ASSERT_EQ(r.word(0), 5u);
    const std::uint32_t column_min = r.entry(0, 0), column_max = r.entry(0, 1);
    const std::uint32_t row_min = r.entry(0, 2), row_max = r.entry(0, 3), cells = r.entry(0, 4);
    EXPECT_EQ(r.word(column_min + 4), 3u);
    EXPECT_EQ(r.f32(column_min + 8 + 4 * 2), -10.0f);
    EXPECT_EQ(r.f32(column_max + 8 + 4 * 2), 10.0f);
    EXPECT_EQ(r.word(row_min + 4), 2u);
    EXPECT_EQ(r.f32(row_min + 8 + 4), 30.0f);
    EXPECT_EQ(r.f32(row_max + 8), 30.0f);
    // The cells chunk begins with a record size of 20 and a cell count of 6, that is 3 × 2.
    EXPECT_EQ(r.word(cells), 20u);
    EXPECT_EQ(r.word(cells + 4), 6u);
    // Cell 4 is row 1 times 3 columns plus column 1. Its bounds come out as -30 to -10 and 30 to
    // 50.
    const std::uint32_t cell4 = cells + 8 + 20 * 4;  // row 1, column 1
    EXPECT_EQ(r.f32(cell4), -30.0f);
    EXPECT_EQ(r.f32(cell4 + 4), 30.0f);
    EXPECT_EQ(r.f32(cell4 + 8), -10.0f);
    EXPECT_EQ(r.f32(cell4 + 12), 50.0f);
    EXPECT_EQ(r.word(cell4 + 16), 0u);
}

TEST(LevelScenesTest, EachCellGetsItsBlockAndAnExtraEntryPerModel) {
    std::vector<testkit::CellSources> cells(2);
    cells[0].compact_models.resize(1, testkit::LevelBytes(testkit::compact_model_source_size));
    cells[0].full_models.resize(2, testkit::LevelBytes(testkit::full_model_source_size));
    const testkit::LevelBytes data = testkit::cell_data_block(cells);
    const testkit::LevelBytes extras = testkit::cell_extra_tables(cells);
    const SceneBlockReader d{data}, e{extras};
    ASSERT_EQ(d.word(0), 2u);
    EXPECT_EQ(d.word(d.entry(0, 0)), 5u);                  // a cell block of five chunks
    EXPECT_EQ(d.word(d.entry(d.entry(0, 0), 1) + 4), 2u);  // two full model sources
    ASSERT_EQ(e.word(0), 2u);
    // Cell 0's extra table has 3 entries, one for each model: 1 compact plus 2 full.
    EXPECT_EQ(e.word(e.entry(0, 0)), 3u);
    // Cell 1 has no models, so its table holds a count of zero.
    EXPECT_EQ(e.word(e.entry(0, 1)), 0u);
}

}  // namespace
