#pragma once
// Blocks of a scene's directory beyond geometry and paths: the cell grid (column and row
// bounds and one rectangle per cell), the cell data (one cell block per cell), the cells'
// per-model extra tables, and the scene's name entry.

#include <cstdint>
#include <string_view>
#include <vector>

#include "testkit/level_bytes.hpp"
#include "testkit/level_cells.hpp"

namespace testkit {

// A regular grid of `columns` x `rows` square cells of side `cell_size` from (min_x, min_z);
// cells are numbered row by row.
struct CellGrid {
    std::int32_t columns = 1, rows = 1;
    float min_x = 0.0f, min_z = 0.0f, cell_size = 100.0f;
};

// Chunks: column minima, column maxima, row minima, row maxima (each a counted f32 table),
// then the 20-byte cell rectangles {min x, min z, max x, max z, never loaded = 0}.
LevelBytes cell_grid_block(const CellGrid& grid);

// One cell block per cell, in cell order.
LevelBytes cell_data_block(const std::vector<CellSources>& cells);

// Per cell an offset table with one (empty) entry per cell model, compact ones first.
LevelBytes cell_extra_tables(const std::vector<CellSources>& cells);

// The name entry: the address of the text and its length without the terminating zero.
LevelBytes scene_name_entry(std::uint32_t text_address, std::string_view name);

}  // namespace testkit
