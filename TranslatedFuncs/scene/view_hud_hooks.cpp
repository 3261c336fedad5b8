// A camera's tints and flashes, drawn between the port's two display-list hooks, and the
// step of its colour flash.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "camera_queries.hpp"
#include "camera_records.hpp"
#include "frame_hooks.hpp"
#include "game/functions.hpp"
#include "view_pass_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace vp = view_pass;
namespace fl = view_pass::flash;
using abi::call;

// float to unsigned as the console's compiled code does it: values from `limit` (2^31)
// up are reduced by it and given the top bit.
std::uint32_t to_unsigned(const std::uint8_t* rdram, float value, std::uint32_t limit) {
    const float k = vexo::load_f32(rdram, limit);
    if (value >= k) return static_cast<std::uint32_t>(abi::truncate_to_s32(value - k)) | 0x80000000u;
    return static_cast<std::uint32_t>(abi::truncate_to_s32(value));
}

struct Corners {
    std::uint32_t x0, y0, x1, y1;
};

Corners viewport_corners(const std::uint8_t* rdram, std::uint32_t cam) {
    const float left = vexo::load_f32(rdram, cam + camera::viewport_left);
    const float top = vexo::load_f32(rdram, cam + camera::viewport_top);
    auto word = [](float v) { return static_cast<std::uint32_t>(abi::truncate_to_s32(v)); };
    return {word(left), word(top), word(left + vexo::load_f32(rdram, cam + camera::viewport_width)),
            word(top + vexo::load_f32(rdram, cam + camera::viewport_height))};
}

void overlay(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t colour, const Corners& c) {
    call(rdram, ctx, frame_overlay_dl, {vp::main_record, colour, c.x0, c.y0, c.x1, c.y1});
}

void overlay_rgba(std::uint8_t* rdram, MipsContext* ctx, const std::uint8_t (&rgba)[4], const Corners& c) {
    const abi::StackFrame frame(ctx, 8);
    for (std::uint32_t i = 0; i < 4; ++i) vexo::store_u8(rdram, frame.at(i), rgba[i]);
    overlay(rdram, ctx, frame.at(0), c);
}

// The fog colour, cut down to a few bits of each channel, over the whole view.
void draw_tint(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, std::uint32_t large, const Corners& c) {
    const std::uint32_t flags = vexo::load_u32(rdram, large + vp::tint::flags);
    if ((flags & vp::tint::on) == 0) return;
    std::uint8_t mask = 0xE0;
    if ((flags & vp::tint::low_bits) != 0) {
        mask = 0x07;
    } else if ((flags & vp::tint::middle_bits) != 0) {
        mask = 0x18;
    }
    std::uint8_t rgba[4];
    for (std::uint32_t i = 0; i < 4; ++i) rgba[i] = vexo::load_u8(rdram, cam + camera::fog_colour + i) & mask;
    overlay_rgba(rdram, ctx, rgba, c);
}

void draw_damage_flash(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const Corners& c) {
    const std::uint8_t rate = vexo::load_u8(rdram, cam + fl::damage_rate);
    std::uint8_t alpha = vexo::load_u8(rdram, cam + fl::damage_alpha);
    if (rate < alpha) {
        const float decay = static_cast<float>(rate) * vexo::load_f32(rdram, math::frame_time_factor);
        alpha = static_cast<std::uint8_t>(alpha - to_unsigned(rdram, decay, vp::damage_unsigned_limit));
    } else {
        alpha = 0;
    }
    vexo::store_u8(rdram, cam + fl::damage_alpha, alpha);
    if (alpha != 0) overlay_rgba(rdram, ctx, {0xFF, 0x00, 0x00, alpha}, c);
}

}  // namespace

// a0 camera record.
GAME_FUNCTION(view_hud_hooks) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    // The port's hooks are installed in the order the overlay routines of the front end
    // meet them: the scissor patch is the one run as such a routine leaves.
    varkon::run_overlay_leave_hook(rdram);
    if (const std::uint32_t large = scene::camera_owner(rdram, cam); large != 0) {
        const Corners corners = viewport_corners(rdram, cam);
        draw_tint(rdram, ctx, cam, large, corners);
        call(rdram, ctx, hud_fade_value, {cam});
        if (vexo::load_u32(rdram, cam + fl::state) != 0) overlay(rdram, ctx, cam + fl::colour, corners);
        draw_damage_flash(rdram, ctx, cam, corners);
        if (call(rdram, ctx, float_helper_1257, {}) == 0 && call(rdram, ctx, game_mode_is_one, {}) != 0)
            call(rdram, ctx, view_draw_player_overlays, {bigrec::holder, cam});
        call(rdram, ctx, current_rec_draw_s1, {cam});
    }
    varkon::run_overlay_enter_hook(rdram);
}

// a0 camera record: the colour flash fades in, holds and fades out over its timer.
GAME_FUNCTION(hud_fade_value) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    float t = vexo::load_f32(rdram, cam + fl::timer);
    std::int32_t state = vexo::load_s32(rdram, cam + fl::state);
    const float peak = vexo::load_u8(rdram, cam + fl::peak);
    std::uint8_t alpha = vexo::load_u8(rdram, cam + fl::alpha);
    if (state == fl::fading_in) {
        const float fade_in = vexo::load_u8(rdram, cam + fl::fade_in);
        if (fade_in <= t) {
            state = fl::holding;
            t = 0.0f;
        } else {
            alpha = static_cast<std::uint8_t>(to_unsigned(rdram, peak * t / (fade_in + 1.0f), vp::fade_in_unsigned_limit));
        }
    }
    if (state == fl::holding) {
        if (t < static_cast<float>(vexo::load_u8(rdram, cam + fl::hold))) {
            alpha = static_cast<std::uint8_t>(peak);
        } else {
            state = fl::fading_out;
            t = 0.0f;
        }
    }
    if (state == fl::fading_out) {
        const float fade_out = vexo::load_u8(rdram, cam + fl::fade_out);
        if (fade_out <= t) {
            state = 0;
            t = 0.0f;
        } else {
            alpha = static_cast<std::uint8_t>(
                to_unsigned(rdram, peak - (t / (fade_out + 1.0f)) * peak, vp::fade_out_unsigned_limit));
        }
    }
    vexo::store_f32(rdram, cam + fl::timer, t + vexo::load_f32(rdram, math::frame_time_factor));
    vexo::store_u32(rdram, cam + fl::state, static_cast<std::uint32_t>(state));
    vexo::store_u8(rdram, cam + fl::alpha, alpha);
}

}  // namespace game
