// The 2D layer over each player's view: the zoom overlay, the markers, the item ring, the
// message lines and either the one-player counter item or the multiplayer overlay; and the
// minutes:seconds text of the timer.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::bits;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;

constexpr std::uint32_t overlays_enabled = 0x801032EC;  // game data, 0 turns the pass off
constexpr std::uint32_t screen_width = 0x801149E0;
constexpr std::uint32_t screen_height = 0x801149E4;
constexpr std::uint32_t draw_mode_byte = 0x801659B8;
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t hud_state = 0x8015B0A0;         // 72-byte message line entries
constexpr std::uint32_t line1_shown = 0x8015B0E0;       // word +0x40 of entry 1
constexpr std::uint32_t line2_shown = 0x8015B128;       // word +0x40 of entry 2
constexpr std::uint32_t hides_overlay_items = 0x20000;  // bit of the game flags
constexpr std::int32_t overlay_suppressed_state = 3;    // world state without the multiplayer overlay
constexpr std::uint32_t counter_stream = 0x8010A3F4;
constexpr std::uint32_t timer_value = 0x8015B078;        // f32
constexpr std::uint32_t timer_first_place = 0x801647F0;  // 1 selects the first position

// Cartridge constants.
constexpr std::uint32_t counter_icon_dx = 0x800FDA88, counter_icon_dy = 0x800FDA90;  // f64
constexpr std::uint32_t counter_frame_dy = 0x800FDA98;                               // f64
constexpr std::uint32_t counter_digits_dx = 0x800FDAA0, counter_digits_dy = 0x800FDAA8;
constexpr std::uint32_t timer_scale = 0x800FE104, timer_minutes = 0x800FE108, timer_blink_below = 0x800FE10C;
constexpr std::uint32_t timer_first_x = 0x800FE110, timer_first_y = 0x800FE114, timer_place = 0x800FE118;
constexpr std::uint32_t timer_text_size = 0x800FE11C;
constexpr std::uint32_t timer_format = 0x800FE0FC;

constexpr std::uint32_t counter_icon = 300, counter_frame = 501;
constexpr std::uint32_t text_texture = 4;
constexpr std::uint32_t timer_text_bytes = 32;

// 2D item record.
constexpr std::uint32_t item_active = 0x00, item_state = 0x08, item_dx = 0x10, item_dy = 0x14;

// View record.
constexpr std::uint32_t view_kind = 0x24;
constexpr std::uint32_t view_width = 0x29C, view_height = 0x2A0, view_left = 0x2A4, view_top = 0x2A8;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

// Truncates with abi::truncate_to_s32, keeps only the low 16 bits as a signed value, and
// sign-extends back to a word. 70000 becomes 4464 (70000 - 65536), and -3 becomes 0xFFFFFFFD.
std::uint32_t s16_word(double v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(abi::truncate_to_s32(v))));
}

// Restarts the counter item's animation on counter_stream whenever the token count differs from
// the stored shown count. It then draws the icon, the frame and the number, anchored at the view's
// right edge (left + width) plus the item's scaled offsets.
void draw_counter_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t c, std::uint32_t view, float sx, float sy) {
    const std::uint32_t item = c + bigrec::counter_item;
    const std::int16_t tokens = load_s16(rdram, c + bigrec::tokens);
    // tokens is sign-extended to compare with the 32-bit shown count. The new value is stored at
    // once, so a change restarts the item only once.
    if (tokens != load_s32(rdram, c + bigrec::counter_shown)) {
        abi::call(rdram, ctx, gfx2d_item_start, {item, counter_stream});
        vexo::store_u32(rdram, c + bigrec::counter_shown,
                        static_cast<std::uint32_t>(static_cast<std::int32_t>(tokens)));
    }
    // The early return comes after the shown count is updated, so an inactive item still records
    // the count and will not restart later for the same value.
    if (load_u32(rdram, item + item_active) == 0 || load_u32(rdram, item + item_state) == 0) return;

    const double bx = static_cast<double>(f32(rdram, view + view_left) + f32(rdram, view + view_width)) +
                      static_cast<double>(f32(rdram, item + item_dx) * sx);
    const double by =
        static_cast<double>(f32(rdram, view + view_top)) + static_cast<double>(f32(rdram, item + item_dy) * sy);
    // The positional offsets are f64 cartridge constants, scaled by sx or sy before being added to
    // the anchor.
    auto d = [&](std::uint32_t at) { return load_f64(rdram, at); };
    abi::call(rdram, ctx, gfx2d_draw_image_id,
              {counter_icon, 1, s16_word(bx + d(counter_icon_dx) * sx), s16_word(by + d(counter_icon_dy) * sy),
               bits(sx), bits(sy), 1});
    abi::call(rdram, ctx, gfx2d_draw_image_id,
              {counter_frame, 0, s16_word(bx), s16_word(by + d(counter_frame_dy) * sy), bits(sx), bits(sy), 1});
    abi::call(rdram, ctx, gfx2d_draw_number,
              {static_cast<std::uint32_t>(static_cast<std::int32_t>(load_s16(rdram, c + bigrec::tokens))),
               bits(static_cast<float>(bx + d(counter_digits_dx) * sx)),
               bits(static_cast<float>(by + d(counter_digits_dy) * sy)), bits(sx), bits(sy), 1, 1, bits(0.0f)});
}

}  // namespace

// a0 player record, a1 view record.
GAME_FUNCTION(player_draw_overlay) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    // All three 2D items are stepped every call, before any drawing, even when the single-player
    // counter item is later skipped.
    for (std::uint32_t i = 0; i < 3; ++i)
        abi::call(rdram, ctx, gfx2d_item_step, {c + bigrec::items_2d + bigrec::item_2d_size * i});
    // The overlay record is drawn only for views whose kind word is zero.
    if (load_u32(rdram, view + view_kind) == 0) abi::call(rdram, ctx, bigrec_overlay_draw, {c + bigrec::overlay, view});
    const bool multi = load_s32(rdram, player::mode_word) != player::mode_single;
    if (multi) abi::call(rdram, ctx, player_draw_team_markers, {c, view});
    abi::call(rdram, ctx, player_draw_target_markers, {c, view});
    abi::call(rdram, ctx, ring_draw, {c + bigrec::ring, c});
    abi::call(rdram, ctx, gfx2d_begin, {load_u8(rdram, draw_mode_byte)});

    // The scale factors are the view's size over the screen's size; a 160-wide view on a 320-wide
    // screen gives sx 0.5. The counter item, the message lines and the multiplayer overlay all use
    // them.
    const float sx = f32(rdram, view + view_width) / static_cast<float>(load_s32(rdram, screen_width));
    const float sy = f32(rdram, view + view_height) / static_cast<float>(load_s32(rdram, screen_height));
    if (load_u32(rdram, line1_shown) != 0)
        abi::call(rdram, ctx, gfx2d_draw_item_values, {hud_state, 1, bits(sx), bits(sy)});
    if (load_u32(rdram, line2_shown) != 0)
        abi::call(rdram, ctx, gfx2d_draw_item_values, {hud_state, 2, bits(sx), bits(sy)});

    const bool items_hidden = (load_u32(rdram, player::game_flags) & hides_overlay_items) != 0;
    if (!multi && !items_hidden) {
        abi::call(rdram, ctx, hud_draw_status_bars, {c});
        // aspect_a needs both current_rec_field38 to return 0 and a positive notice count;
        // aspect_b needs only a nonzero last band.
        if (abi::call(rdram, ctx, current_rec_field38, {}) == 0 && load_s32(rdram, c + bigrec::notice_count) > 0)
            abi::call(rdram, ctx, hud_draw_aspect_a, {c});
        if (load_u32(rdram, c + bigrec::last_band) != 0) abi::call(rdram, ctx, hud_draw_aspect_b, {c});
    }
    // gfx2d_begin is issued again with the same mode byte after the status bars, before the
    // counter item or the multiplayer overlay.
    abi::call(rdram, ctx, gfx2d_begin, {load_u8(rdram, draw_mode_byte)});
    if (!multi && !items_hidden) draw_counter_item(rdram, ctx, c, view, sx, sy);
    // The multiplayer overlay is skipped in world state 3 and when the game flags hide overlay
    // items.
    if (multi && !items_hidden && load_s32(rdram, player::world_state) != overlay_suppressed_state)
        abi::call(rdram, ctx, hud_draw, {c, view, bits(sx), bits(sy)});
}

// a0 the player-list holder, a1 view record.
GAME_FUNCTION(view_draw_player_overlays) {
    const std::uint32_t holder = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    // When the pass is off, the projection is not loaded either.
    if (load_u32(rdram, overlays_enabled) == 0) return;
    abi::call(rdram, ctx, view_load_projection, {view});
    for (std::uint32_t c = load_u32(rdram, holder + bigrec::holder_list_head); c != 0;
         c = load_u32(rdram, c + bigrec::next_player)) {
        // Only players bound to this view are drawn. Any player with a positive no-hit time is
        // skipped, so its overlay disappears while that time runs.
        if (load_u32(rdram, c + bigrec::view) != view || f32(rdram, c + bigrec::no_hit_time) > 0.0f) continue;
        abi::call(rdram, ctx, player_draw_overlay, {c, view});
    }
}

// a1 view record (a0 is not read).
GAME_FUNCTION(view_draw_timer_text) {
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    // Nothing is drawn, not even gfx2d_begin, when either helper returns nonzero.
    if (abi::call(rdram, ctx, current_rec_field38, {}) != 0 || abi::call(rdram, ctx, float_helper_1257, {}) != 0)
        return;
    abi::call(rdram, ctx, gfx2d_begin, {load_u8(rdram, draw_mode_byte)});

    const float u = f32(rdram, timer_scale) * f32(rdram, timer_value);
    // The seconds are what remains after the whole minutes. With u at 125 and minutes truncated to
    // 2, seconds is 125 - 120 = 5.
    const std::int32_t minutes = abi::truncate_to_s32(u * f32(rdram, timer_minutes));
    const float seconds = u - 60.0f * static_cast<float>(minutes);
    // In the last seconds the text blinks: it is left out on three frames of every ten.
    if (minutes == 0 && seconds < f32(rdram, timer_blink_below) &&
        abi::div_u32_unguarded(load_u32(rdram, frame_counter), 10).remainder < 3)
        return;

    // text is the guest address of a 32-byte stack buffer. It is written by sprintf and read again
    // by gfx2d_draw_string, so frame must outlive the draw call.
    abi::StackFrame frame(ctx, timer_text_bytes);
    const std::uint32_t text = frame.at(0);
    // Minutes and truncated seconds are passed as integer words after the format address, in the
    // order the format consumes them.
    abi::call(rdram, ctx, sprintf,
              {text, timer_format, static_cast<std::uint32_t>(minutes),
               static_cast<std::uint32_t>(abi::truncate_to_s32(seconds))});

    const auto width = static_cast<float>(load_s32(rdram, screen_width));
    const auto height = load_s32(rdram, screen_height);
    float x, y;
    // Only the value 1 selects the first-place position. Any other value uses timer_place for both
    // x and y, with y scaled by the screen height less 10; a 240-high screen gives 230 *
    // timer_place.
    if (load_s32(rdram, timer_first_place) == 1) {
        x = width * f32(rdram, timer_first_x);
        y = f32(rdram, timer_first_y);
    } else {
        x = width * f32(rdram, timer_place);
        y = f32(rdram, timer_place) * static_cast<float>(height - 10);
    }
    abi::call(rdram, ctx, gfx2d_load_texture, {text_texture});
    const float size = f32(rdram, timer_text_size);
    // The text size goes into f12 and f14, the MIPS float argument registers, because
    // gfx2d_set_pair_b8 takes its two values there rather than through the integer argument list.
    vexo::set_fpr_f32(ctx, 12, size);
    vexo::set_fpr_f32(ctx, 14, size);
    abi::call(rdram, ctx, gfx2d_set_pair_b8, {});
    abi::call(rdram, ctx, gfx2d_set_colors6, {255, 64, 64, 200, 200, 200});
    // The last two arguments are the view-to-screen ratios, the same sx and sy computed in
    // player_draw_overlay, so the timer text scales with the view.
    abi::call(
        rdram, ctx, gfx2d_draw_string,
        {text, static_cast<std::uint32_t>(abi::truncate_to_s32(x)), static_cast<std::uint32_t>(abi::truncate_to_s32(y)),
         255, 1, 1, bits(f32(rdram, view + view_width) / width),
         bits(f32(rdram, view + view_height) / static_cast<float>(height))});
}

}  // namespace game
