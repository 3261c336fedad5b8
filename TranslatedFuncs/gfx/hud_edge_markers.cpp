// Edge markers of a player's view: short red bars at its four sides, as many as each
// side's timer asks for (one to six), pulsing together and running down with time.

#include <algorithm>
#include <array>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "hud_overlay.hpp"
#include "overlay_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;

// f32 share of the view: the marker frame's centre is x + width * q and y + height * q.
constexpr std::uint32_t centre_share = 0x800F2B24;
// Multiplied by the f32 frame-time factor, this gives the amount taken off each active side timer
// per call.
constexpr std::uint32_t run_down = 0x800F2B28;  // f64, per frame-time unit
constexpr std::uint32_t frame_time_factor = 0x80104E78;
// Multiplied by the screen x and y factors, this gives the frame's width ex and height ey.
constexpr std::uint32_t extent = 0x800F2B30;
// The level byte is the red channel of every bar. Only the step word's low byte is added, with
// 8-bit wrap, so a step of -4 (low byte 0xFC) lowers the level by 4.
constexpr std::uint32_t pulse_level = 0x801003D0;
constexpr std::uint32_t pulse_step = 0x801003D4;       // 4 or -4
constexpr std::uint32_t pulse_step_byte = 0x801003D7;  // its low byte
// The direction reverses once the level reaches 250 or more, or falls to 80 or less. For example,
// 248 + 4 = 252 sets the step to -4.
constexpr std::uint32_t pulse_top = 0xFA;
constexpr std::uint32_t pulse_bottom = 0x50;
constexpr std::int32_t pulse_rate = 4;
constexpr std::int32_t most_bars = 6;

enum class Side { left, right, top, bottom };
// offset and count are addresses of f32 values. count is multiplied by the side's timer to get the
// number of bars.
struct SideMarker {
    Side side;
    std::uint32_t offset;  // in screen factors of the side's axis
    std::uint32_t count;   // bars per unit of the timer
};
// Entry i reads its timer from op::edge_timers + 4 * i, so the order left, right, top, bottom is
// fixed.
constexpr std::array<SideMarker, 4> sides{{
    {Side::left, 0x800F2B34, 0x800F2B38},
    {Side::right, 0x800F2B3C, 0x800F2B40},
    {Side::top, 0x800F2B44, 0x800F2B48},
    {Side::bottom, 0x800F2B4C, 0x800F2B50},
}};

// The bars' thickness is 1 when video_mode_word returns 0 and 2 otherwise.
struct Frame {
    std::int32_t cx, cy;
    std::int32_t ex, ey;  // horizontal and vertical extents of the bars
    std::int32_t thickness;
};

// Runs once per call, even when no side is active, so the pulse keeps moving.
void advance_pulse(std::uint8_t* rdram) {
    const auto level =
        static_cast<std::uint8_t>(vexo::load_u8(rdram, pulse_level) + vexo::load_u8(rdram, pulse_step_byte));
    vexo::store_u8(rdram, pulse_level, level);
    if (level >= pulse_top) {
        vexo::store_u32(rdram, pulse_step, static_cast<std::uint32_t>(-pulse_rate));
    } else if (level <= pulse_bottom) {
        vexo::store_u32(rdram, pulse_step, static_cast<std::uint32_t>(pulse_rate));
    }
}

void bar(std::uint8_t* rdram, MipsContext* ctx, std::int32_t left, std::int32_t top, std::int32_t right,
         std::int32_t bottom) {
    const auto w = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    // Red comes from the pulse level; green and blue are 0 and alpha is 255.
    abi::call(rdram, ctx, gfx2d_fill_rect_rgba,
              {w(left), w(top), w(right), w(bottom), vexo::load_u8(rdram, pulse_level), 0, 0, 255});
}

// Bars start beyond the frame edge by off times the axis factor and step outward by twice the
// thickness, so each gap equals the thickness. Example: left side, x 100, thickness 2, three bars:
// they start at 100, 96 and 92, each 2 wide.
void draw_side(std::uint8_t* rdram, MipsContext* ctx, const Frame& f, const SideMarker& m, std::int32_t bars) {
    const float xf = hud::screen_x_factor(rdram);
    const float yf = hud::screen_y_factor(rdram);
    const float off = vexo::load_f32(rdram, m.offset);
    const std::int32_t th = f.thickness;
    const std::int32_t step = 2 * th;
    switch (m.side) {
        case Side::left:
        case Side::right: {
            const bool left = m.side == Side::left;
            // The side bars span the full frame height, from the frame's top edge.
            const std::int32_t y = f.cy - f.ey / 2;
            std::int32_t x = left ? abi::truncate_to_s32(static_cast<float>(f.cx - f.ex / 2) - xf * off)
                                  : abi::truncate_to_s32(static_cast<float>(f.cx + f.ex / 2) + xf * off);
            for (std::int32_t i = 0; i < bars; ++i, x += left ? -step : step) bar(rdram, ctx, x, y, x + th, y + f.ey);
            return;
        }
        case Side::top:
        case Side::bottom: {
            const bool top = m.side == Side::top;
            // The top and bottom bars span the full frame width, from the frame's left edge.
            const std::int32_t x = f.cx - f.ex / 2;
            std::int32_t y = top ? abi::truncate_to_s32(static_cast<float>(f.cy - f.ey / 2) - yf * off)
                                 : abi::truncate_to_s32(static_cast<float>(f.cy + f.ey / 2) + yf * off);
            for (std::int32_t i = 0; i < bars; ++i, y += top ? -step : step) bar(rdram, ctx, x, y, x + f.ex, y + th);
            return;
        }
    }
}

}  // namespace

// a0 player record, a1 view record.
GAME_FUNCTION(hud_draw_edge_markers) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const hud::View v = hud::view_at(rdram, vexo::arg_u32(ctx, 1));
    const float q = vexo::load_f32(rdram, centre_share);
    const float d = static_cast<float>(vexo::load_f64(rdram, run_down) *
                                       static_cast<double>(vexo::load_f32(rdram, frame_time_factor)));
    const float e = vexo::load_f32(rdram, extent);
    const Frame f{abi::truncate_to_s32(v.x + v.width * q), abi::truncate_to_s32(v.y + v.height * q),
                  abi::truncate_to_s32(hud::screen_x_factor(rdram) * e),
                  abi::truncate_to_s32(hud::screen_y_factor(rdram) * e),
                  abi::call(rdram, ctx, video_mode_word, {}) == 0 ? 1 : 2};
    advance_pulse(rdram);
    abi::call(rdram, ctx, gfx2d_fill_begin, {});
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const std::uint32_t timer = p + op::edge_timers + 4 * static_cast<std::uint32_t>(i);
        const float t = vexo::load_f32(rdram, timer);
        if (!(t > 0.0f)) continue;
        // Example: t 2.5 with count 2 gives 5 bars. t 0.1 truncates to 0 and is raised to 1, and
        // anything over 6 is cut to 6.
        const std::int32_t bars =
            std::clamp(abi::truncate_to_s32(t * vexo::load_f32(rdram, sides[i].count)), 1, most_bars);
        draw_side(rdram, ctx, f, sides[i], bars);
        // The timer runs down only after drawing and is floored at 0, so the next call skips that
        // side.
        const float left = t - d;
        vexo::store_f32(rdram, timer, left < 0.0f ? 0.0f : left);
    }
}

}  // namespace game
