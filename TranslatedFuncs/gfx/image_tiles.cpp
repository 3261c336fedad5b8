// The tile walk of a frame: rows top to bottom, tiles left to right, each row as high as
// its last tile; and the frame draws that run it with one fixed writer.

#include "image_tiles.hpp"

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "image_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game::image_tiles {

namespace {

// True for the two writers whose tiles carry a 16-bit colour plane followed by a 4-bit mask; this
// changes both which texrect routine is called and how far each tile's data reaches.
bool masked(Writer writer) { return writer == Writer::masked_unit || writer == Writer::masked_scaled; }

// A tile header at `addr` holds a u32 width and a u32 height, and its texel data follows at offset
// 8.
struct Tile {
    std::uint32_t addr;
    std::uint32_t w;
    std::uint32_t h;

    std::uint32_t texels() const { return addr + image::tile_texels; }
    // The mask follows the colour texels, which take 2 bytes each: for a 16x8 tile that is 256
    // bytes past texels().
    std::uint32_t mask() const { return texels() + 2 * w * h; }
    // Tiles are packed back to back, so the next header follows this tile's data. A 16x8 masked
    // tile ends 8 + 256 + 64 = 328 bytes after `addr`; a plain 4-bit tile of that size ends after
    // 8 + 64 = 72 bytes.
    std::uint32_t next(bool with_mask) const {
        const std::uint32_t intensity_bytes = (w * h) >> 1;
        return texels() + (with_mask ? 2 * w * h : 0) + intensity_bytes;
    }
};

Tile tile_at(const std::uint8_t* rdram, std::uint32_t addr) {
    return {addr, vexo::load_u32(rdram, addr + image::tile_width), vexo::load_u32(rdram, addr + image::tile_height)};
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint32_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// Calls `draw_tile(tile)` for each tile in order and `end_row(h)` after each row, h being
// the height of the row's last tile.
template <typename DrawTile, typename EndRow>
void walk(const std::uint8_t* rdram, std::uint32_t frame, bool with_mask, DrawTile draw_tile, EndRow end_row) {
    // Each tile's address depends on the sizes of all earlier tiles, so the grid can only be read
    // in this order, starting at first_tile.
    const std::uint32_t per_row = vexo::load_u16(rdram, frame + image::tiles_per_row);
    const std::uint32_t rows = vexo::load_u16(rdram, frame + image::rows);
    std::uint32_t at = frame + image::first_tile;
    for (std::uint32_t row = 0; row < rows; ++row) {
        std::uint32_t last_height = 0;
        for (std::uint32_t i = 0; i < per_row; ++i) {
            const Tile tile = tile_at(rdram, at);
            draw_tile(tile);
            last_height = tile.h;
            at = tile.next(with_mask);
        }
        // With zero tiles per row, end_row is never called and the position does not move.
        // Otherwise a row advances only by its last tile's height.
        if (per_row != 0) end_row(last_height);
    }
}

}  // namespace

// Only kind 0 selects the masked writers; every other kind is drawn as plain intensity tiles.
Writer writer_for(std::uint8_t kind, bool scaled) {
    if (kind == image::kind_colour_masked) return scaled ? Writer::masked_scaled : Writer::masked_unit;
    return scaled ? Writer::plain_scaled : Writer::plain_unit;
}

void draw_unit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t frame, Writer writer, std::int32_t x0,
               std::int32_t y0) {
    const bool with_mask = masked(writer);
    std::int32_t x = x0;
    std::int32_t row_y = y0;
    walk(
        rdram, frame, with_mask,
        [&](const Tile& tile) {
            // Each tile's y is cut to 16 signed bits when it is passed on: a row_y of 32776
            // reaches the writer as -32760.
            const std::int32_t y = static_cast<std::int16_t>(row_y);
            if (with_mask) {
                abi::call(rdram, ctx, gfx2d_texrect_a, {tile.texels(), tile.mask(), word(x), word(y), tile.w, tile.h});
            } else {
                abi::call(rdram, ctx, gfx2d_texrect_c, {tile.texels(), word(x), word(y), tile.w, tile.h});
            }
            // x is a whole-pixel offset and, unlike y, is not cut to 16 bits.
            x += static_cast<std::int32_t>(tile.w);
        },
        [&](std::uint32_t h) {
            // The stored row_y is cut before the height is added, so it can exceed the 16-bit
            // range until the next tile's cut.
            row_y = static_cast<std::int16_t>(row_y) + static_cast<std::int32_t>(h);
            x = x0;
        });
}

void draw_scaled(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t frame, Writer writer, float x0, float y0,
                 float sx, float sy) {
    const bool with_mask = masked(writer);
    float x = x0;
    float y = y0;
    walk(
        rdram, frame, with_mask,
        [&](const Tile& tile) {
            if (with_mask) {
                abi::call(rdram, ctx, gfx2d_texrect_b,
                          {tile.texels(), tile.mask(), bits(x), bits(y), tile.w, tile.h, bits(sx), bits(sy)});
            } else {
                abi::call(rdram, ctx, gfx2d_texrect_d, {tile.texels(), bits(x), bits(y), tile.w, tile.h, bits(sx), bits(sy)});
            }
            // The scaled walk advances by the scaled tile width, with no truncation between tiles.
            x += static_cast<float>(tile.w) * sx;
        },
        [&](std::uint32_t h) {
            y += static_cast<float>(h) * sy;
            x = x0;
        });
}

}  // namespace game::image_tiles

namespace game {

namespace {

using vexo::arg_u32;

// The routine's x and y are the low 16 bits of a1 and a2, taken as signed.
std::int32_t s16_arg(const MipsContext* ctx, unsigned n) { return static_cast<std::int16_t>(arg_u32(ctx, n)); }
float f32_arg(const MipsContext* ctx, unsigned n) { return std::bit_cast<float>(arg_u32(ctx, n)); }

void draw_unit_tiles(std::uint8_t* rdram, MipsContext* ctx, image_tiles::Writer writer) {
    image_tiles::draw_unit(rdram, ctx, arg_u32(ctx, 0), writer, s16_arg(ctx, 1), s16_arg(ctx, 2));
}

void draw_scaled_tiles(std::uint8_t* rdram, MipsContext* ctx, image_tiles::Writer writer) {
    // a0 to a3 already hold the frame, x, y and the x scale, so the y scale comes from the first
    // stack slot.
    image_tiles::draw_scaled(rdram, ctx, arg_u32(ctx, 0), writer, f32_arg(ctx, 1), f32_arg(ctx, 2), f32_arg(ctx, 3),
                             std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 0)));
}

}  // namespace

// a0 frame data, a1 x, a2 y.
GAME_FUNCTION(gfx2d_draw_tiles_a) { draw_unit_tiles(rdram, ctx, image_tiles::Writer::masked_unit); }
// a0 frame data, a1 x, a2 y, a3 x scale (floats); stack: y scale.
GAME_FUNCTION(gfx2d_draw_tiles_b) { draw_scaled_tiles(rdram, ctx, image_tiles::Writer::masked_scaled); }
// The c and d routines take the same arguments as a and b but draw 4-bit intensity tiles without a
// mask.
GAME_FUNCTION(gfx2d_draw_tiles_c) { draw_unit_tiles(rdram, ctx, image_tiles::Writer::plain_unit); }
GAME_FUNCTION(gfx2d_draw_tiles_d) { draw_scaled_tiles(rdram, ctx, image_tiles::Writer::plain_scaled); }

}  // namespace game
