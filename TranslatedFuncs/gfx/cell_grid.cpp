// The cell grid of a region: 17 x 17 cells around a centre cell, each empty, full, or a
// bit set with one bit per item, packed in the level's region block and read through the
// bit reader that begins the grid record.

#include <bit>
#include <cstdint>
#include <optional>

#include "../support/abi.hpp"
#include "../world/bit_reader_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cell_grid {
inline constexpr std::uint32_t reader = 0x00;    // bit reader: stream, bit position
inline constexpr std::uint32_t centre_x = 0x08;  // s32
inline constexpr std::uint32_t centre_z = 0x0C;  // s32
inline constexpr std::uint32_t state = 0x10;     // u32: cell being read bit by bit
inline constexpr std::uint32_t set_bits = 0x14;  // u32
inline constexpr std::uint32_t cells = 0x18;     // s16 x 289, row-major by z
}  // namespace cell_grid

constexpr std::int64_t reach = 8;
constexpr std::int64_t side = 2 * reach + 1;
constexpr std::uint32_t cell_count = side * side;
constexpr std::uint32_t box_words = 6;
constexpr std::uint32_t code_bits = 2;
constexpr std::uint32_t count_bits = 9;

constexpr std::int16_t empty = -3;
constexpr std::int16_t full = -2;
constexpr std::int16_t marked = -1;
constexpr std::int16_t codes[4] = {empty, full, 0, 3};

enum State : std::uint32_t { state_empty = 0, state_full = 1, state_set = 2, state_marked = 3 };

std::uint32_t read_bits(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t grid, std::uint32_t count) {
    return abi::call(rdram, ctx, game::bits_read, {grid + cell_grid::reader, count});
}

std::uint32_t position(const std::uint8_t* rdram, std::uint32_t grid) {
    return vexo::load_u32(rdram, grid + cell_grid::reader + bit_reader::position);
}

void set_position(std::uint8_t* rdram, std::uint32_t grid, std::uint32_t p) {
    vexo::store_u32(rdram, grid + cell_grid::reader + bit_reader::position, p);
}

// The cell value at (x, z), nothing outside the grid.
std::optional<std::int16_t> cell_at(const std::uint8_t* rdram, const MipsContext* ctx) {
    const std::uint32_t grid = vexo::arg_u32(ctx, 0);
    const std::int64_t dx = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)) - std::int64_t{vexo::load_s32(rdram, grid + cell_grid::centre_x)};
    const std::int64_t dz = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2)) - std::int64_t{vexo::load_s32(rdram, grid + cell_grid::centre_z)};
    if (dx <= -(reach + 1) || dx >= reach + 1 || dz <= -(reach + 1) || dz >= reach + 1) return std::nullopt;
    const auto index = static_cast<std::uint32_t>((dz + reach) * side + (dx + reach));
    return vexo::load_s16(rdram, grid + cell_grid::cells + 2 * index);
}

// Points the reader at the first region entry whose box strictly holds the point, after
// its box; at the default entry 0 when none does.
void choose_region(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t grid, std::uint32_t block, std::uint32_t point) {
    const auto count = static_cast<std::int32_t>(vexo::load_u32(rdram, block));
    const float p[3] = {vexo::load_f32(rdram, point), vexo::load_f32(rdram, point + 4), vexo::load_f32(rdram, point + 8)};
    for (std::int32_t i = 1; i < count; ++i) {
        abi::call(rdram, ctx, game::bits_init,
                  {grid + cell_grid::reader, abi::call(rdram, ctx, game::chunk_ptr, {block, static_cast<std::uint32_t>(i)})});
        float box[box_words];
        for (float& value : box) value = std::bit_cast<float>(read_bits(rdram, ctx, grid, 32));
        bool inside = true;
        for (int a = 0; a < 3; ++a) inside = inside && box[a] < p[a] && p[a] < box[3 + a];
        if (inside) return;
    }
    abi::call(rdram, ctx, game::bits_init, {grid + cell_grid::reader, abi::call(rdram, ctx, game::chunk_ptr, {block, 0})});
}

}  // namespace

// a0 grid, a1 centre x, a2 centre z, a3 region block; stack: the point (three floats)
// that chooses the region.
GAME_FUNCTION(cellgrid_load) {
    const std::uint32_t grid = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, grid + cell_grid::centre_x, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, grid + cell_grid::centre_z, vexo::arg_u32(ctx, 2));
    choose_region(rdram, ctx, grid, vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t cells = grid + cell_grid::cells;
    for (std::uint32_t i = 0; i < cell_count; ++i) {
        vexo::store_u16(rdram, cells + 2 * i, static_cast<std::uint16_t>(codes[read_bits(rdram, ctx, grid, code_bits)]));
    }
    for (std::uint32_t i = 0; i < cell_count; ++i) {
        if (vexo::load_s16(rdram, cells + 2 * i) != 0) continue;
        vexo::store_u16(rdram, cells + 2 * i, static_cast<std::uint16_t>(position(rdram, grid)));
        const std::uint32_t n = read_bits(rdram, ctx, grid, count_bits);
        set_position(rdram, grid, position(rdram, grid) + n);
    }
}

// a0 grid, a1 x, a2 z: v0 0 outside or empty, 1 full, 3 marked, 2 a bit set.
GAME_FUNCTION(cellgrid_kind) {
    const auto cell = cell_at(rdram, ctx);
    std::int32_t kind = 2;
    if (!cell || *cell == empty) {
        kind = 0;
    } else if (*cell == full) {
        kind = 1;
    } else if (*cell == marked) {
        kind = 3;
    }
    vexo::return_s32(ctx, kind);
}

// a0 grid, a1 x, a2 z, a3 bit index: v0 the item's bit in the cell, 0 outside.
GAME_FUNCTION(cellgrid_test) {
    const std::uint32_t grid = vexo::arg_u32(ctx, 0);
    const auto cell = cell_at(rdram, ctx);
    std::uint32_t bit = 0;
    if (cell && *cell == full) {
        bit = 1;
    } else if (cell && *cell != empty) {
        set_position(rdram, grid, static_cast<std::uint32_t>(*cell) + count_bits + vexo::arg_u32(ctx, 3));
        bit = read_bits(rdram, ctx, grid, 1);
    }
    vexo::return_s32(ctx, bit != 0 ? 1 : 0);
}

// a0 grid, a1 x, a2 z: starts reading the cell bit by bit; v0 0 outside, -1 empty, 1 full,
// 3 marked, else the number of bits of its set.
GAME_FUNCTION(cellgrid_iter_begin) {
    const std::uint32_t grid = vexo::arg_u32(ctx, 0);
    const auto cell = cell_at(rdram, ctx);
    if (!cell) {
        vexo::return_s32(ctx, 0);
        return;
    }
    std::uint32_t state = state_set;
    std::int32_t result = 0;
    if (*cell == empty) {
        state = state_empty;
        result = -1;
    } else if (*cell == marked) {
        state = state_marked;
        result = 3;
    } else if (*cell == full) {
        state = state_full;
        result = 1;
    } else {
        set_position(rdram, grid, static_cast<std::uint32_t>(*cell));
        const std::uint32_t n = read_bits(rdram, ctx, grid, count_bits);
        vexo::store_u32(rdram, grid + cell_grid::set_bits, n);
        result = static_cast<std::int32_t>(n);
    }
    vexo::store_u32(rdram, grid + cell_grid::state, state);
    vexo::return_s32(ctx, result);
}

// a0 grid: v0 the next bit of the cell being read (1 for a full cell, 0 otherwise).
GAME_FUNCTION(cellgrid_iter_next) {
    const std::uint32_t grid = vexo::arg_u32(ctx, 0);
    const std::uint32_t state = vexo::load_u32(rdram, grid + cell_grid::state);
    std::uint32_t bit = state == state_full ? 1 : 0;
    if (state == state_set) bit = read_bits(rdram, ctx, grid, 1);
    vexo::return_s32(ctx, bit != 0 ? 1 : 0);
}

}  // namespace game
