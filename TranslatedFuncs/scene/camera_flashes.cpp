// The two full-view overlays of a camera: the colour flash that game events start and the
// red damage flash that decays.

#include <cstdint>

#include "../support/abi.hpp"
#include "camera_hud_records.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace flash = camera_hud::flash;
namespace damage = camera_hud::damage;

// The one-colour overlay over the camera's screen rectangle; `colour` holds red, green,
// blue and alpha.
void draw_over_camera(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, std::uint32_t colour) {
    const float x = vexo::load_f32(rdram, cam + camera::viewport_left);
    const float y = vexo::load_f32(rdram, cam + camera::viewport_top);
    const float width = vexo::load_f32(rdram, cam + camera::viewport_width);
    const float height = vexo::load_f32(rdram, cam + camera::viewport_height);
    auto corner = [](float value) { return static_cast<std::uint32_t>(abi::truncate_to_s32(value)); };
    abi::call(rdram, ctx, game::frame_overlay_dl,
              {camera_hud::main_record, colour, corner(x), corner(y), corner(x + width), corner(y + height)});
}

}  // namespace

// a0 camera (nothing when 0), a1 peak alpha, a2 red, a3 green, stack: blue, fade-in, hold and
// fade-out durations. A running flash starts over.
GAME_FUNCTION(hud_helper_a) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    if (cam == 0) return;
    auto low_byte = [](std::uint32_t word) { return static_cast<std::uint8_t>(word); };
    vexo::store_u8(rdram, cam + flash::peak, low_byte(vexo::arg_u32(ctx, 1)));
    vexo::store_u8(rdram, cam + flash::colour, low_byte(vexo::arg_u32(ctx, 2)));
    vexo::store_u8(rdram, cam + flash::colour + 1, low_byte(vexo::arg_u32(ctx, 3)));
    vexo::store_u8(rdram, cam + flash::colour + 2, low_byte(vexo::stack_arg_u32(rdram, ctx, 0)));
    vexo::store_u8(rdram, cam + flash::alpha, 0);
    vexo::store_u8(rdram, cam + flash::fade_in, low_byte(vexo::stack_arg_u32(rdram, ctx, 1)));
    vexo::store_u8(rdram, cam + flash::hold, low_byte(vexo::stack_arg_u32(rdram, ctx, 2)));
    vexo::store_u8(rdram, cam + flash::fade_out, low_byte(vexo::stack_arg_u32(rdram, ctx, 3)));
    vexo::store_f32(rdram, cam + flash::timer, 0.0f);
    vexo::store_u32(rdram, cam + flash::state, flash::fading_in);
}

// a0 camera: one step of the colour flash, then its overlay while it runs.
GAME_FUNCTION(view_flash_draw) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    abi::call_at(rdram, ctx, camera_hud::hud_fade_value, {cam});
    if (vexo::load_s32(rdram, cam + flash::state) != flash::idle) {
        draw_over_camera(rdram, ctx, cam, cam + flash::colour);
    }
}

// a0 camera (nothing when 0), a1 alpha, a2 decay rate.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(view_damage_flash_set) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    if (cam == 0) return;
    vexo::store_u8(rdram, cam + damage::alpha, static_cast<std::uint8_t>(vexo::arg_u32(ctx, 1)));
    vexo::store_u8(rdram, cam + damage::rate, static_cast<std::uint8_t>(vexo::arg_u32(ctx, 2)));
}

// a0 camera: decays the damage flash, then draws it in red while its alpha is not 0. A decay
// larger than the alpha left (a frame-time factor above 1) ends the flash instead of wrapping
// the byte round to a nearly opaque overlay.
GAME_FUNCTION(view_damage_flash_draw) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    const std::uint8_t rate = vexo::load_u8(rdram, cam + damage::rate);
    std::uint8_t alpha = vexo::load_u8(rdram, cam + damage::alpha);
    if (rate < alpha) {
        const float step = static_cast<float>(rate) * vexo::load_f32(rdram, camera_hud::frame_time_factor);
        const std::int32_t left = alpha - abi::truncate_to_s32(step);
        alpha = left > 0 ? static_cast<std::uint8_t>(left) : 0;
    } else {
        alpha = 0;
    }
    vexo::store_u8(rdram, cam + damage::alpha, alpha);
    if (alpha == 0) return;
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t colour = frame.at(0);
    vexo::store_u8(rdram, colour, 0xFF);
    vexo::store_u8(rdram, colour + 1, 0);
    vexo::store_u8(rdram, colour + 2, 0);
    vexo::store_u8(rdram, colour + 3, alpha);
    draw_over_camera(rdram, ctx, cam, colour);
}

}  // namespace game
