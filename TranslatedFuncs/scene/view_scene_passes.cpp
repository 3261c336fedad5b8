// A camera's 3D scene: the drawing passes in their fixed order, then the lens flares of the
// lights the camera sees.

#include <bit>
#include <cstdint>

#include "../core/display_list_writer.hpp"
#include "../core/game_records.hpp"
#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cam = camera;

constexpr std::uint32_t world_list = 0x8015B168;
constexpr std::uint32_t placed_list_holder = 0x12038;  // in the world record
constexpr std::uint32_t weather_mode = 0x1D160;        // in the world record
constexpr std::uint32_t game_mode = game_state::state_mode;
constexpr std::uint32_t state_flags = 0x801659C8;
constexpr std::uint32_t far_depth_overlay = 0x1000;

// Far-depth rectangle over the viewport.
constexpr std::uint32_t unsigned_thresholds = 0x800FB59C;  // f32 x 4: right, bottom, left, top
// Each display-list word pair below goes through dl::append as the command word, then its second
// word; the sequence in draw_far_depth_rect depends on this order.
constexpr std::uint32_t pipe_sync = 0xE7000000;
constexpr std::uint32_t set_cycle_type = 0xE3000A01;
constexpr std::uint32_t cycle_one = 0;
constexpr std::uint32_t set_blend_colour = 0xF9000000;
constexpr std::uint32_t set_prim_depth = 0xEE000000;
constexpr std::uint32_t set_depth_source = 0xE2001D00;
constexpr std::uint32_t depth_source_primitive = 4;
constexpr std::uint32_t fill_rect = 0xF6000000;
constexpr std::uint32_t far_depth_render_mode = 0x16;

// Lens flares.
constexpr std::uint32_t flare_lights = 0x8014FC4C;  // list head
constexpr std::uint32_t light_next = 0x200;
constexpr std::uint32_t light_position = 0x08;
constexpr std::uint32_t light_cameras = 0x5C;  // bit 8 << camera index
constexpr std::uint32_t light_descriptor = 0x120;
constexpr std::uint32_t casts_flare = 0x80000;
constexpr std::uint32_t light_brightness = 0x1A0;  // f32
constexpr std::uint32_t flare_intensity_scale = 0x800FB7C8;  // f64
constexpr std::uint32_t flare_render_mode = 0x1A;
constexpr std::uint32_t flare_2d_mode = 100;
constexpr std::uint32_t set_othermode_h_filter = 0xE3001201;
constexpr std::uint32_t filter_bilinear = 0x00002000;

// Nonzero from float_helper_1257 counts as open; an open window skips the players' view routines,
// the placed-object pool and the player submodels in view_draw_scene.
bool window_open(std::uint8_t* rdram, MipsContext* ctx) { return abi::call(rdram, ctx, float_helper_1257, {}) != 0; }
bool mode_one(std::uint8_t* rdram, MipsContext* ctx) { return abi::call(rdram, ctx, game_mode_is_one, {}) != 0; }

// Keeps 10 bits of each coordinate and shifts them two bits left, so the fraction bits are zero: x
// 320, y 240 gives 0x500000 | 0x3C0 = 0x5003C0; an x of 1024 wraps to 0.
std::uint32_t fill_corner(std::uint32_t x, std::uint32_t y) { return (x & 0x3FF) << 14 | (y & 0x3FF) << 2; }

// Sync, one-cycle mode, an all-ones blend colour and primitive depth, then depth taken from the
// primitive, all set before the render mode and the rectangle. The fill's first word carries the
// lower-right corner, the second the upper-left.
void draw_far_depth_rect(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t c) {
    dl::append(rdram, pipe_sync, 0);
    dl::append(rdram, set_cycle_type, cycle_one);
    dl::append(rdram, set_blend_colour, 0xFFFFFFFF);
    dl::append(rdram, set_prim_depth, 0xFFFFFFFF);
    dl::append(rdram, set_depth_source, depth_source_primitive);
    abi::call(rdram, ctx, gfx_set_rendermode, {far_depth_render_mode});
    const float left = vexo::load_f32(rdram, c + cam::viewport_left);
    const float top = vexo::load_f32(rdram, c + cam::viewport_top);
    // Each edge is converted with its own threshold from the four f32 words at
    // unsigned_thresholds. The index k follows their order: 0 right, 1 bottom, 2 left, 3 top.
    const auto to_unsigned = [rdram](float v, std::uint32_t k) {
        return math::truncate_unsigned(v, vexo::load_f32(rdram, unsigned_thresholds + 4 * k));
    };
    const std::uint32_t right = to_unsigned(left + vexo::load_f32(rdram, c + cam::viewport_width), 0);
    const std::uint32_t bottom = to_unsigned(top + vexo::load_f32(rdram, c + cam::viewport_height), 1);
    dl::append(rdram, fill_rect | fill_corner(right, bottom), fill_corner(to_unsigned(left, 2), to_unsigned(top, 3)));
}

}  // namespace

// a0 camera, a1 world record.
GAME_FUNCTION(view_draw_scene) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    const std::uint32_t w = vexo::arg_u32(ctx, 1);
    // The world is drawn first; every later pass appends after it, in this fixed order.
    abi::call(rdram, ctx, scene_draw_world, {w, c});
    // Players' view routines run only with no window open and a game mode of zero, while their
    // bodies are drawn whenever game_mode_is_one reports nonzero.
    if (!window_open(rdram, ctx) && vexo::load_u32(rdram, game_mode) == 0)
        abi::call(rdram, ctx, players_run_view_routines, {bigrec::holder, c});
    if (mode_one(rdram, ctx)) abi::call(rdram, ctx, view_draw_player_bodies, {bigrec::holder, c});
    abi::call(rdram, ctx, scene_draw_objects, {w, c});
    abi::call(rdram, ctx, draw3d_mark_draw_all, {world_list, c});
    if (!window_open(rdram, ctx)) abi::call(rdram, ctx, objpool_draw, {w + placed_list_holder, c});
    abi::call(rdram, ctx, scene_draw_sorted_models, {w, c});
    // The immediate pass runs only for a nonzero weather mode word in the world record.
    if (vexo::load_u32(rdram, w + weather_mode) != 0) abi::call(rdram, ctx, view_draw_immediate, {c});
    abi::call(rdram, ctx, view_water_draw, {c});
    abi::call(rdram, ctx, layer_pass_draw, {c + cam::layer_set, c});
    abi::call(rdram, ctx, scene_draw_fx, {w, c});
    abi::call(rdram, ctx, draw3d_trail_draw_all, {world_list, c});
    abi::call(rdram, ctx, view_draw_flares, {c});
    if (!window_open(rdram, ctx) && mode_one(rdram, ctx))
        abi::call(rdram, ctx, view_draw_player_submodels, {bigrec::holder, c});
    // The far-depth rectangle is appended after every other pass when bit 0x1000 of the state
    // flags is set.
    if ((vexo::load_u32(rdram, state_flags) & far_depth_overlay) != 0) draw_far_depth_rect(rdram, ctx, c);
}

// a0 camera: a flare for every flare-casting light marked as seen by this camera.
GAME_FUNCTION(view_draw_flares) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    // Lights mark the cameras that see them from bit 3 up: camera 0 tests 0x8, camera 2 tests
    // 0x20.
    const std::uint32_t bit = 8u << vexo::load_u32(rdram, c + cam::index);
    abi::call(rdram, ctx, gfx2d_begin, {flare_2d_mode});
    abi::call(rdram, ctx, gfx_set_rendermode, {flare_render_mode});
    dl::append(rdram, set_othermode_h_filter, filter_bilinear);

    // Integer halves of the screen size: a width of 320 gives 160.
    const std::int32_t half_width = vexo::load_s32(rdram, frame_words::screen_width) / 2;
    const std::int32_t half_height = vexo::load_s32(rdram, frame_words::screen_height) / 2;
    // The projected point's three floats take the 12 bytes after the frame's first 0x10.
    abi::StackFrame frame(ctx, 0x10 + 12);
    const std::uint32_t projected = frame.at(0x10);
    // The light list is followed through light_next until a zero link.
    for (std::uint32_t g = vexo::load_u32(rdram, flare_lights); g != 0; g = vexo::load_u32(rdram, g + light_next)) {
        if ((vexo::load_u32(rdram, g + light_cameras) & bit) == 0) continue;
        // The light's descriptor is a pointer; the casts_flare bit is tested in its first word.
        if ((vexo::load_u32(rdram, vexo::load_u32(rdram, g + light_descriptor)) & casts_flare) == 0) continue;
        abi::call(rdram, ctx, math_mtx_project_point, {c + cam::view_projection, g + light_position, projected});
        // A projected x of 0 lands at half_width and 1 at the full width. Y is negated so that,
        // with half_height 120, a projected 0.5 gives 60, above the centre.
        const float x = vexo::load_f32(rdram, projected) * static_cast<float>(half_width) + static_cast<float>(half_width);
        const float y =
            vexo::load_f32(rdram, projected + 4) * static_cast<float>(-half_height) + static_cast<float>(half_height);
        // The product is formed in double precision, then narrowed to float.
        const auto intensity = static_cast<float>(vexo::load_f64(rdram, flare_intensity_scale) *
                                                  vexo::load_f32(rdram, g + light_brightness));
        // Float arguments travel as their bit patterns in integer argument words; the last two are
        // passed as zero.
        abi::call(rdram, ctx, hud_draw_lens_flare,
                  {c, std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                   std::bit_cast<std::uint32_t>(intensity), 0, 0});
    }
}

}  // namespace game
