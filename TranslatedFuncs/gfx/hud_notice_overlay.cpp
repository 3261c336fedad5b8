// The notice at the head of a player's queue: two text lines across the screen that fade
// in and out with the notice timer and cycle through a small colour table.

#include <algorithm>
#include <bit>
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

// Read on each draw and multiplied by 4, so both the first-line table and the chosen second-line
// table give the word at the same variant index.
constexpr std::uint32_t text_variant = 0x800FFE00;
constexpr std::uint32_t found_first_lines = 0x80101F98;
constexpr std::uint32_t missing_first_lines = 0x80101F9C;
constexpr std::uint32_t found_second_lines = 0x801023A8;    // 8 bytes per notice value
constexpr std::uint32_t missing_second_lines = 0x80102540;  // 8 bytes per notice value
constexpr std::uint32_t colour_table = 0x800F2CE4;          // RGB records
// Stored in memory between calls and advanced by every draw that has a notice, so every caller
// shares one phase.
constexpr std::uint32_t colour_phase = 0x80125360;          // f32
constexpr std::uint32_t colour_speed = 0x80125364;          // f32
// Only when indexing the found second-line table is notice value 13 replaced by 0x30; the missing
// table still uses 13.
constexpr std::int32_t shared_notice = 13;
constexpr std::int32_t shared_notice_text = 0x30;
constexpr std::uint32_t text_style = 6;

// f32 timing and placement constants (the fade-out factor is f64).
constexpr std::uint32_t fade_out_start = 0x800F2CFC;
// In the fade-out region alpha is fade_out_rate times (fade_out_end - timer), so it falls linearly
// and reaches zero when the timer reaches fade_out_end.
constexpr std::uint32_t fade_out_end = 0x800F2D00;
constexpr std::uint32_t fade_out_rate = 0x800F2D08;
constexpr std::uint32_t fade_in_end = 0x800F2D10;
constexpr std::uint32_t fade_in_rate = 0x800F2D14;
constexpr std::uint32_t shown_alpha = 0x800F2D18;
constexpr std::uint32_t alpha_limit = 0x800F2D1C;
constexpr std::uint32_t first_line_y = 0x800F2D20;
constexpr std::uint32_t line_spacing = 0x800F2D24;
constexpr std::uint32_t cycle_restart = 0x800F2D28;
constexpr std::uint32_t cycle_start_speed = 0x800F2D2C;
constexpr std::uint32_t cycle_end = 0x800F2D30;
constexpr std::uint32_t cycle_turn_speed = 0x800F2D34;
constexpr std::uint32_t cycle_turn_phase = 0x800F2D38;
constexpr std::uint32_t cycle_rest_phase = 0x800F2D3C;
constexpr std::uint32_t text_scale = 0x800F2D40;
constexpr std::int32_t cycle_top = 7;
constexpr std::int32_t cycle_bottom = 5;

float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }
std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

// Fade-out is tested before fade-in, so a timer that is both above fade_out_start and below
// fade_in_end takes the fade-out value; the middle region gives the fixed shown_alpha.
float alpha_factor(const std::uint8_t* rdram, float timer) {
    float a;
    if (timer > f32(rdram, fade_out_start)) {
        a = static_cast<float>(vexo::load_f64(rdram, fade_out_rate) *
                               static_cast<double>(f32(rdram, fade_out_end) - timer));
    } else if (timer < f32(rdram, fade_in_end)) {
        a = timer * f32(rdram, fade_in_rate);
    } else {
        a = f32(rdram, shown_alpha);
    }
    // A timer past fade_out_end gives a negative product, which becomes 0; any positive value is
    // capped at alpha_limit.
    return a <= 0.0f ? 0.0f : std::min(a, f32(rdram, alpha_limit));
}

// Climbs to phase 7, turns back and rests below phase 5; a timer at the start restarts it.
void advance_colour_phase(std::uint8_t* rdram, float timer) {
    float phase = f32(rdram, colour_phase);
    float speed = f32(rdram, colour_speed);
    // While the timer is at or below cycle_restart, every call sets phase to 0 and speed to the
    // start speed, so the colour stays on record 0.
    if (timer <= f32(rdram, cycle_restart)) {
        phase = 0.0f;
        speed = f32(rdram, cycle_start_speed);
    } else if (timer < f32(rdram, cycle_end)) {
        const float step = speed * f32(rdram, math::frame_time_factor);
        if (speed > 0.0f) {
            phase += step;
            // Truncation decides the turn: a phase of 6.9 truncates to 6 and keeps climbing, while
            // 7.2 truncates to 7 and swaps in the turn speed and turn phase.
            if (abi::truncate_to_s32(phase) >= cycle_top) {
                speed = f32(rdram, cycle_turn_speed);
                phase = f32(rdram, cycle_turn_phase);
            }
        } else if (speed < 0.0f) {
            phase += step;
            if (abi::truncate_to_s32(phase) < cycle_bottom) {
                speed = 0.0f;
                phase = f32(rdram, cycle_rest_phase);
            }
        }
    }
    // Both values are written back on every path, including the restart.
    vexo::store_f32(rdram, colour_phase, phase);
    vexo::store_f32(rdram, colour_speed, speed);
}

}  // namespace

// a0 player record.
GAME_FUNCTION(hud_draw_aspect_a) {
    // The enter hook runs before anything else, and the leave hook at the end runs even when the
    // queue is empty.
    varkon::run_overlay_enter_hook(rdram);
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    if (vexo::load_s32(rdram, p + op::notice_count) >= 1) {
        // Only the head of the queue, in the first slot, is shown.
        const auto value = vexo::load_s32(rdram, p + op::notices);
        const std::int32_t text_value = value == shared_notice ? shared_notice_text : value;
        // The notice counts as found when the lookup for (player, value) returns anything but -1;
        // this picks the table pair for both lines.
        const bool found = static_cast<std::int32_t>(
                               abi::call(rdram, ctx, bigrec_find_b0c, {p, static_cast<std::uint32_t>(value)})) != -1;
        const float timer = f32(rdram, p + op::notice_timer);
        const float alpha = alpha_factor(rdram, timer);

        const std::uint32_t variant = 4 * word(rdram, text_variant);
        const std::uint32_t first = word(rdram, (found ? found_first_lines : missing_first_lines) + variant);
        // Each 8-byte entry begins with the address of a per-variant word table, which the next
        // step indexes.
        const std::uint32_t second_table =
            found ? word(rdram, found_second_lines + 8 * static_cast<std::uint32_t>(text_value))
                  : word(rdram, missing_second_lines + 8 * static_cast<std::uint32_t>(value));
        const std::uint32_t second = word(rdram, second_table + variant);

        // The phase is advanced before the colour is read, so this frame's colour uses the updated
        // phase.
        advance_colour_phase(rdram, timer);
        // Each record is 3 bytes, so a phase of 5.6 truncates to 5 and selects the record at table
        // offset 15.
        const std::uint32_t colour =
            colour_table + 3 * static_cast<std::uint32_t>(abi::truncate_to_s32(f32(rdram, colour_phase)));
        const std::uint32_t scale = word(rdram, text_scale);
        // The screen width is converted from an integer to a float and passed as raw float bits.
        const std::uint32_t width = math::bits(static_cast<float>(vexo::load_s32(rdram, gfx2d::screen_width)));
        const float yf = f32(rdram, gfx2d::screen_y_factor);
        const float y = yf * f32(rdram, first_line_y);
        abi::call(rdram, ctx, gfx2d_draw_text,
                  {first, text_style, 0, math::bits(y), scale, scale, math::bits(alpha), width, colour});
        // The second line sits yf times line_spacing below the first and uses the same alpha,
        // scale, width and colour.
        abi::call(rdram, ctx, gfx2d_draw_text,
                  {second, text_style, 0, math::bits(yf * f32(rdram, line_spacing) + y), scale, scale,
                   math::bits(alpha), width, colour});
    }
    varkon::run_overlay_leave_hook(rdram);
}

}  // namespace game
