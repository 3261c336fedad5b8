// The slot list of a player's view with the selected slot highlighted: it opens, shows
// with a sound and an optional text line, fades and clears the selection on its own timer.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "frame_hooks.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "overlay_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;

// Sound requested during the shown phase, while the previous timer value is at or below
// sound_before.
constexpr std::uint32_t shown_sound = 0xFDD;
constexpr std::uint32_t line_text = 0x800F366C;
constexpr std::uint32_t text_style = 6;

// f32 constants: placement in screen factors, times and alpha factors.
constexpr std::uint32_t list_x = 0x800F2D44;
constexpr std::uint32_t list_y = 0x800F2D48;
// Once the timer reaches this value, the selection and the timer are reset and nothing is drawn.
constexpr std::uint32_t list_end = 0x800F2D4C;
// Opening phase, up to opening_end: alpha rises as t * opening_rate, then holds at opened_alpha
// from opened_at.
constexpr std::uint32_t opening_end = 0x800F2D50;
constexpr std::uint32_t opened_at = 0x800F2D54;
constexpr std::uint32_t opening_rate = 0x800F2D58;
constexpr std::uint32_t opened_alpha = 0x800F2D5C;
// After fade_start, alpha is (list_end - t) * fade_rate, so it falls as t nears list_end.
constexpr std::uint32_t fade_start = 0x800F2D60;
constexpr std::uint32_t fade_rate = 0x800F2D64;
constexpr std::uint32_t shown_alpha = 0x800F2D68;
// Before highlight_end, the highlight alpha ramps as (t - highlight_start) * highlight_rate; after
// that it follows the list alpha.
constexpr std::uint32_t highlight_end = 0x800F2D6C;
constexpr std::uint32_t highlight_start = 0x800F2D70;
constexpr std::uint32_t highlight_rate = 0x800F2D74;
constexpr std::uint32_t sound_before = 0x800F2D78;
constexpr std::uint32_t line_drop = 0x800F2D7C;
constexpr std::uint32_t line_scale = 0x800F2D80;

float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }
std::uint32_t trunc_word(float v) { return static_cast<std::uint32_t>(abi::truncate_to_s32(v)); }

// Positions are truncated to integer words and alphas passed as float bits to hud_draw_image_list.
void draw_list(std::uint8_t* rdram, MipsContext* ctx, float x, float y, float alpha, std::uint32_t slot,
               float highlight_alpha) {
    abi::call(rdram, ctx, hud_draw_image_list,
              {trunc_word(x), trunc_word(y), math::bits(alpha), slot, math::bits(highlight_alpha)});
}

}  // namespace

// a0 player record.
GAME_FUNCTION(hud_draw_aspect_b) {
    // The enter and leave hooks bracket every path, including the reset path.
    varkon::run_overlay_enter_hook(rdram);
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    // The timer is advanced by the frame time factor and stored before any threshold test, so all
    // phases see this frame's time t.
    const float t0 = f32(rdram, p + op::slot_list_timer);
    const float t = t0 + f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, p + op::slot_list_timer, t);
    const float yf = f32(rdram, gfx2d::screen_y_factor);
    const float x = f32(rdram, list_x) * f32(rdram, gfx2d::screen_x_factor);
    const float y = f32(rdram, list_y) * yf;
    const std::uint32_t slot = vexo::load_u32(rdram, p + op::selected_slot);

    // A zero slot also resets the timer, so a new selection starts from the opening phase.
    if (slot == 0 || t >= f32(rdram, list_end)) {
        vexo::store_u32(rdram, p + op::selected_slot, 0);
        vexo::store_f32(rdram, p + op::slot_list_timer, 0.0f);
    } else if (t <= f32(rdram, opening_end)) {
        const float a = t >= f32(rdram, opened_at) ? f32(rdram, opened_alpha) : t * f32(rdram, opening_rate);
        // During opening the highlight alpha is 0, so the selected slot is not yet marked.
        draw_list(rdram, ctx, x, y, a, slot, 0.0f);
    } else {
        const float a =
            t <= f32(rdram, fade_start) ? f32(rdram, shown_alpha) : (f32(rdram, list_end) - t) * f32(rdram, fade_rate);
        const float b =
            t < f32(rdram, highlight_end) ? (t - f32(rdram, highlight_start)) * f32(rdram, highlight_rate) : a;
        // Tests t0, the timer before this frame's advance.
        if (t0 <= f32(rdram, sound_before)) abi::call(rdram, ctx, snd_req_server_a_ex, {shown_sound});
        draw_list(rdram, ctx, x, y, a, slot, b);
        // The optional line is drawn line_drop * yf below the list, with the list's alpha, across
        // the full screen width.
        if (vexo::load_s8(rdram, p + op::slot_list_text) != 0) {
            const std::uint32_t text = abi::call(rdram, ctx, ptr_or_default, {line_text});
            const std::uint32_t scale = vexo::load_u32(rdram, line_scale);
            const float width = static_cast<float>(vexo::load_s32(rdram, gfx2d::screen_width));
            abi::call(rdram, ctx, gfx2d_draw_text,
                      {text, text_style, 0, math::bits(y + f32(rdram, line_drop) * yf), scale, scale, math::bits(a),
                       math::bits(width), 0});
        }
    }
    varkon::run_overlay_leave_hook(rdram);
}

}  // namespace game
