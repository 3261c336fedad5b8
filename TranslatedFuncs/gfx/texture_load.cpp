// Appending the commands that bring one image and one palette of a texture file into
// texture memory and set up render tile 0, with a cache of what was loaded last.

#include <algorithm>
#include <cstdint>

#include "../support/abi.hpp"
#include "chunk_calls.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "texture_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;

// ORed into word 1 of the load commands to select the staging tile, kept apart from render tile 0.
constexpr std::uint32_t load_tile = 0x07000000;
// Bits of a request's cms or cmt word: mirror picks the mirrored detail list, and clamp zeroes
// that direction's wrap mask.
constexpr std::uint32_t wrap_mirror = 1;
constexpr std::uint32_t wrap_clamp = 2;
// A single load block moves at most this many texels, so larger images are cut to it.
constexpr std::uint32_t max_load_texels = 2048;

constexpr std::uint32_t set_timg_palette = 0xFD100000;
constexpr std::uint32_t set_timg_rgba16 = 0xFD100000;
constexpr std::uint32_t set_timg_intensity16 = 0xFD900000;
constexpr std::uint32_t set_tile_palette = 0xF5000100;  // TMEM 256
constexpr std::uint32_t tlut_256_colours = 0x073FC000;
constexpr std::uint32_t tlut_16_colours = 0x0703C000;
constexpr std::uint32_t set_detail_mode = 0xE3000D01;
constexpr std::uint32_t detail_sharpen = 0x00020000;
// Level values shifted into the texture-on word for the two prepared formats; every other format
// uses 0.
constexpr std::uint32_t level_rgba16_prepared = 5;
constexpr std::uint32_t level_intensity_prepared = 6;

// One call's arguments in order: a1 to a3, then the five stack words; shift serves both
// directions.
struct Request {
    std::uint32_t handle, image, palette, scale_s, scale_t, cms, cmt, shift;
};

// The words of a colour-indexed or 32-bit load that depend on the format.
struct FormatWords {
    // Fields: set-image word, load tile word 0, texels to load, 64-bit words per row (the dxt
    // divisor), render tile word 0 with its line length, and the TLUT mode word.
    std::uint32_t set_timg, load_set_tile, texels, row_words, render_set_tile, tlut_mode;
};

FormatWords format_words(std::uint8_t format, std::uint32_t w, std::uint32_t h) {
    // Packs a line length in 64-bit words into bits 9 to 17 of a G_SETTILE word 0.
    const auto line = [](std::uint32_t words) { return (words << 9) & 0x3FE00; };
    switch (format) {
    case texture::ci8_rgba_palette:
        // Example, 32×32 ci8: texels (1024+1)>>1 = 512, row_words 32>>3 = 4, render line (32+7)>>3
        // = 4, packed as 4<<9 = 0x800.
        return {0xFD500000, 0xF5500000, (w * h + 1) >> 1, w >> 3, 0xF5480000 | line((w + 7) >> 3), 0x8000};
    // rgba32 has no palette, so its TLUT mode word is 0.
    case texture::rgba32: return {0xFD180000, 0xF5180000, w * h, (4 * w) / 8, 0xF5180000 | line((2 * w + 7) >> 3), 0};
    case texture::ci4_ia_palette:
        // ci4_ia differs from the default case only in its TLUT mode word.
        return {0xFD500000, 0xF5500000, (w * h + 3) >> 2, w >> 4, 0xF5400000 | line((w / 2 + 7) >> 3), 0xC000};
    // Reached by ci4_rgba_palette, since the caller passes only formats 0 to 3.
    default:
        return {0xFD500000, 0xF5500000, (w * h + 3) >> 2, w >> 4, 0xF5400000 | line((w / 2 + 7) >> 3), 0x8000};
    }
}

// Word 1 of the render tile's G_SETTILE: tile 0, palette 0, the wrap, mask and shift
// fields of both directions.
std::uint32_t render_tile(const Request& r, std::uint32_t masks, std::uint32_t maskt) {
    // Example: cms 0, cmt 0, masks 5, maskt 5, shift 0 gives 5<<14 | 5<<4 = 0x14050.
    const std::uint32_t shift = r.shift & 0xF;
    return (r.cmt & 3) << 18 | (maskt & 0xF) << 14 | shift << 10 | (r.cms & 3) << 8 | (masks & 0xF) << 4 | shift;
}

void append_indexed_image(std::uint8_t* rdram, std::uint8_t format, std::uint32_t header, std::uint32_t image,
                          std::uint32_t tile) {
    // Sizes come from the header as powers of two, so a stored 5 means 32 texels.
    const std::uint32_t w = 1u << load_u8(rdram, header + texture::header::log2_width);
    const std::uint32_t h = 1u << load_u8(rdram, header + texture::header::log2_height);
    const FormatWords f = format_words(format, w, h);
    // dxt is 2048 divided by the row words, rounded up; 4 row words give 2051/4 = 512. Images too
    // narrow to fill one 64-bit word per row have 0 row words and take 2048.
    const std::uint32_t dxt = f.row_words > 0 ? (2047 + f.row_words) / f.row_words : 2048;
    // The load block takes the texel count minus one; with the cap, a 64×64 ci8 image (2048
    // texels) sends 2047.
    const std::uint32_t texels = std::min(f.texels, max_load_texels) - 1;
    gbi::append(rdram, f.set_timg, image);
    gbi::append(rdram, f.load_set_tile, load_tile | tile);
    // The load sync sits between setting the load tile and the load itself, and the pipe sync
    // comes before render tile 0 is set.
    gbi::append(rdram, gbi::rdp_load_sync, 0);
    gbi::append(rdram, gbi::load_block, load_tile | texels << 12 | (dxt & 0xFFF));
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    gbi::append(rdram, f.render_set_tile, tile);
    // Lower-right corner in quarter texels: 4w−4 is (w−1)×4. For 32×32 both are 124, giving
    // 124<<12 = 0x7C000 combined with 124.
    gbi::append(rdram, gbi::set_tile_size, (((4 * w - 4) << 12) & 0xFFC000) | ((4 * h - 4) & 0xFFC));
    gbi::append(rdram, gbi::set_tlut_mode, f.tlut_mode);
}

// Kinds 0 and 1 share a list chosen by the mirror bit. Kind 3 has its own list, and 2 and every
// other value fall to kind2's list.
std::uint32_t detail_list(std::uint8_t kind, std::uint32_t cms) {
    switch (kind) {
    case 0:
    case 1: return cms & wrap_mirror ? texture::list_detail_mirror : texture::list_detail;
    case 3: return texture::list_detail_kind3;
    default: return texture::list_detail_kind2;
    }
}

void append_prepared_image(std::uint8_t* rdram, std::uint8_t format, std::uint32_t header, std::uint32_t image,
                           std::uint32_t cms) {
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    // Intensity images skip both the detail mode and the detail kind.
    if (format == texture::intensity_prepared) {
        gbi::append(rdram, set_timg_intensity16, image);
        gbi::append(rdram, gbi::call_dl, texture::list_intensity);
        return;
    }
    gbi::append(rdram, set_timg_rgba16, image);
    const std::uint8_t kind = load_u8(rdram, header + texture::header::detail_kind);
    // Only kinds 0 and 1 set the detail mode: sharpen for kind 1, 0 for kind 0.
    if (kind == 0 || kind == 1) gbi::append(rdram, set_detail_mode, kind == 1 ? detail_sharpen : 0);
    gbi::append(rdram, gbi::call_dl, detail_list(kind, cms));
}

void append_palette(std::uint8_t* rdram, std::uint8_t format, std::uint32_t palette) {
    // The palette is staged through the load tile at the given TMEM place, then loaded as a TLUT
    // of 256 colours for ci8 and 16 colours for the ci4 formats.
    gbi::append(rdram, set_timg_palette, palette);
    gbi::append(rdram, gbi::rdp_tile_sync, 0);
    gbi::append(rdram, set_tile_palette, load_tile);
    gbi::append(rdram, gbi::rdp_load_sync, 0);
    gbi::append(rdram, gbi::load_tlut, format == texture::ci8_rgba_palette ? tlut_256_colours : tlut_16_colours);
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
}

// Relies on the Format order: values 0 to 3 are ci8, the two ci4 formats and rgba32.
bool is_indexed_or_rgba32(std::uint8_t format) { return format <= texture::ci4_ia_palette; }
// Palettes load only for formats 0, 1 and 3.
bool has_palette_load(std::uint8_t format) { return is_indexed_or_rgba32(format) && format != texture::rgba32; }

void append_texture_on(std::uint8_t* rdram, std::uint8_t format, const Request& r) {
    std::uint32_t level = 0;
    if (format == texture::rgba16_prepared) level = level_rgba16_prepared;
    if (format == texture::intensity_prepared) level = level_intensity_prepared;
    // scale_s fills the high half and scale_t, masked to 16 bits, fills the low half.
    gbi::append(rdram, gbi::texture_on_tile0 | level << 11, r.scale_s << 16 | (r.scale_t & 0xFFFF));
}

// Only these five words are compared on the next call. Scales are not among them, but they still
// take effect because texture-on is appended every time.
void remember(std::uint8_t* rdram, const Request& r) {
    store_u32(rdram, texture::last_handle, r.handle);
    store_u32(rdram, texture::last_image, r.image);
    store_u32(rdram, texture::last_palette, r.palette);
    store_u32(rdram, texture::last_cms, r.cms);
    store_u32(rdram, texture::last_cmt, r.cmt);
}

}  // namespace

GAME_FUNCTION(tex_load_dl) {
    const Request r{vexo::arg_u32(ctx, 1),
                    vexo::arg_u32(ctx, 2),
                    vexo::arg_u32(ctx, 3),
                    vexo::stack_arg_u32(rdram, ctx, 0),
                    vexo::stack_arg_u32(rdram, ctx, 1),
                    vexo::stack_arg_u32(rdram, ctx, 2),
                    vexo::stack_arg_u32(rdram, ctx, 3),
                    vexo::stack_arg_u32(rdram, ctx, 4)};
    // The handle is the address of a word holding the file's address.
    const std::uint32_t file = load_u32(rdram, r.handle);
    const std::uint32_t header = chunks::entry(rdram, ctx, file, texture::header_entry);

    // Two stack words, at 0x10 and 0x14, hold the chosen image and palette addresses, so the swap
    // calls below can replace them through their addresses.
    abi::StackFrame frame(ctx, 0x18);
    const std::uint32_t image_word = frame.at(0x10);
    const std::uint32_t palette_word = frame.at(0x14);
    const std::uint32_t images = chunks::entry(rdram, ctx, file, texture::image_bank_entry);
    store_u32(rdram, image_word, chunks::entry(rdram, ctx, images, r.image));
    const std::uint32_t palettes = chunks::entry(rdram, ctx, file, texture::palette_bank_entry);
    // A counted block starts with its count. With no palettes the palette word is 0 and
    // palette_changed stays false.
    const bool has_palettes = load_u32(rdram, palettes) != 0;
    store_u32(rdram, palette_word, has_palettes ? chunks::entry(rdram, ctx, palettes, r.palette) : 0);

    // Example: the same handle and image with a new palette index give reload false and
    // palette_changed true, so only the palette is appended; a new handle sets both.
    const bool same_handle = r.handle == load_u32(rdram, texture::last_handle);
    const bool palette_changed = has_palettes && (!same_handle || r.palette != load_u32(rdram, texture::last_palette));
    const bool reload = !(same_handle && r.image == load_u32(rdram, texture::last_image) &&
                          r.cms == load_u32(rdram, texture::last_cms) && r.cmt == load_u32(rdram, texture::last_cmt));
    // Nothing changed: a pipe sync and texture-on apply this call's scales and reuse what is
    // already in TMEM.
    if (!reload && !palette_changed) {
        gbi::append(rdram, gbi::rdp_pipe_sync, 0);
        append_texture_on(rdram, load_u8(rdram, header + texture::header::format), r);
        return;
    }
    // Stored before the swap and hook calls, with the request's indices rather than the swapped
    // addresses.
    remember(rdram, r);
    // Clamping drops the mask to 0. Otherwise the mask is the log2 size, so a 32-wide image that
    // wraps in s gets masks 5.
    const std::uint32_t masks = r.cms & wrap_clamp ? 0 : load_u8(rdram, header + texture::header::log2_width);
    const std::uint32_t maskt = r.cmt & wrap_clamp ? 0 : load_u8(rdram, header + texture::header::log2_height);

    // The swap routines get the word addresses and may rewrite them, which is why the image and
    // palette are read back from the frame afterwards.
    abi::call(rdram, ctx, game::texview_swap_image, {r.handle, image_word});
    abi::call(rdram, ctx, game::texview_swap_palette, {r.handle, palette_word});
    const std::uint32_t image = load_u32(rdram, image_word);
    // A non-zero hook sees the header and the final image address before anything is appended.
    if (const std::uint32_t hook = load_u32(rdram, texture::hook); hook != 0) {
        abi::call_at(rdram, ctx, hook, {header, image});
    }

    const std::uint8_t format = load_u8(rdram, header + texture::header::format);
    // Formats above 5 append no image and no palette, only texture-on with level 0.
    if (reload) {
        if (is_indexed_or_rgba32(format)) {
            append_indexed_image(rdram, format, header, image, render_tile(r, masks, maskt));
        } else if (format == texture::rgba16_prepared || format == texture::intensity_prepared) {
            append_prepared_image(rdram, format, header, image, r.cms);
        }
    }
    if (palette_changed && has_palette_load(format)) append_palette(rdram, format, load_u32(rdram, palette_word));
    append_texture_on(rdram, format, r);
}

// Clearing the cached handle makes the next tex_load_dl with any non-zero handle reload both image
// and palette; the 16 patchable no-ops leave room at the entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(tex_cache_reset) {
    store_u32(rdram, texture::last_handle, 0);
}

}  // namespace game
