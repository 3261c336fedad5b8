// Byte grids: an 8-byte header {width, height} (s32 each) followed by width x height
// cells.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t width = 0;
constexpr std::uint32_t height = 4;
constexpr std::uint32_t cells = 8;

std::int32_t cell_count(const std::uint8_t* rdram, std::uint32_t grid) {
    const auto w = static_cast<std::uint32_t>(vexo::load_s32(rdram, grid + width));
    const auto h = static_cast<std::uint32_t>(vexo::load_s32(rdram, grid + height));
    return static_cast<std::int32_t>(w * h);
}

std::int32_t total_size(const std::uint8_t* rdram, std::uint32_t grid) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cell_count(rdram, grid)) + cells);
}

}  // namespace

// a0 grid; v0 = its size in bytes, header included.
GAME_FUNCTION(bytegrid_total_size) { vexo::return_s32(ctx, total_size(rdram, vexo::arg_u32(ctx, 0))); }

// a0 grid, a1 address out, a2 size out.
GAME_FUNCTION(bytegrid_extent) {
    const std::uint32_t grid = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 1), grid);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 2), static_cast<std::uint32_t>(total_size(rdram, grid)));
}

// a0 grid, a1 cell count out; v0 = the first cell.
GAME_FUNCTION(bytegrid_cells) {
    const std::uint32_t grid = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 1), static_cast<std::uint32_t>(cell_count(rdram, grid)));
    vexo::return_s32(ctx, static_cast<std::int32_t>(grid + cells));
}

// a0 source, a1 destination, a2 copy-back flag. The source's w columns of h bytes come out
// as h rows of w bytes under the same header.
GAME_FUNCTION(bytegrid_transpose) {
    const std::uint32_t src = vexo::arg_u32(ctx, 0);
    const std::uint32_t dst = vexo::arg_u32(ctx, 1);
    const bool back = vexo::arg_u32(ctx, 2) != 0;
    abi::call(rdram, ctx, memcpy, {dst, src, cells});
    const std::int32_t w = vexo::load_s32(rdram, src + width);
    const std::int32_t h = vexo::load_s32(rdram, src + height);
    std::uint32_t k = 0;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t from = src + cells + static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(x) * static_cast<std::uint32_t>(h);
            vexo::store_u8(rdram, dst + cells + k, vexo::load_u8(rdram, from));
            ++k;
        }
    }
    if (back) {
        const std::uint32_t size = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h) + cells;
        abi::call(rdram, ctx, memcpy, {src, dst, size});
    }
}

}  // namespace game
