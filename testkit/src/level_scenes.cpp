/*
 * Builds scene-level byte blocks from grid and cell descriptions. cell_grid_block lays out a
 * uniform grid as four tables of edge coordinates plus a table of per-cell rectangles.
 * cell_data_block and cell_extra_tables emit one nested section per cell, and scene_name_entry
 * emits a two-word reference to a name's text. All of these join their sections through
 * ChunkedBlock.
 */
#include "testkit/level_scenes.hpp"

namespace testkit {

namespace {

// Returns count floats in a table of 4-byte entries, where entry i is first + step*i + width. A
// width of 0 gives the lower edges and a width of step gives the upper edges; for example, first
// 10, step 5 and width 5 give 15, 20, 25 and so on.
LevelBytes bounds(std::int32_t count, float first, float step, float width) {
    std::vector<LevelBytes> values;
    for (std::int32_t i = 0; i < count; ++i) {
        LevelBytes v(4);
        v.f32(0, first + step * static_cast<float>(i) + width);
        values.push_back(v);
    }
    return counted_table(4, values);
}

}  // namespace

LevelBytes cell_grid_block(const CellGrid& grid) {
    const float s = grid.cell_size;
    std::vector<LevelBytes> cells;
    // Cells are emitted row by row, so the cell at (row, column) is entry row*columns + column.
    for (std::int32_t row = 0; row < grid.rows; ++row) {
        for (std::int32_t column = 0; column < grid.columns; ++column) {
            const float x = grid.min_x + s * static_cast<float>(column);
            const float z = grid.min_z + s * static_cast<float>(row);
            // Each cell entry is 20 bytes; min x, min z, max x and max z fill the first 16, and
            // bytes 16 to 19 are not written.
            LevelBytes cell(20);
            cell.f32(0, x).f32(4, z).f32(8, x + s).f32(12, z + s);
            cells.push_back(cell);
        }
    }
    ChunkedBlock block;
    // The section order is column lower edges, column upper edges, row lower edges, row upper
    // edges, then the cell table.
    block.add(bounds(grid.columns, grid.min_x, s, 0.0f));
    block.add(bounds(grid.columns, grid.min_x, s, s));
    block.add(bounds(grid.rows, grid.min_z, s, 0.0f));
    block.add(bounds(grid.rows, grid.min_z, s, s));
    block.add(counted_table(20, cells));
    return block.bytes();
}

LevelBytes cell_data_block(const std::vector<CellSources>& cells) {
    ChunkedBlock block;
    for (const CellSources& cell : cells) block.add(cell_block(cell));
    return block.bytes();
}

LevelBytes cell_extra_tables(const std::vector<CellSources>& cells) {
    ChunkedBlock block;
    for (const CellSources& cell : cells) {
        ChunkedBlock extras;
        const std::size_t models = cell.compact_models.size() + cell.full_models.size();
        // Each cell gets one zero word for each of its models, with compact and full models
        // counted together.
        for (std::size_t k = 0; k < models; ++k) extras.add(LevelBytes::words({0}));
        block.add(extras);
    }
    return block.bytes();
}

LevelBytes scene_name_entry(std::uint32_t text_address, std::string_view name) {
    // Holds only the text's address and the name's length; the name's characters are not written
    // here.
    return LevelBytes::words({text_address, static_cast<std::uint32_t>(name.size())});
}

}  // namespace testkit
