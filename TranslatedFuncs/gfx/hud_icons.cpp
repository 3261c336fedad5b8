// The animated icon block of a player's view, the time display in the digit font, and
// the empty routine the overlay's tables name.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "front_records.hpp"
#include "game/functions.hpp"
#include "overlay_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;

// Offset of the image id within the record that find_record48 returns for the current game mode.
constexpr std::uint32_t mode_icon_record = 0x24;  // of the game mode's 48-byte record body
constexpr std::uint32_t split_mode = 2;
// In mode 2 the selection's alternate_icon flag chooses between these two images instead of the
// mode record.
constexpr std::uint32_t split_icon_on = 0x1FF;
constexpr std::uint32_t split_icon_off = 0x1FE;

constexpr std::uint32_t time_format = 0x800F2BBC;
constexpr std::uint32_t alpha_scale = 0x800F2DFC;
constexpr std::uint32_t combine_colour = 0x801029E4;
constexpr std::uint32_t screen_x_factor = 0x801149E8;
// Digit image used when video_mode_word returns nonzero; low_mode_digits is used when it returns
// 0.
constexpr std::uint32_t high_mode_digits = 11;
constexpr std::uint32_t low_mode_digits = 12;
// The guest stack frame holds a 16-byte text buffer followed by 12 word slots for frame numbers.
constexpr std::uint32_t time_text_size = 16;
constexpr std::uint32_t frame_slots = 12;

}  // namespace

// a0 player record.
GAME_FUNCTION(hud_anim_icon_init) {
    // The event flag is cleared even when mode is 0. The icon block is zeroed before the new image
    // and its last frame are stored. An image id of 0 stores no last frame.
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t s = vexo::load_u32(rdram, p + op::selection);
    vexo::store_u8(rdram, s + op::selection_record::event_flag, 0);
    const std::uint32_t mode = vexo::load_u32(rdram, front_records::game_mode_word);
    if (mode == 0) return;
    const std::uint32_t record = abi::call(rdram, ctx, find_record48, {mode});
    for (std::uint32_t i = 0; i < op::icon_block_bytes; i += 4) vexo::store_u32(rdram, p + op::icon_block + i, 0);
    std::uint32_t image = vexo::load_u32(rdram, record + mode_icon_record);
    if (mode == split_mode) {
        image = vexo::load_u8(rdram, s + op::selection_record::alternate_icon) != 0 ? split_icon_on : split_icon_off;
    }
    vexo::store_u32(rdram, p + op::icon_image, image);
    if (image == 0) return;
    const std::uint32_t frames = abi::call(rdram, ctx, gfx2d_image_header_short, {image});
    vexo::store_u32(rdram, p + op::icon_last_frame, frames - 1);
}

// a0 seconds, a1 x, a2 y, a3 x scale (floats); stack: y scale, alpha factor (floats).
GAME_FUNCTION(hud_draw_formatted) {
    const auto value = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t x = vexo::arg_u32(ctx, 1);
    const std::uint32_t y = vexo::arg_u32(ctx, 2);
    const std::uint32_t sx = vexo::arg_u32(ctx, 3);
    const std::uint32_t sy = vexo::stack_arg_u32(rdram, ctx, 0);
    const float alpha_factor = std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 1));
    // Division truncates toward zero: 125 gives 2 minutes and 5 seconds, and -5 gives 0 and -5.
    const std::int32_t minutes = value / 60;
    const std::int32_t seconds = value - 60 * minutes;
    const std::uint32_t image = abi::call(rdram, ctx, video_mode_word, {}) != 0 ? high_mode_digits : low_mode_digits;
    abi::StackFrame frame(ctx, time_text_size + 4 * frame_slots);
    const std::uint32_t text = frame.at(0);
    const std::uint32_t frames = frame.at(time_text_size);
    abi::call(rdram, ctx, sprintf,
              {text, time_format, static_cast<std::uint32_t>(minutes), static_cast<std::uint32_t>(seconds)});
    // The text is formatted into the stack buffer and mapped to frame numbers; the returned count
    // is how many frames are drawn.
    const std::uint32_t count = abi::call(rdram, ctx, hud_text_to_frames, {text, frames});
    // The alpha is the f32 at alpha_scale times the caller's factor, truncated to an integer.
    const std::int32_t alpha = abi::truncate_to_s32(vexo::load_f32(rdram, alpha_scale) * alpha_factor);
    abi::call(rdram, ctx, gfx2d_set_combine, {combine_colour, combine_colour, static_cast<std::uint32_t>(alpha)});
    abi::call(rdram, ctx, gfx2d_draw_frames_ltr,
              {image, frames, count, x, y, sx, sy, vexo::load_u32(rdram, screen_x_factor)});
}

// Does nothing. The attribute reserves 16 patchable entries at its start.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(hud_nop) {
    (void)rdram;
    (void)ctx;
}

}  // namespace game
