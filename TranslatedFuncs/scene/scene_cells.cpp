// The grid cells under the view: requesting their data from the resource cache into the
// loaded-cell table, and entering their models and objects in the frame's draw list.

#include "../support/abi.hpp"
#include "frame_visibility.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace fd = frame_driver;
using abi::call;

// Ordinary cells pass cell_request_flags and 0 as the last res_get argument; the camera cell
// passes 0 flags and synchronous.
constexpr std::uint32_t cell_request_flags = 8;
constexpr std::uint32_t synchronous = 1;

// The grid of the loaded scene: column bounds in x, row bounds in z, the cell entries.
struct Grid {
    // The counts come from the count words of the column_min and row_min chunks. The four bound
    // fields are addresses of float arrays, 4 bytes per entry, and cells is the address of the
    // first cell entry.
    std::int32_t columns;
    std::int32_t rows;
    std::uint32_t column_min;
    std::uint32_t column_max;
    std::uint32_t row_min;
    std::uint32_t row_max;
    std::uint32_t cells;

    std::uint32_t cell(std::int32_t row, std::int32_t column) const {
        // Row-major: with 8 columns, row 2 and column 3 give index 19, which is cells + 19 ×
        // cell_size.
        return cells + fd::grid::cell_size * static_cast<std::uint32_t>(row * columns + column);
    }
};

// The max chunks' own count words are not read; their arrays are indexed with the counts of the
// min chunks.
Grid read_grid(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w) {
    const std::uint32_t block = vexo::load_u32(rdram, w + fd::world::grid);
    auto chunk = [&](std::uint32_t index) { return call(rdram, ctx, chunk_ptr, {block, index}); };
    const std::uint32_t columns = chunk(fd::grid::column_min);
    const std::uint32_t column_max = chunk(fd::grid::column_max);
    const std::uint32_t rows = chunk(fd::grid::row_min);
    const std::uint32_t row_max = chunk(fd::grid::row_max);
    const std::uint32_t cells = chunk(fd::grid::cells);
    return {vexo::load_s32(rdram, columns + fd::grid::count_word),
            vexo::load_s32(rdram, rows + fd::grid::count_word),
            columns + fd::grid::values,
            column_max + fd::grid::values,
            rows + fd::grid::values,
            row_max + fd::grid::values,
            cells + fd::grid::values};
}

// i is not range-checked here; callers keep it within the column or row count.
float bound(const std::uint8_t* rdram, std::uint32_t array, std::int32_t i) {
    return vexo::load_f32(rdram, array + 4 * static_cast<std::uint32_t>(i));
}

// Entry `index` of an offset table and its size, rebased on the world word `base`.
std::uint32_t data_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t base,
                         std::uint32_t index, std::uint32_t size_out) {
    // size_out is a stack address; the size stored there is read back by the caller for res_get.
    return call(rdram, ctx, chunk_ptr_size_rebased, {table, base, index, size_out});
}

void stream_camera_cell(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, const Grid& grid, std::uint32_t head) {
    // Cleared first, so any early return leaves the camera cell marked as not loaded.
    vexo::store_u32(rdram, w + fd::world::camera_cell_loaded, 0);
    // Only a camera_cell_grid value of exactly 1 streams a camera cell.
    if (vexo::load_s32(rdram, w + fd::world::camera_cell_grid) != 1) return;
    const float dx = vexo::load_f32(rdram, head + fd::camera::x) - vexo::load_f32(rdram, w + fd::world::camera_cell_origin);
    const float dz =
        vexo::load_f32(rdram, head + fd::camera::z) - vexo::load_f32(rdram, w + fd::world::camera_cell_origin + 4);
    // x 250 with origin 50 and size 100 gives column 2. Truncation goes toward zero, so dx between
    // -100 and 0 also gives column 0.
    const std::int32_t column = abi::truncate_to_s32(dx / vexo::load_f32(rdram, w + fd::world::camera_cell_size));
    const std::int32_t row = abi::truncate_to_s32(dz / vexo::load_f32(rdram, w + fd::world::camera_cell_size + 4));
    // An out-of-grid camera leaves the stored handle from the previous call untouched.
    if (column < 0 || column >= grid.columns || row < 0 || row >= grid.rows) return;

    // 8 bytes on the game stack receive the entry's size from data_entry.
    const abi::StackFrame frame(ctx, 8);
    const std::uint32_t entry =
        data_entry(rdram, ctx, vexo::load_u32(rdram, w + fd::world::camera_cell_data),
                   vexo::load_u32(rdram, w + fd::world::camera_cell_base),
                   static_cast<std::uint32_t>(row * grid.columns + column + 1), frame.at(0));
    const std::uint32_t handle =
        call(rdram, ctx, res_get,
             {entry, entry, vexo::load_u32(rdram, frame.at(0)), 0, w, fd::default_completion, fd::camera_cell_tag,
              synchronous});
    // Stored even when 0, and in that case the loaded flag stays 0.
    vexo::store_u32(rdram, w + fd::world::camera_cell_handle, handle);
    if (handle == 0) return;
    vexo::store_u32(rdram, w + fd::world::camera_cell_loaded, 1);
    // cellgrid_load gets the address of the camera position, not its values.
    call(rdram, ctx, cellgrid_load,
         {w + fd::world::camera_cell_record, static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row),
          vexo::load_u32(rdram, handle), head + fd::camera::x});
}

// True when any camera box overlaps the cell's x–z rectangle. The comparisons are strict, so boxes
// that only touch an edge do not count.
bool under_a_camera(const std::uint8_t* rdram, std::uint32_t head, std::uint32_t cell) {
    const float min_x = vexo::load_f32(rdram, cell + fd::grid::cell_min_x);
    const float min_z = vexo::load_f32(rdram, cell + fd::grid::cell_min_z);
    const float max_x = vexo::load_f32(rdram, cell + fd::grid::cell_max_x);
    const float max_z = vexo::load_f32(rdram, cell + fd::grid::cell_max_z);
    // Walks the camera list through next until a null link.
    for (std::uint32_t cam = head; cam != 0; cam = vexo::load_u32(rdram, cam + fd::camera::next)) {
        const std::uint32_t box = cam + fd::camera::box;
        // Box offsets 0 and 12 are the minimum and maximum x, and 8 and 20 the minimum and maximum
        // z, the same layout used for the view box.
        if (vexo::load_f32(rdram, box) < max_x && vexo::load_f32(rdram, box + 12) > min_x &&
            vexo::load_f32(rdram, box + 8) < max_z && vexo::load_f32(rdram, box + 20) > min_z)
            return true;
    }
    return false;
}

// Requests the cell's data; a cell whose data is here joins the loaded-cell table.
void request_cell(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, std::uint32_t cell, std::int32_t index,
                  std::int32_t column, std::int32_t row) {
    const abi::StackFrame frame(ctx, 8);
    const std::uint32_t entry =
        data_entry(rdram, ctx, vexo::load_u32(rdram, w + fd::world::cell_data), vexo::load_u32(rdram, w + fd::world::cell_base),
                   static_cast<std::uint32_t>(index), frame.at(0));
    const std::uint32_t handle =
        call(rdram, ctx, res_get,
             {entry, entry, vexo::load_u32(rdram, frame.at(0)), cell_request_flags, static_cast<std::uint32_t>(index),
              fd::cell_completion, fd::cell_tag, 0});
    // A null handle, or a handle whose first word is still 0, leaves the cell out of the table for
    // this frame. That first word is the data pointer scene_cells_collect reads.
    if (handle == 0 || vexo::load_u32(rdram, handle) == 0) return;
    const std::uint32_t n = vexo::load_u32(rdram, w + fd::world::cell_count);
    // No bound is checked here; stream_cells stops calling once the count reaches capacity.
    const std::uint32_t slot = w + fd::world::loaded_cells + fd::loaded_cell::size * n;
    vexo::store_u32(rdram, slot + fd::loaded_cell::handle, handle);
    vexo::store_u32(rdram, slot + fd::loaded_cell::entry, cell);
    vexo::store_u16(rdram, slot + fd::loaded_cell::column, static_cast<std::uint16_t>(column));
    vexo::store_u16(rdram, slot + fd::loaded_cell::row, static_cast<std::uint16_t>(row));
    vexo::store_u32(rdram, w + fd::world::cell_count, n + 1);
}

void stream_cells(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, const Grid& grid, std::uint32_t head) {
    const std::uint32_t view = fd::view_box;
    const float view_min_x = vexo::load_f32(rdram, view);
    const float view_min_z = vexo::load_f32(rdram, view + 8);
    const float view_max_x = vexo::load_f32(rdram, view + 12);
    const float view_max_z = vexo::load_f32(rdram, view + 20);
    std::int32_t c0 = 0;
    while (c0 < grid.columns && bound(rdram, grid.column_max, c0) < view_min_x) ++c0;
    std::int32_t c1 = grid.columns - 1;
    while (c1 >= 0 && bound(rdram, grid.column_min, c1) > view_max_x) --c1;
    std::int32_t r0 = 0;
    while (r0 < grid.rows && bound(rdram, grid.row_max, r0) < view_min_z) ++r0;
    std::int32_t r1 = grid.rows - 1;
    while (r1 >= 0 && bound(rdram, grid.row_min, r1) > view_max_z) --r1;

    // Reset first, so the table holds only cells requested this frame.
    vexo::store_u32(rdram, w + fd::world::cell_count, 0);
    for (std::int32_t row = r0; row <= r1; ++row) {
        for (std::int32_t column = c0; column <= c1; ++column) {
            const std::uint32_t cell = grid.cell(row, column);
            // Cells with this word set are never requested.
            if (vexo::load_s32(rdram, cell + fd::grid::cell_never_streamed) != 0) continue;
            if (!under_a_camera(rdram, head, cell)) continue;
            request_cell(rdram, ctx, w, cell, row * grid.columns + column, column, row);
            // Once the table is full, the remaining cells are not requested this frame.
            if (vexo::load_s32(rdram, w + fd::world::cell_count) >= fd::loaded_cell::capacity) return;
        }
    }
}

std::uint32_t records_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, std::uint32_t chunk,
                         std::uint32_t* count) {
    const std::uint32_t at = call(rdram, ctx, chunk_ptr, {data, chunk});
    *count = vexo::load_u32(rdram, at + fd::cell_data::count_word);
    return at + fd::cell_data::first;
}

void collect_models(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, const fd::KindMasks& masks,
                    std::uint32_t data) {
    std::uint32_t count = 0;
    const std::uint32_t first = records_of(rdram, ctx, data, fd::cell_data::models, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t model = first + fd::cell_data::model_size * i;
        const std::uint32_t bits = fd::kind_bits_of(rdram, vexo::load_u32(rdram, model + fd::cell_data::model_type));
        // A model must pass both kind masks and overlap the view box. It is then touched, but
        // drawn only when obj_kind_predicate returns nonzero.
        if (!fd::passes(masks, bits) || !fd::boxes_overlap(rdram, model + fd::cell_data::model_box, fd::view_box))
            continue;
        call(rdram, ctx, obj_model_touch, {model});
        if (call(rdram, ctx, obj_kind_predicate, {model}) != 0) fd::append_to_draw_list(rdram, w, model);
    }
}

// The light of a cell object is taken again at its centre height when the game state changed.
void relight(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, std::uint32_t obj) {
    call(rdram, ctx, util_1361, {obj});
    // util_1361 leaves its result in f0. That value is scaled by the double height_factor, and the
    // sum with the object's y is done in double and then narrowed to float.
    const double height = static_cast<double>(vexo::fpr_f32(ctx, 0)) * vexo::load_f64(rdram, fd::height_factor);
    const std::uint32_t position = obj + fd::cell_data::object_position;
    // 16 bytes of game stack hold the 12-byte point given to scene_helper_c.
    const abi::StackFrame frame(ctx, 16);
    const std::uint32_t point = frame.at(0);
    vexo::store_f32(rdram, point, vexo::load_f32(rdram, position));
    vexo::store_f32(rdram, point + 4,
                    static_cast<float>(static_cast<double>(vexo::load_f32(rdram, position + 4)) + height));
    vexo::store_f32(rdram, point + 8, vexo::load_f32(rdram, position + 8));
    call(rdram, ctx, scene_helper_c, {w, point, obj + fd::cell_data::object_height_record});
}

void collect_objects(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t w, const fd::KindMasks& masks,
                     std::uint32_t data) {
    std::uint32_t count = 0;
    const std::uint32_t first = records_of(rdram, ctx, data, fd::cell_data::objects, &count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t obj = first + fd::cell_data::object_size * i;
        const std::uint32_t bits = fd::kind_bits_of(rdram, vexo::load_u32(rdram, obj + fd::cell_data::object_type));
        // Objects are filtered by the first kind mask only, unlike models, which go through
        // fd::passes.
        if ((bits & masks.first) == 0) continue;
        if ((vexo::load_u16(rdram, obj + fd::cell_data::object_flags) & fd::cell_data::object_excluded) != 0) continue;
        call(rdram, ctx, obj_clear_dl_1c8, {obj});
        // Relighting happens before the view test, so objects outside the view are relit as well.
        if (vexo::load_u32(rdram, fd::state_changed) != 0) relight(rdram, ctx, w, obj);
        // Only objects overlapping the view box are prepared and added to the draw list.
        if (!fd::boxes_overlap(rdram, obj + fd::cell_data::object_box, fd::view_box)) continue;
        call(rdram, ctx, obj_prepare_draw, {obj});
        fd::append_to_draw_list(rdram, w, obj);
    }
}

}  // namespace

// a0 world record.
GAME_FUNCTION(scene_cells_stream) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const std::uint32_t head = vexo::load_u32(rdram, fd::active_cameras);
    // With no active camera nothing is requested, and both cell counts keep their values.
    if (head == 0) return;
    const Grid grid = read_grid(rdram, ctx, w);
    stream_camera_cell(rdram, ctx, w, grid, head);
    stream_cells(rdram, ctx, w, grid, head);
    // The previous count is recorded right after streaming; scene_lists_end_frame records it again
    // later in the frame.
    vexo::store_u32(rdram, w + fd::world::previous_cell_count, vexo::load_u32(rdram, w + fd::world::cell_count));
}

// a0 world record.
GAME_FUNCTION(scene_cells_collect) {
    const std::uint32_t w = vexo::arg_u32(ctx, 0);
    const fd::KindMasks masks = fd::kind_masks(rdram);
    const std::uint32_t cells = vexo::load_u32(rdram, w + fd::world::cell_count);
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint32_t handle =
            vexo::load_u32(rdram, w + fd::world::loaded_cells + fd::loaded_cell::size * i + fd::loaded_cell::handle);
        // Each table entry was added only when this word was nonzero at request time.
        const std::uint32_t data = vexo::load_u32(rdram, handle);
        collect_models(rdram, ctx, w, masks, data);
        collect_objects(rdram, ctx, w, masks, data);
    }
    // Placed objects are collected after the cell contents, so they follow them in the draw list.
    call(rdram, ctx, objpool_collect, {w + fd::world::placed_objects, w});
}

}  // namespace game
