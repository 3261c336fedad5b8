// Preparing a texture file when it arrives from the cartridge: recolouring its palettes
// for the palette variant of the load and, for a request of one image, rebuilding a
// small file that holds only that image and its palette.

#include <cstdint>

#include "../core/request_records.hpp"
#include "../support/abi.hpp"
#include "chunk_calls.hpp"
#include "game/functions.hpp"
#include "texture_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;
using vexo::store_u32;

// Passed to every div_s32 call in this file.
constexpr std::uint32_t division_check = 0x002877D0;
constexpr std::uint32_t rebuilt_header = 24;  // the top table's room, 8-byte aligned
constexpr std::uint32_t rebuilt_bank_header = 16;

// Rounds up to a multiple of 8: 13 gives 16, 16 stays 16.
std::uint32_t round8(std::uint32_t size) { return (size + 7) & ~7u; }

// RGBA 5551: red bits 11-15, green 6-10, blue 1-5, alpha bit 0.
std::uint16_t recolour(std::uint16_t colour, std::uint32_t variant) {
    const std::uint32_t r = colour >> 11 & 31;
    const std::uint32_t g = colour >> 6 & 31;
    const std::uint32_t b = colour >> 1 & 31;
    const std::uint32_t alpha = colour & 1;
    const auto pack = [&](std::uint32_t nr, std::uint32_t ng, std::uint32_t nb) {
        return static_cast<std::uint16_t>(nr << 11 | ng << 6 | nb << 1 | alpha);
    };
    // Variant 1 swaps red and green, 2 copies red into green, 3 copies green into red. Variant 4
    // leaves red and green 0 and writes (8r + 8g + 8b) / 12, with bit 0 cleared, into the blue
    // field: 31, 31, 31 gives 744 / 12 = 62, blue 31. Other variants return the colour unchanged.
    switch (variant) {
    case 1: return pack(g, r, b);
    case 2: return pack(r, r, b);
    case 3: return pack(g, g, b);
    case 4: return static_cast<std::uint16_t>(((8 * r + 8 * g + 8 * b) / 12 & 0x3E) | alpha);
    default: return colour;
    }
}

using chunks::entry_with_size;
using chunks::Sized;

// Each palette entry's size in bytes, halved, gives its colour count; an odd last byte is left
// alone.
void recolour_palettes(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t palettes, std::uint32_t count,
                       std::uint32_t variant) {
    for (std::uint32_t p = 0; p < count; ++p) {
        const Sized palette = entry_with_size(rdram, ctx, palettes, p);
        for (std::uint32_t c = 0; c < palette.size / 2; ++c) {
            const std::uint32_t at = palette.addr + 2 * c;
            vexo::store_u16(rdram, at, recolour(vexo::load_u16(rdram, at), variant));
        }
    }
}

void copy(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t to, Sized from) {
    abi::call(rdram, ctx, game::memcpy, {to, from.addr, from.size});
}

// A file of the header, one image and one palette (or none) in place of the entry's
// whole file; the entry holds 0 when there is no memory for it.
void rebuild(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t entry, std::uint32_t file, Sized image,
             bool has_palette, Sized palette) {
    // Example: a 20-byte header puts the image bank at 24 + 24 = 48. A 100-byte image puts the
    // palette bank at 48 + round8(116) = 168, and a 32-byte palette adds 48 for a total of 216.
    // Without a palette, 8 bytes hold the bank's zero count.
    const Sized header = entry_with_size(rdram, ctx, file, texture::header_entry);
    const std::uint32_t image_bank = rebuilt_header + round8(header.size);
    const std::uint32_t palette_bank = image_bank + round8(image.size + rebuilt_bank_header);
    const std::uint32_t total = palette_bank + (has_palette ? round8(palette.size + rebuilt_bank_header) : 8);
    // The block's first word is the address of its data, and every write below goes there.
    const std::uint32_t block = abi::call(rdram, ctx, game::mem_block_alloc_flags, {entry, total});
    if (block != 0) {
        const std::uint32_t n = load_u32(rdram, block);
        store_u32(rdram, n, 3);
        store_u32(rdram, n + 4, rebuilt_header);
        store_u32(rdram, n + 8, image_bank);
        store_u32(rdram, n + 12, palette_bank);
        copy(rdram, ctx, n + rebuilt_header, header);
        store_u32(rdram, n + image_bank, 1);
        store_u32(rdram, n + image_bank + 4, rebuilt_bank_header);
        copy(rdram, ctx, n + image_bank + rebuilt_bank_header, image);
        store_u32(rdram, n + palette_bank, has_palette ? 1 : 0);
        if (has_palette) {
            store_u32(rdram, n + palette_bank + 4, rebuilt_bank_header);
            copy(rdram, ctx, n + palette_bank + rebuilt_bank_header, palette);
        }
    }
    // Runs even when the allocation failed, so the entry then holds 0 rather than the old file.
    abi::call(rdram, ctx, game::mem_slot_replace, {entry, block});
}

}  // namespace

// a0 the index of the request (-1: the whole file), a1 the cache entry.
GAME_FUNCTION(tex_callback) {
    const std::int32_t index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    // res_fetch is told whether one image is wanted; a 0 result ends the callback with nothing
    // changed.
    if (abi::call(rdram, ctx, game::res_fetch, {entry, index >= 0 ? 1u : 0u}) == 0) return;
    const std::uint32_t file = load_u32(rdram, load_u32(rdram, entry + res_request::header));
    // A file whose first word is 0 has no tables to read.
    if (load_u32(rdram, file) == 0) return;

    const std::uint32_t palettes = chunks::entry(rdram, ctx, file, texture::palette_bank_entry);
    const std::uint32_t palette_count = load_u32(rdram, palettes);
    // The request index is taken modulo each bank's count. For example, index 5 with 2 palettes
    // and 3 images gives palette 1 and image 2. A count of 0 palettes gives index 0 without
    // dividing.
    const std::int32_t palette_index =
        palette_count == 0 ? 0 : abi::div_s32(index, static_cast<std::int32_t>(palette_count), division_check).remainder;
    const std::uint32_t images = chunks::entry(rdram, ctx, file, texture::image_bank_entry);
    const std::int32_t image_index =
        abi::div_s32(index, static_cast<std::int32_t>(load_u32(rdram, images)), division_check).remainder;

    // A nonzero palette mode forces variant 4; otherwise the variant comes from the high bits of
    // the request key.
    const std::uint32_t variant = load_u32(rdram, texture::palette_mode) != 0
                                      ? 4
                                      : load_u32(rdram, entry + res_request::key) >> texture::ref::variant_shift;
    const std::uint8_t format =
        vexo::load_u8(rdram, chunks::entry(rdram, ctx, file, texture::header_entry) + texture::header::format);
    const bool rgba_palettes = format == texture::ci8_rgba_palette || format == texture::ci4_rgba_palette;
    // Recolouring happens before the whole-file return, so whole-file and single-image loads both
    // get recoloured palettes, but only for RGBA palette formats.
    if (variant != 0 && rgba_palettes && palette_count > 0) recolour_palettes(rdram, ctx, palettes, palette_count, variant);
    if (index < 0) return;

    const Sized image = entry_with_size(rdram, ctx, images, static_cast<std::uint32_t>(image_index));
    const Sized palette =
        palette_count > 0 ? entry_with_size(rdram, ctx, palettes, static_cast<std::uint32_t>(palette_index)) : Sized{};
    // Builds the one-image file only for requests with an index of 0 or more.
    rebuild(rdram, ctx, entry, file, image, palette_count > 0, palette);
}

}  // namespace game
