// Drawing a camera's message lines: bottom-up from the newest line, growing in, holding and
// shrinking away; and the queued display that stacks the lines top-down, cross-fades them and
// starts waiting lines when an older one has gone.

#include <bit>
#include <cstdint>

#include "../core/game_records.hpp"
#include "../core/list_records.hpp"
#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "camera_set_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cs = camera_set;
namespace msg = camera_set::message;
namespace fw = frame_words;

// Countdown of the holding state, loaded from msg::hold_time when a line turns opaque and lowered
// by fw::time_step each frame.
constexpr std::uint32_t line_timer = 0x08;  // f32 in the message node
constexpr std::uint32_t game_mode = game_state::state_mode;
constexpr std::uint32_t vertical_screen_factor = 0x801149EC;
constexpr std::uint32_t text_style = 6;
// Offset of the line height in the record returned by gfx2d_text_style; multiplied by
// vertical_screen_factor, it gives the gap between stacked lines.
constexpr std::uint32_t style_line_height = 8;  // f32 in the style record

// Game data of the bottom-up display.
constexpr std::uint32_t baseline_of_height = 0x800FB6A0;  // f64
constexpr std::uint32_t baseline_lift = 0x800FB6A8;       // f64, times the y screen scale
constexpr std::uint32_t main_baseline_of_height = 0x800FB6B0;  // f64
constexpr std::uint32_t split_text_scale = 0x800FB6B8;    // f32
constexpr std::uint32_t alpha_scale = 0x800FB6C0;         // f64
constexpr std::uint32_t appear_angle = 0x800FB6C8;        // f64
constexpr std::uint32_t hold_scale = 0x800FB6D0;          // f32
constexpr std::uint32_t vanish_angle_slope = 0x800FB6D8;  // f64
constexpr std::uint32_t vanish_angle_base = 0x800FB6E0;   // f64
constexpr std::uint32_t vanish_shrink = 0x800FB6E8;       // f32
// Appearing lines gain 31 alpha per frame: from 0, the ninth step reaches 279, which is clamped to
// 255 and starts holding.
constexpr std::int32_t appear_alpha_step = 31;
constexpr std::int32_t vanish_alpha_step = 12;
// Vanishing starts at 128 and loses 12 per frame: after ten steps alpha is 8, and the eleventh
// step would go negative, so alpha becomes 0 and the line finishes.
constexpr std::int32_t vanish_start_alpha = 128;

// Game data of the queued display.
constexpr std::uint32_t queue_font = 3;
constexpr std::uint32_t queue_line_step = 0x800FB670;  // f32
constexpr std::uint32_t queue_top = 0x800FB674;        // f32, times the frame height
constexpr std::uint32_t queue_text_scale = 0x800FB678; // f32
constexpr std::uint32_t fade_angle = 0x800FB680;       // f64
constexpr std::uint32_t fade_alpha = 0x800FB688;       // f32
constexpr std::uint32_t fade_end = 0x800FB68C;         // f32
constexpr std::uint32_t fade_rate = 0x800FB690;        // f64

// Line states switched on by both step functions; the draw functions release finished lines to the
// free list.
constexpr std::int32_t state_finished = 0;
constexpr std::int32_t state_waiting = 1;
constexpr std::int32_t state_appearing = 2;
constexpr std::int32_t state_holding = 3;
constexpr std::int32_t state_vanishing = 4;
constexpr std::int32_t opaque = 255;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
float f32_at(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }
double f64_at(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f64(rdram, at); }
std::int32_t state_of(const std::uint8_t* rdram, std::uint32_t n) { return vexo::load_s32(rdram, n + msg::state); }
void set_state(std::uint8_t* rdram, std::uint32_t n, std::int32_t s) {
    vexo::store_u32(rdram, n + msg::state, static_cast<std::uint32_t>(s));
}
std::int32_t alpha_of(const std::uint8_t* rdram, std::uint32_t n) { return vexo::load_s32(rdram, n + msg::alpha); }
void set_alpha(std::uint8_t* rdram, std::uint32_t n, std::int32_t a) {
    vexo::store_u32(rdram, n + msg::alpha, static_cast<std::uint32_t>(a));
}
std::uint32_t tail_of(const std::uint8_t* rdram, std::uint32_t c) {
    return vexo::load_u32(rdram, c + cs::camera_messages + intrusive_list::tail);
}
std::uint32_t prev_of(const std::uint8_t* rdram, std::uint32_t n) { return vexo::load_u32(rdram, n + msg::prev); }

// Moves the node to the camera set's free list; callers read its prev link first, because the move
// relinks the node.
void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t s, std::uint32_t c, std::uint32_t n) {
    abi::call(rdram, ctx, hud_msg_release_node, {s, c, n});
}

// True when either call returns nonzero; otherwise the lines can be hidden only in mode 0, and
// only while the first bigrec entry exists with a positive no_hit_time.
bool lines_hidden(std::uint8_t* rdram, MipsContext* ctx) {
    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0) return true;
    if (abi::call(rdram, ctx, current_rec_field38, {}) != 0) return true;
    if (vexo::load_u32(rdram, game_mode) != 0) return false;
    const std::uint32_t first = vexo::load_u32(rdram, bigrec::list_head);
    return first != 0 && f32_at(rdram, first + bigrec::no_hit_time) > 0.0f;
}

void step_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t n) {
    switch (state_of(rdram, n)) {
    case state_appearing: {
        std::int32_t alpha = alpha_of(rdram, n) + appear_alpha_step;
        // Reaching opaque ends appearing: the state becomes holding and the timer is loaded from
        // the line's own hold time.
        if (alpha >= opaque) {
            alpha = opaque;
            set_state(rdram, n, state_holding);
            vexo::store_f32(rdram, n + line_timer, f32_at(rdram, n + msg::hold_time));
        }
        set_alpha(rdram, n, alpha);
        // Scale follows sin(appear_angle * alpha), so it grows with alpha until holding replaces
        // it with hold_scale.
        const auto angle = static_cast<float>(f64_at(rdram, appear_angle) * alpha);
        vexo::store_f32(rdram, n + msg::scale, math::call_sinf(rdram, ctx, angle));
        break;
    }
    case state_holding: {
        set_alpha(rdram, n, opaque);
        vexo::store_f32(rdram, n + msg::scale, f32_at(rdram, hold_scale));
        float timer = f32_at(rdram, n + line_timer);
        // A timer that is already negative on entry is left alone, so a line posted with a
        // negative hold time stays holding; only a crossing from zero or above to below zero
        // starts vanishing.
        if (timer >= 0.0f) {
            timer = timer - f32_at(rdram, fw::time_step);
            vexo::store_f32(rdram, n + line_timer, timer);
            if (timer < 0.0f) {
                set_state(rdram, n, state_vanishing);
                set_alpha(rdram, n, vanish_start_alpha);
            }
        }
        break;
    }
    case state_vanishing: {
        const std::int32_t alpha = alpha_of(rdram, n);
        const auto angle =
            static_cast<float>(f64_at(rdram, vanish_angle_base) - f64_at(rdram, vanish_angle_slope) * alpha);
        float scale = f32_at(rdram, n + msg::scale) - math::call_sinf(rdram, ctx, angle) * f32_at(rdram, vanish_shrink);
        if (scale < 0.0f) scale = 0.0f;
        vexo::store_f32(rdram, n + msg::scale, scale);
        if (alpha - vanish_alpha_step < 0) {
            set_alpha(rdram, n, 0);
            set_state(rdram, n, state_finished);
        } else {
            set_alpha(rdram, n, alpha - vanish_alpha_step);
        }
        break;
    }
    default:
        break;
    }
}

struct LineLayout {
    bool one_player;
    float x_scale;
    std::int32_t frame_width;
};

void draw_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t c, std::uint32_t n, float y,
               const LineLayout& layout) {
    const std::uint32_t text = vexo::load_u32(rdram, n + msg::text);
    const std::int32_t alpha = alpha_of(rdram, n);
    // One-player lines span the frame from x = 0, with their scale stretched by x_scale and alpha
    // scaled by alpha_scale; split-screen lines use the viewport's left edge and width, a fixed
    // scale and the raw alpha.
    if (layout.one_player) {
        const float scale = f32_at(rdram, n + msg::scale);
        const auto shown = static_cast<float>(alpha * f64_at(rdram, alpha_scale));
        abi::call(rdram, ctx, gfx2d_draw_text_rich,
                  {text, text_style, bits(0.0f), bits(y), bits(layout.x_scale * scale), bits(scale), bits(shown),
                   bits(static_cast<float>(layout.frame_width)), 0});
    } else {
        const std::uint32_t scale = bits(f32_at(rdram, split_text_scale));
        abi::call(rdram, ctx, gfx2d_draw_text,
                  {text, text_style, bits(f32_at(rdram, c + camera::viewport_left)), bits(y), scale, scale,
                   bits(static_cast<float>(alpha)), bits(f32_at(rdram, c + camera::viewport_width)), 0});
    }
}

void step_queued_line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t c, std::uint32_t n) {
    const auto rate = static_cast<float>(f64_at(rdram, fade_rate) * f32_at(rdram, fw::time_step));
    const double angle_scale = f64_at(rdram, fade_angle);
    const float phase = f32_at(rdram, n + msg::phase);
    const auto angle = static_cast<float>(phase * angle_scale);
    switch (state_of(rdram, n)) {
    case state_appearing:
        // Alpha is sin(phase * fade_angle) times fade_alpha, truncated, using the phase from
        // before this frame's advance.
        set_alpha(rdram, n, abi::truncate_to_s32(math::call_sinf(rdram, ctx, angle) * f32_at(rdram, fade_alpha)));
        vexo::store_f32(rdram, n + msg::phase, phase + rate);
        // Passing fade_end ends the fade and resets the phase, so the later vanishing fade starts
        // from zero.
        if (phase + rate > f32_at(rdram, fade_end)) {
            set_state(rdram, n, state_holding);
            vexo::store_f32(rdram, n + msg::phase, 0.0f);
        }
        break;
    case state_holding:
        set_alpha(rdram, n, opaque);
        break;
    case state_vanishing:
        // Vanishing uses the cosine of the same phase, so alpha falls as the phase grows.
        set_alpha(rdram, n, abi::truncate_to_s32(math::call_cosf(rdram, ctx, angle) * f32_at(rdram, fade_alpha)));
        vexo::store_f32(rdram, n + msg::phase, phase + rate);
        if (phase + rate > f32_at(rdram, fade_end)) {
            // Each vanishing line that finishes starts every line then waiting on this camera,
            // with phase 0; this pairs with posting, which turns shown lines to vanishing and new
            // ones to waiting.
            for (std::uint32_t w = vexo::load_u32(rdram, c + cs::camera_messages); w != 0;
                 w = vexo::load_u32(rdram, w + msg::next)) {
                if (state_of(rdram, w) != state_waiting) continue;
                set_state(rdram, w, state_appearing);
                vexo::store_f32(rdram, w + msg::phase, 0.0f);
            }
            set_state(rdram, n, state_finished);
            vexo::store_f32(rdram, n + msg::phase, 0.0f);
        }
        break;
    case state_waiting:
        set_alpha(rdram, n, 0);
        break;
    default:
        // Finished or unknown states get alpha 0 and are forced to finished, so the release pass
        // frees them.
        set_alpha(rdram, n, 0);
        set_state(rdram, n, state_finished);
        break;
    }
}

}  // namespace

// a0 camera set, a1 camera: draws the camera's lines from the newest up and steps them.
GAME_FUNCTION(hud_draw_messages) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t c = vexo::arg_u32(ctx, 1);
    // Returns before any text is drawn or any line is stepped, so hidden lines keep their state.
    if (lines_hidden(rdram, ctx)) return;

    const std::int32_t width = vexo::load_s32(rdram, fw::screen_width);
    const std::int32_t height = vexo::load_s32(rdram, fw::screen_height);
    const float camera_height = f32_at(rdram, c + camera::viewport_height);
    const float camera_top = f32_at(rdram, c + camera::viewport_top);
    // Viewport size as a fraction of the screen: a viewport 160 wide on a screen 320 wide gives sx
    // = 0.5.
    const float sx = f32_at(rdram, c + camera::viewport_width) / static_cast<float>(width);
    const float sy = camera_height / static_cast<float>(height);
    const std::uint32_t style = abi::call(rdram, ctx, gfx2d_text_style, {text_style});
    const float step = f32_at(rdram, style + style_line_height) * f32_at(rdram, vertical_screen_factor);

    const LineLayout layout{vexo::load_u32(rdram, game_mode) == 0, sx, width};
    // Baseline of the newest line: a fraction of the viewport height below the viewport's top,
    // lifted by baseline_lift scaled by sy.
    float baseline = static_cast<float>(f64_at(rdram, baseline_of_height) * camera_height + camera_top -
                                        f64_at(rdram, baseline_lift) * sy);
    // In split mode, the main camera uses its own fraction and no lift.
    if (!layout.one_player && c == s + cs::main_camera)
        baseline = static_cast<float>(f64_at(rdram, main_baseline_of_height) * camera_height + camera_top);

    // The newest line sits at the baseline and each older one a step higher; finished lines are
    // released without being drawn but still take up their step of space.
    for (std::uint32_t n = tail_of(rdram, c); n != 0;) {
        const std::uint32_t prev = prev_of(rdram, n);
        if (state_of(rdram, n) == state_finished) {
            release(rdram, ctx, s, c, n);
        } else {
            draw_line(rdram, ctx, c, n, baseline, layout);
            // Because stepping comes after drawing, a line is shown with the values of the
            // previous frame, and a line finishing now is still drawn once before its release.
            step_line(rdram, ctx, n);
            if (state_of(rdram, n) == state_finished) release(rdram, ctx, s, c, n);
        }
        baseline = baseline - step;
        n = prev;
    }
}

// a0 camera set, a1 camera (nothing when 0): the lines stacked top-down and cross-faded.
GAME_FUNCTION(hud_draw_message_queue) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t c = vexo::arg_u32(ctx, 1);
    if (c == 0) return;
    abi::call(rdram, ctx, gfx2d_load_texture, {queue_font});

    // The head, the oldest line, is placed at screen_height times queue_top, and each later line
    // queue_line_step further on; the y is stored in the node and read back for drawing.
    float y = static_cast<float>(vexo::load_s32(rdram, fw::screen_height)) * f32_at(rdram, queue_top);
    for (std::uint32_t n = vexo::load_u32(rdram, c + cs::camera_messages); n != 0;
         n = vexo::load_u32(rdram, n + msg::next)) {
        vexo::store_f32(rdram, n + msg::y, y);
        y = y + f32_at(rdram, queue_line_step);
    }
    const std::uint32_t scale = bits(f32_at(rdram, queue_text_scale));
    for (std::uint32_t n = tail_of(rdram, c); n != 0; n = prev_of(rdram, n)) {
        // Positions are truncated to integers, and the alpha word goes to the call as stored.
        const auto x = static_cast<std::uint32_t>(abi::truncate_to_s32(f32_at(rdram, n + msg::x)));
        const auto line_y = static_cast<std::uint32_t>(abi::truncate_to_s32(f32_at(rdram, n + msg::y)));
        abi::call(rdram, ctx, gfx2d_draw_string,
                  {vexo::load_u32(rdram, n + msg::text), x, line_y, vexo::load_u32(rdram, n + msg::alpha), 1, 1, scale,
                   scale});
    }
    // All lines are stepped only after all are drawn, so a wake-up in step_queued_line changes
    // only the next frame's drawing.
    for (std::uint32_t n = tail_of(rdram, c); n != 0; n = prev_of(rdram, n)) step_queued_line(rdram, ctx, c, n);
    // Releasing in its own pass keeps the list whole while step_queued_line walks it from the
    // head; prev is read before each release.
    for (std::uint32_t n = tail_of(rdram, c); n != 0;) {
        const std::uint32_t prev = prev_of(rdram, n);
        if (state_of(rdram, n) == state_finished) release(rdram, ctx, s, c, n);
        n = prev;
    }
}

}  // namespace game
