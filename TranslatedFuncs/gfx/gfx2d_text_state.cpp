// The text state: a font's set-up (the text pattern loaded as two tiles, or the image
// state for fonts drawn as images), text styles with their colours, shade and scale, and
// the text colours and scales of the 2D state record.

#include <bit>
#include <cstdint>
#include <span>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "image_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::load_u32;
using vexo::store_u32;
using vexo::store_u8;

// Passed to gfx2d_begin when a font is drawn from images.
constexpr std::uint32_t full_alpha = 255;
// Indices handed to gfx_set_combine and gfx_set_rendermode during the pattern set-up.
constexpr std::uint32_t combine_pattern_text = 26;
constexpr std::uint32_t rendermode_translucent = 21;
// Image id read by gfx2d_load_pattern.
constexpr std::uint32_t pattern_image = 8;
constexpr std::uint32_t synchronous = 1;
constexpr std::uint32_t first_tile_texels = 16;  // frame header and the tile's size words
// Address of an f32 used as both the x and the y scale after a texture load.
constexpr std::uint32_t default_scale = 0x800F2230;
// Address of a word copied raw into both shade offsets after a texture load.
constexpr std::uint32_t default_shade = 0x800F2234;
// Appended after gfx2d_begin for image fonts; it equals the last command of pattern_setup_tail.
constexpr std::uint32_t texture_filter_bilinear_w0 = 0xE3001201;
constexpr std::uint32_t texture_filter_bilinear_w1 = 0x00002000;

// One display-list command: two words appended together by gbi::append.
struct Command {
    std::uint32_t w0, w1;
};

// The two-cycle text set-up around the state calls; the pattern address goes in at 9.
constexpr Command pattern_setup_head[] = {{0xE7000000, 0}, {0xE3000A01, 0x00100000}};
// Appended after the combine and render-mode calls, and followed by set_timg_i16 with the pattern
// address.
constexpr Command pattern_setup_tail[] = {
    {0xD7000002, 0x80008000}, {0xE3001001, 0}, {0xE3000C00, 0}, {0xE3001201, 0x00002000}};
constexpr Command pattern_load[] = {{0xF5900000, 0x07000000}, {0xE6000000, 0},          {0xF3000000, 0x0708F800},
                                    {0xE7000000, 0},          {0xF5800400, 0},          {0xF2000000, 0x0005C05C},
                                    {0xF5800000, 0x01000000}, {0xF2000000, 0x0103C03C}};
constexpr Command second_load_16x8[] = {{0xF5900100, 0x0700C040}, {0xE6000000, 0},          {0xF3000000, 0x0701F800},
                                        {0xE7000000, 0},          {0xF5800300, 0x0000C040}, {0xF2000000, 0x0003C01C}};
constexpr Command second_load_16x16[] = {{0xF5900100, 0x07010040}, {0xE6000000, 0},          {0xF3000000, 0x0703F800},
                                         {0xE7000000, 0},          {0xF5800300, 0x00010040}, {0xF2000000, 0x0003C03C}};
// First word of the command that precedes both pattern_load and a second tile load; its second
// word is the pattern address.
constexpr std::uint32_t set_timg_i16 = 0xFD900000;

// Appends the commands in table order.
void append_all(std::uint8_t* rdram, std::span<const Command> commands) {
    for (const Command& c : commands) gbi::append(rdram, c.w0, c.w1);
}

// Fonts 1 to 9 load a second pattern tile: 16 × 8 or 16 × 16; other fonts none.
std::span<const Command> second_load(std::uint32_t font_id) {
    // For example, font 3 gets the 16 × 8 load and font 1 the 16 × 16 load. Any other id gets an
    // empty span, and gfx2d_load_texture then appends nothing more.
    switch (font_id) {
    case 2: case 3: case 8: case 9: return second_load_16x8;
    case 1: case 4: case 5: case 6: case 7: return second_load_16x16;
    default: return {};
    }
}

// The order is fixed: head, combine, render mode, tail, then the texture image and the pattern
// load.
void append_pattern_setup(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pattern) {
    append_all(rdram, pattern_setup_head);
    abi::call(rdram, ctx, gfx_set_combine, {combine_pattern_text});
    abi::call(rdram, ctx, gfx_set_rendermode, {rendermode_translucent});
    append_all(rdram, pattern_setup_tail);
    gbi::append(rdram, set_timg_i16, pattern);
    append_all(rdram, pattern_load);
}

void set_scales(std::uint8_t* rdram, MipsContext* ctx, float sx, float sy) {
    // gfx2d_set_pair_b8 reads its scales from f12 and f14, so they are placed there before the
    // direct call.
    vexo::set_fpr_f32(ctx, 12, sx);
    vexo::set_fpr_f32(ctx, 14, sy);
    gfx2d_set_pair_b8(rdram, ctx);
}

std::uint32_t state_field(std::uint32_t offset) { return gfx2d::state::record + offset; }

// Both 0.0 and -0.0 count as zero; a NaN counts as nonzero.
bool is_nonzero(float v) { return !(v == 0.0f); }

}  // namespace

// a0 font id, 0 for the default font.
GAME_FUNCTION(gfx2d_load_texture) {
    std::uint32_t font_id = arg_u32(ctx, 0);
    const std::uint32_t pattern = abi::call(rdram, ctx, gfx2d_pattern_ptr, {});
    // A null pattern pointer (gfx2d_load_pattern has not run, or failed) returns before any mode
    // word changes.
    if (pattern == 0) return;
    // Font 0 is replaced by whatever util_return_one returns; the mode words record that
    // replacement.
    if (font_id == 0) font_id = abi::call(rdram, ctx, util_return_one, {});
    // These words let gfx2d_load_texture_cached and gfx2d_select_style skip repeat loads. The
    // style is reset to 0, so a later gfx2d_select_style(0) in text mode skips.
    store_u32(rdram, gfx2d::mode_word, gfx2d::mode_text);
    store_u32(rdram, gfx2d::mode_font, font_id);
    store_u32(rdram, gfx2d::mode_style, 0);
    store_u32(rdram, gfx2d::current_font, font_id);
    const std::uint32_t record = abi::call(rdram, ctx, gfx2d_font_record, {font_id});
    // A nonzero set-up kind takes the image path; zero loads the text pattern as tiles.
    if (load_u32(rdram, record + gfx2d::font::setup_kind) != 0) {
        abi::call(rdram, ctx, gfx2d_begin, {full_alpha});
        gbi::append(rdram, texture_filter_bilinear_w0, texture_filter_bilinear_w1);
    } else {
        append_pattern_setup(rdram, ctx, pattern);
    }
    // Default colours: text 200, 200, 138 and second 86, 71, 47.
    abi::call(rdram, ctx, gfx2d_set_colors6, {200, 200, 138, 86, 71, 47});
    const float scale = vexo::load_f32(rdram, default_scale);
    set_scales(rdram, ctx, scale, scale);
    const std::uint32_t shade = load_u32(rdram, default_shade);
    store_u32(rdram, state_field(gfx2d::state::shade_x), shade);
    store_u32(rdram, state_field(gfx2d::state::shade_y), shade);
    // The second tile, for fonts that have one, is loaded last from the same pattern address.
    if (const std::span<const Command> second = second_load(font_id); !second.empty()) {
        gbi::append(rdram, set_timg_i16, pattern);
        append_all(rdram, second);
    }
}

GAME_FUNCTION(gfx2d_load_texture_cached) {
    const std::uint32_t font_id = arg_u32(ctx, 0);
    // A reload happens only when the mode is not text or the font differs.
    if (load_u32(rdram, gfx2d::mode_word) == gfx2d::mode_text && load_u32(rdram, gfx2d::mode_font) == font_id) return;
    abi::call(rdram, ctx, gfx2d_load_texture, {font_id});
}

// Copies the texels of image 8's first tile into the pattern buffer.
GAME_FUNCTION(gfx2d_load_pattern) {
    // Cleared first, so gfx2d_pattern_ptr returns 0 if the image is not available and
    // gfx2d_load_texture then does nothing.
    store_u32(rdram, gfx2d::pattern_ptr_word, 0);
    const std::uint32_t handle =
        abi::call(rdram, ctx, scene_image_get, {world::record, pattern_image, 0, synchronous});
    if (handle == 0) return;
    const std::uint32_t img = load_u32(rdram, handle);
    // The first frame-table entry holds an offset from the image start to the frame.
    std::uint32_t texels = img + load_u32(rdram, img + image::frame_table + image::entry_offset);
    // The header skip is added only to a nonzero address.
    if (texels != 0) texels += first_tile_texels;
    abi::call(rdram, ctx, memcpy, {gfx2d::pattern_buffer, texels, gfx2d::pattern_bytes});
    // Set only after the copy, so a nonzero pointer means the buffer is filled.
    store_u32(rdram, gfx2d::pattern_ptr_word, gfx2d::pattern_buffer);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(gfx2d_pattern_ptr) {
    // Returns 0 until gfx2d_load_pattern has filled the buffer.
    vexo::return_s32(ctx, vexo::load_s32(rdram, gfx2d::pattern_ptr_word));
}

// a0 text style index.
GAME_FUNCTION(gfx2d_select_style) {
    const std::uint32_t index = arg_u32(ctx, 0);
    // Skips only when text mode is active with this same style index; a different font alone does
    // not force a reload here.
    if (load_u32(rdram, gfx2d::mode_word) == gfx2d::mode_text && load_u32(rdram, gfx2d::mode_style) == index) return;
    const std::uint32_t s = abi::call(rdram, ctx, gfx2d_text_style, {index});
    const float shade_x = vexo::load_f32(rdram, s + gfx2d::style::shade_x);
    const float shade_y = vexo::load_f32(rdram, s + gfx2d::style::shade_y);
    // A style counts as shaded when either offset is nonzero; otherwise both offsets and the shade
    // colour are zeroed.
    const bool shaded = is_nonzero(shade_x) || is_nonzero(shade_y);
    // This may run gfx2d_load_texture, which resets the style index, colours, scales and shade
    // offsets to defaults. The style values are therefore stored after it, and reversing the order
    // would lose them.
    abi::call(rdram, ctx, gfx2d_load_texture_cached, {load_u32(rdram, s + gfx2d::style::font)});
    store_u32(rdram, gfx2d::mode_style, index);
    vexo::store_f32(rdram, state_field(gfx2d::state::shade_x), shaded ? shade_x : 0.0f);
    vexo::store_f32(rdram, state_field(gfx2d::state::shade_y), shaded ? shade_y : 0.0f);
    for (std::uint32_t i = 0; i < 3; ++i) {
        store_u8(rdram, state_field(gfx2d::state::shade_colour) + i,
                 shaded ? vexo::load_u8(rdram, s + gfx2d::style::shade_colour + i) : 0);
    }
    abi::call(rdram, ctx, gfx2d_set_colors_rgb, {s + gfx2d::style::text_colour, s + gfx2d::style::second_colour});
    const float size = vexo::load_f32(rdram, s + gfx2d::style::scale);
    // The style's scale is multiplied by the screen factors to give the text scales.
    set_scales(rdram, ctx, vexo::load_f32(rdram, gfx2d::screen_x_factor) * size,
               vexo::load_f32(rdram, gfx2d::screen_y_factor) * size);
}

// a0 text style index, applied again whatever the state.
GAME_FUNCTION(gfx2d_reset_select) {
    const std::uint32_t index = arg_u32(ctx, 0);
    // The state is reset before the style is applied.
    abi::call(rdram, ctx, gfx2d_reset_state, {});
    abi::call(rdram, ctx, gfx2d_select_style, {index});
}

// a0..a3, stack: text colour red, green, blue, second colour red, green, blue.
GAME_FUNCTION(gfx2d_set_colors6) {
    // Only the low byte of each argument is kept (300 becomes 44). All six bytes are written in a
    // row starting at the text colour.
    const std::uint32_t bytes[6] = {arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3),
                                    vexo::stack_arg_u32(rdram, ctx, 0), vexo::stack_arg_u32(rdram, ctx, 1)};
    for (std::uint32_t i = 0; i < 6; ++i) {
        store_u8(rdram, state_field(gfx2d::state::text_colour) + i, static_cast<std::uint8_t>(bytes[i]));
    }
}

// a0 text colour RGB, a1 second colour RGB.
GAME_FUNCTION(gfx2d_set_colors_rgb) {
    // Copies three bytes from each of the two given addresses.
    for (std::uint32_t i = 0; i < 3; ++i) {
        store_u8(rdram, state_field(gfx2d::state::text_colour) + i, vexo::load_u8(rdram, arg_u32(ctx, 0) + i));
        store_u8(rdram, state_field(gfx2d::state::second_colour) + i, vexo::load_u8(rdram, arg_u32(ctx, 1) + i));
    }
}

// f12 text x scale, f14 text y scale.
GAME_FUNCTION(gfx2d_set_pair_b8) {
    vexo::store_f32(rdram, state_field(gfx2d::state::x_scale), vexo::fpr_f32(ctx, 12));
    vexo::store_f32(rdram, state_field(gfx2d::state::y_scale), vexo::fpr_f32(ctx, 14));
}

// v0 and f0: the character width of the current font.
GAME_FUNCTION(gfx2d_font_width) {
    const std::uint32_t record = abi::call(rdram, ctx, gfx2d_font_record, {load_u32(rdram, gfx2d::current_font)});
    const std::uint32_t bits = load_u32(rdram, record + gfx2d::font::width);
    // The width's raw float bits are returned both in v0 and in f0.
    vexo::return_s32(ctx, static_cast<std::int32_t>(bits));
    vexo::set_fpr_u32(ctx, 0, bits);
}

// f0: the set-up kind of the current font as a float.
GAME_FUNCTION(gfx2d_font_word0c) {
    const std::uint32_t record = abi::call(rdram, ctx, gfx2d_font_record, {load_u32(rdram, gfx2d::current_font)});
    // The signed set-up kind is converted to a float, so 1 gives 1.0f.
    vexo::set_fpr_f32(ctx, 0, static_cast<float>(vexo::load_s32(rdram, record + gfx2d::font::setup_kind)));
}

}  // namespace game
