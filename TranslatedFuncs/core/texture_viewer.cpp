// The development texture viewer: steps through the world's texture table with the
// controller, hides or blinks the selected texture wherever it is drawn and captions it.

#include <initializer_list>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_records.hpp"
#include "texture_viewer_steps.hpp"
#include "texview_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace texview;
using abi::call;

// Game addresses of the routines whose divisions by a zero count trap.
constexpr std::uint32_t load_entry_address = 0x00286930;
// Passed as the trap address for every selection step made from texview_frame, so a zero entry
// count traps at the per-frame routine rather than at the single steps' own addresses.
constexpr std::uint32_t frame_address = 0x00286B90;
// res_get's flags, fifth and last arguments in texview_load_entry.
constexpr std::uint32_t resource_flags = 9;
constexpr std::uint32_t no_job_argument = 0xFFFFFFFF;
constexpr std::uint32_t synchronous = 1;
// The caption is drawn with font texture 2 at x = 16, 48 pixels above the bottom of the screen.
constexpr std::uint32_t caption_font = 2;
constexpr std::uint32_t caption_x = 16;
constexpr std::int32_t caption_rise = 48;
// Blink phase is frame_counter rem 10: phases 0 to 2 show the blank and phases 3 to 9 the real
// texture, so each cycle is three frames dark and seven lit.
constexpr std::int32_t blink_period = 10;
constexpr std::int32_t blink_dark_frames = 2;
// Room on the game stack for formatting the caption and for a copy of the entry's name.
constexpr std::uint32_t format_room = 0x400;
constexpr std::uint32_t name_room = 0x100;

std::uint32_t field(const std::uint8_t* rdram, std::uint32_t offset) { return vexo::load_u32(rdram, state + offset); }

void set_field(std::uint8_t* rdram, std::uint32_t offset, std::uint32_t value) {
    vexo::store_u32(rdram, state + offset, value);
}

bool held(std::uint32_t buttons_now, std::uint32_t mask) { return (buttons_now & mask) != 0; }

// Address of chunk `index` of the block at `table`, as chunk_ptr reports it; used both on entry
// blocks and on their image and palette lists.
std::uint32_t chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t index) {
    return call(rdram, ctx, chunk_ptr, {table, index});
}

// With item zero, swap matches no nonzero drawn item, so nothing is substituted until a load
// succeeds.
void clear_pointers(std::uint8_t* rdram) {
    for (const std::uint32_t offset : {item, header, image, palette}) set_field(rdram, offset, 0);
}

// Only init and reset clear these; a load overwrites them, and a failed load leaves the previous
// ones.
void clear_lists(std::uint8_t* rdram) {
    for (const std::uint32_t offset : {block, image_list, palette_list}) set_field(rdram, offset, 0);
}

// The caption, formatted on the game stack and cut to the caption's 128 bytes; a name
// goes in as a copy of at most 255 bytes, cut at its first '.' (also in the entry).
void write_caption(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t entry_block, std::int32_t image_index,
                   std::uint32_t image_count) {
    // One frame holds both buffers: the formatted text from offset 0 and the name copy from
    // format_room.
    abi::StackFrame frame(ctx, format_room + name_room);
    const std::uint32_t text = frame.at(0);
    const std::uint32_t selected = field(rdram, selection);
    const std::uint32_t index = static_cast<std::uint32_t>(image_index);
    // The entry block's first word is its chunk count; only a four-chunk entry carries the name
    // chunk.
    if (vexo::load_u32(rdram, entry_block) == chunks_with_name) {
        const std::uint32_t name = chunk(rdram, ctx, entry_block, chunk_name);
        const std::uint32_t copy = frame.at(format_room);
        std::uint32_t n = 0;
        // n ends as the name's length up to its first '.' or terminator, e.g. "wall.tex" gives n =
        // 4.
        for (; vexo::load_u8(rdram, name + n) != 0; ++n) {
            if (vexo::load_u8(rdram, name + n) == '.') {
                vexo::store_u8(rdram, name + n, 0);
                break;
            }
        }
        // Copies at most 255 bytes; a 300-byte name gives 255 bytes with the terminator at 255.
        for (std::uint32_t i = 0; i < n && i + 1 < name_room; ++i)
            vexo::store_u8(rdram, copy + i, vexo::load_u8(rdram, name + i));
        vexo::store_u8(rdram, copy + (n < name_room ? n : name_room - 1), 0);
        // The named format takes the selection, the reduced image index, the image count and the
        // name copy.
        call(rdram, ctx, sprintf, {text, caption_format_named, selected, index, image_count, copy});
    } else {
        call(rdram, ctx, sprintf, {text, caption_format, selected, index, image_count});
    }
    // At most 127 bytes reach the caption, and the terminator is always written, e.g. at 127 for a
    // 200-byte text.
    std::uint32_t i = 0;
    for (; i + 1 < caption_size && vexo::load_u8(rdram, text + i) != 0; ++i)
        vexo::store_u8(rdram, state + caption + i, vexo::load_u8(rdram, text + i));
    vexo::store_u8(rdram, state + caption + i, 0);
}

// Substitutes the pointer at `slot` while the item being drawn is the selected one.
void swap(std::uint8_t* rdram, std::uint32_t drawn, std::uint32_t slot, std::uint32_t selected_offset,
          std::uint32_t blank_offset) {
    // Nothing happens while the viewer is disabled or when the slot holds a null pointer.
    if (vexo::load_u32(rdram, enabled) == 0 || vexo::load_u32(rdram, slot) == 0) return;
    // A freeze query sets frozen; a successful load clears it again.
    if (field(rdram, frozen) != 0 || drawn != field(rdram, item)) return;
    // Hide mode always substitutes the blank buffer that reset fills (zeroed image, 0xFF palette).
    std::uint32_t replacement = state + blank_offset;
    if (vexo::load_u8(rdram, state + blink) != 0) {
        const std::int32_t phase = vexo::load_s32(rdram, state + frame_counter) % blink_period;
        // In blink mode the lit phases put back the selected image or palette pointer.
        if (phase > blink_dark_frames) replacement = field(rdram, selected_offset);
    }
    // Writes into the caller's slot, so the substitution lasts only for the draw that reads it.
    vexo::store_u32(rdram, slot, replacement);
}

void toggle_blink(std::uint8_t* rdram, MipsContext* ctx) {
    // The message is chosen by the mode before the flip; leaving blink == 0 also requests a
    // reload.
    const bool hide_mode = vexo::load_u8(rdram, state + blink) == 0;
    call(rdram, ctx, hud_msg_post, {hud_group, hud_messages, hide_mode ? text_hide_mode : text_blink_mode});
    if (hide_mode) set_field(rdram, reload, 1);
    // Setting the latch makes one R press flip the mode once; texview_frame clears it only when R
    // is released.
    vexo::store_u32(rdram, r_latch, 1);
    vexo::store_u8(rdram, state + blink, hide_mode ? 1 : 0);
}

// Steps only on frames where auto_repeat fires; a released button leaves its counter untouched.
void step_if(std::uint8_t* rdram, bool pressed, std::uint32_t counter, std::int32_t k, std::uint32_t break_address) {
    if (pressed && auto_repeat(rdram, counter)) step_selection(rdram, k, break_address);
}

void sub_step_if(std::uint8_t* rdram, bool pressed, std::uint32_t counter, std::int32_t k) {
    if (pressed && auto_repeat(rdram, counter)) step_sub_index(rdram, k);
}

void draw_caption(std::uint8_t* rdram, MipsContext* ctx) {
    // The scale word is read twice: as a float for FPRs 12 and 14 before gfx2d_set_pair_b8, and as
    // raw bits for the two scale arguments of gfx2d_draw_string.
    const float scale = vexo::load_f32(rdram, caption_scale);
    const std::uint32_t scale_bits = vexo::load_u32(rdram, caption_scale);
    call(rdram, ctx, gfx2d_load_texture, {caption_font});
    vexo::set_fpr_f32(ctx, 12, scale);
    vexo::set_fpr_f32(ctx, 14, scale);
    call(rdram, ctx, gfx2d_set_pair_b8, {});
    call(rdram, ctx, gfx2d_set_colors6, {255, 255, 255, 200, 200, 200});
    // E.g. a screen height of 240 gives y = 192.
    const std::int32_t y = vexo::load_s32(rdram, frame_words::screen_height) - caption_rise;
    call(rdram, ctx, gfx2d_draw_string,
         {state + caption, caption_x, static_cast<std::uint32_t>(y), 255, 0, 0, scale_bits, scale_bits});
}

}  // namespace

// Loads the selected entry through the resource cache and points the viewer at its
// header, image and palette. A failed load leaves nothing selected.
GAME_FUNCTION(texview_load_entry) {
    // Clearing before the load is what leaves the pointers zero when res_get returns 0.
    clear_pointers(rdram);
    // chunk_ptr_size_rebased writes the entry's size into the word at frame.at(0), which becomes
    // res_get's third argument.
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t entry =
        call(rdram, ctx, chunk_ptr_size_rebased,
             {vexo::load_u32(rdram, texture_table_word), vexo::load_u32(rdram, texture_base_word),
              field(rdram, selection), frame.at(0)});
    const std::uint32_t loaded =
        call(rdram, ctx, res_get,
             {entry - 1, entry, vexo::load_u32(rdram, frame.at(0)), resource_flags, no_job_argument,
              tex_callback_address, load_tag, synchronous});
    if (loaded == 0) return;
    // The loaded item's first word is the entry block.
    const std::uint32_t entry_block = vexo::load_u32(rdram, loaded);
    const std::uint32_t images = chunk(rdram, ctx, entry_block, chunk_images);
    const std::uint32_t palettes = chunk(rdram, ctx, entry_block, chunk_palettes);
    const std::int32_t image_count = vexo::load_s32(rdram, images);
    const std::int32_t palette_count = vexo::load_s32(rdram, palettes);
    // E.g. sub = -1 with 4 images becomes 3, and the stored sub-index is rewritten with it.
    std::int32_t sub = vexo::load_s32(rdram, state + sub_index);
    // A count that is not positive could never lift the index: the division below traps.
    while (sub < 0 && image_count > 0) {
        sub += image_count;
        set_field(rdram, sub_index, static_cast<std::uint32_t>(sub));
    }
    // Image and palette indices are reduced separately, so sub 5 with 4 images and 2 palettes
    // gives i = 1 and p = 1; a zero palette count traps too. The stored sub-index is not reduced.
    const std::int32_t i = abi::div_s32(sub, image_count, load_entry_address).remainder;
    const std::int32_t p = abi::div_s32(sub, palette_count, load_entry_address).remainder;
    set_field(rdram, item, loaded);
    set_field(rdram, image, chunk(rdram, ctx, images, static_cast<std::uint32_t>(i)));
    set_field(rdram, palette, chunk(rdram, ctx, palettes, static_cast<std::uint32_t>(p)));
    set_field(rdram, header, chunk(rdram, ctx, entry_block, chunk_header));
    // Clearing frozen lets swap substitute again for the new item.
    set_field(rdram, frozen, 0);
    set_field(rdram, palette_list, palettes);
    set_field(rdram, block, entry_block);
    set_field(rdram, image_list, images);
    // The caption shows the reduced index i, not the stored sub-index.
    write_caption(rdram, ctx, entry_block, i, static_cast<std::uint32_t>(image_count));
    // Restarting the counter starts each load in the dark blink phase.
    set_field(rdram, frame_counter, 0);
}

GAME_FUNCTION(texview_frame) {
    // While disabled there is no input, reload or caption.
    if (vexo::load_u32(rdram, enabled) == 0) return;
    const std::uint32_t pad = vexo::load_u32(rdram, buttons);
    if (!held(pad, button::r_trigger)) {
        vexo::store_u32(rdram, r_latch, 0);
    } else if (vexo::load_u32(rdram, r_latch) == 0) {
        toggle_blink(rdram, ctx);
    }
    // With Z held, left and right move the sub-index and up and down do nothing; otherwise they
    // step the selection by 1 or 5.
    if (!held(pad, button::z_trigger)) {
        step_if(rdram, held(pad, button::left), counter_prev, -1, frame_address);
        step_if(rdram, held(pad, button::right), counter_next, 1, frame_address);
        step_if(rdram, held(pad, button::down), counter_back5, -5, frame_address);
        step_if(rdram, held(pad, button::up), counter_forward5, 5, frame_address);
    } else {
        sub_step_if(rdram, held(pad, button::left), counter_sub_prev, -1);
        sub_step_if(rdram, held(pad, button::right), counter_sub_next, 1);
    }
    // The counter is bumped before a reload, which sets it back to 0.
    set_field(rdram, frame_counter, field(rdram, frame_counter) + 1);
    // However many steps fired this frame, at most one load is made.
    if (field(rdram, reload) != 0) {
        call(rdram, ctx, texview_load_entry, {});
        set_field(rdram, reload, 0);
    }
    // Drawn every enabled frame, with the last written caption even when nothing is loaded.
    draw_caption(rdram, ctx);
}

GAME_FUNCTION(texview_reset) {
    // The 16-bit store clears both blink and blink_pair.
    vexo::store_u16(rdram, state + blink, 0);
    for (const std::uint32_t offset : {selection, sub_index, cleared_word, reload, frame_counter})
        set_field(rdram, offset, 0);
    set_field(rdram, entry_count, 1);
    clear_pointers(rdram);
    clear_lists(rdram);
    // These are the buffers swap puts in place of the selected image and palette.
    call(rdram, ctx, memset, {state + blank_image, 0, blank_image_size});
    call(rdram, ctx, memset, {state + blank_palette, 0xFF, blank_palette_size});
    // The entry count becomes the texture table's first word; a zero count makes every selection
    // step trap.
    set_field(rdram, entry_count, vexo::load_u32(rdram, vexo::load_u32(rdram, texture_table_word)));
}

// Clears like reset but leaves the blank buffers and the table alone, so entry_count stays 1 and
// every selection step gives 0.
GAME_FUNCTION(texview_init) {
    vexo::store_u8(rdram, state + blink, 0);
    vexo::store_u8(rdram, state + blink_pair, 0);
    for (const std::uint32_t offset : {selection, sub_index, cleared_word, reload, frame_counter})
        set_field(rdram, offset, 0);
    set_field(rdram, entry_count, 1);
    clear_pointers(rdram);
    clear_lists(rdram);
}

GAME_FUNCTION(texview_clear_entry) { clear_pointers(rdram); }

// Goes through abi::call rather than running the body directly.
GAME_FUNCTION(texview_clear_entry_call) { call(rdram, ctx, texview_clear_entry, {}); }

// a0 cache item being drawn, a1 address of its image pointer.
GAME_FUNCTION(texview_swap_image) { swap(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), image, blank_image); }

// The palette counterpart of texview_swap_image, substituting blank_palette.
GAME_FUNCTION(texview_swap_palette) {
    swap(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), palette, blank_palette);
}

}  // namespace game
