// Rewriting the 4-bit pixels of an image through a 16-entry table: every frame, every
// tile of it, every byte of two pixels. Images 5 and 7 get it as soon as they are read.

#include <cstdint>

#include "../gfx/image_lookup.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t image5_table = 0x80104DF4;
constexpr std::uint32_t image7_table = 0x80104E04;
constexpr std::uint32_t frames_remapped = 256;  // frame indices wrap at the image's count

// Frame data: u16 tile columns, u16 tile rows, tiles from +8; a tile: u32 width, u32
// height, then width * height / 2 bytes.
constexpr std::uint32_t frame_columns = 0x0;
constexpr std::uint32_t frame_rows = 0x2;
constexpr std::uint32_t frame_tiles = 0x8;
constexpr std::uint32_t tile_width = 0x0;
constexpr std::uint32_t tile_height = 0x4;
constexpr std::uint32_t tile_pixels = 0x8;

void remap_tile_bytes(std::uint8_t* rdram, std::uint32_t at, std::uint32_t count, std::uint32_t table) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t byte = vexo::load_u8(rdram, at + i);
        const std::uint32_t hi = vexo::load_u8(rdram, table + (byte >> 4));
        const std::uint32_t lo = vexo::load_u8(rdram, table + (byte & 0xF));
        vexo::store_u8(rdram, at + i, static_cast<std::uint8_t>((hi << 4) | lo));
    }
}

void remap_image(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handle, std::uint32_t table) {
    for (std::uint32_t f = 0; f < frames_remapped; ++f) {
        const std::uint32_t frame = image_lookup::frame(rdram, ctx, handle, f).data;
        if (frame == 0) continue;
        const std::uint32_t tiles = std::uint32_t{vexo::load_u16(rdram, frame + frame_columns)} *
                                    vexo::load_u16(rdram, frame + frame_rows);
        std::uint32_t tile = frame + frame_tiles;
        for (std::uint32_t t = 0; t < tiles; ++t) {
            const std::uint32_t bytes =
                vexo::load_u32(rdram, tile + tile_width) * vexo::load_u32(rdram, tile + tile_height) / 2;
            remap_tile_bytes(rdram, tile + tile_pixels, bytes, table);
            tile += tile_pixels + bytes;
        }
    }
}

// The completion routine of a remapped image: a0 context word, a1 cache entry.
void remap_when_read(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table) {
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    if (abi::call(rdram, ctx, res_fetch, {entry, 0}) == 0) return;
    remap_image(rdram, ctx, vexo::load_u32(rdram, entry), table);
}

}  // namespace

// a0 not used, a1 image handle, a2 16-byte table.
GAME_FUNCTION(image_remap_nibbles) { remap_image(rdram, ctx, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)); }

GAME_FUNCTION(image_remap_cb_5) { remap_when_read(rdram, ctx, image5_table); }

GAME_FUNCTION(image_remap_cb_7) { remap_when_read(rdram, ctx, image7_table); }

}  // namespace game
