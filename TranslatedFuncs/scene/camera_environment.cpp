// The look of the space a camera is in: fog colour, fog near value, far distance and field of
// view blend from the values in use toward the targets of the region under the camera, with
// the surface's sound requests for the first pool camera.

#include <algorithm>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_environment_records.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace env = camera_environment;
namespace k = camera_environment::constant;

// The colour is held as four signed ints so that targets_of can apply its shift before clamping.
struct Targets {
    std::int32_t colour[4];
    std::uint32_t near;
    float far;
    float fov;
};

// Which of the region's two sets applies, from the large record's state.
struct Choice {
    // alt_a and alt_b can be set only together with alt; at_once is read independently of the
    // other three.
    bool alt = false;
    bool alt_a = false;
    bool alt_b = false;
    bool at_once = false;
};

float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

// The region record of the floor triangle; a camera off the floor takes the level's first one,
// and with no level loaded there is none (0).
std::uint32_t region_under(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t tri) {
    // A camera on a triangle gets that triangle's region. Off the floor, it gets the first region
    // record, just past the chunk header of the collision block's region chunk.
    if (tri != 0) return abi::call(rdram, ctx, game::scene_rec136_get, {level::world_record, tri});
    if (vexo::load_u32(rdram, level::world_record) == 0) return 0;
    const std::uint32_t collision = vexo::load_u32(rdram, level::world_record + level::world::collision_block);
    return abi::call(rdram, ctx, game::chunk_ptr, {collision, level::collision_block::region_records}) +
           level::collision_block::chunk_header;
}

void request_sounds(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, std::uint32_t s, std::uint32_t large) {
    // Requests are made only for the first pool camera, when not paused, when game_mode_is_one
    // returns 1 and the playing word is 1.
    if (vexo::load_u8(rdram, env::paused) != 0 || cam != vexo::load_u32(rdram, env::first_pool_camera)) return;
    if (abi::call(rdram, ctx, game::game_mode_is_one, {}) != 1 || vexo::load_s32(rdram, env::playing) != 1) return;
    const bool single = vexo::load_u32(rdram, env::game_mode) == 0;
    if (abi::call(rdram, ctx, game::current_rec_a8, {}) == 0) {
        // The alternative sound mode replaces the region's own only when the game mode word is 0
        // and the large record's alt state bit is set.
        const bool alt = large != 0 && single && (vexo::load_u32(rdram, large + env::large::state) & env::large::state_alt);
        abi::call(rdram, ctx, game::snd_req_set_ambient,
                  {alt ? env::alt_sound_mode : vexo::load_u8(rdram, s + env::region::sound_mode)});
    }
    if (abi::call(rdram, ctx, game::current_rec_ac, {}) == 0 && single) {
        abi::call(rdram, ctx, game::snd_req_music_set, {vexo::load_u8(rdram, s + env::region::music)});
    }
}

Choice choose(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large) {
    Choice c;
    if (large == 0) return c;
    const std::uint32_t state = vexo::load_u32(rdram, large + env::large::state);
    c.alt = (vexo::load_u32(rdram, large + env::large::mode) & env::large::mode_alt) || (state & env::large::state_alt);
    c.alt_a = c.alt && (state & env::large::state_alt_a);
    c.alt_b = c.alt && (state & env::large::state_alt_b);
    c.at_once = state & env::large::state_at_once;
    // This clears only alt. alt_a and alt_b keep the values already worked out, and targets_of
    // still reads them.
    if (abi::call(rdram, ctx, game::float_helper_1257, {}) != 0) c.alt = false;
    return c;
}

Targets targets_of(const std::uint8_t* rdram, std::uint32_t s, const Choice& c, std::int32_t shift) {
    auto byte = [&](std::uint32_t offset) { return static_cast<std::int32_t>(vexo::load_u8(rdram, s + offset)); };
    // alt_b on its own, including after choose cleared alt, still reads the alternative colour,
    // with green and blue swapped. Example: red 100 with shift 5 gives 95; alpha 190 plus 5 gives
    // 195, which the cap lowers to 192.
    const bool alt_set = c.alt_a || (c.alt && !c.alt_b);
    const bool swapped = !alt_set && c.alt_b;  // green and blue bytes change places
    if (alt_set || swapped) {
        const std::uint32_t base = env::region::alt_fog_colour;
        const std::uint32_t green = swapped ? base + 2 : base + 1;
        const std::uint32_t blue = swapped ? base + 1 : base + 2;
        return {{std::max(0, byte(base) - shift), std::max(0, byte(green) - shift), std::max(0, byte(blue) - shift),
                 std::min<std::int32_t>(env::alt_alpha_limit, byte(env::region::alt_fog_alpha) + shift)},
                vexo::load_u32(rdram, s + env::region::alt_fog_near),
                f32(rdram, s + env::region::alt_far_distance),
                f32(rdram, s + env::region::alt_fov)};
    }
    // The normal set has alpha 0 and takes no shift.
    return {{byte(env::region::fog_colour), byte(env::region::fog_colour + 1), byte(env::region::fog_colour + 2), 0},
            vexo::load_u32(rdram, s + env::region::fog_near),
            f32(rdram, s + env::region::far_distance),
            f32(rdram, s + env::region::fov)};
}

// A new surface (or any update in the alternative state) restarts the blend from the values
// in use.
void restart_blend(std::uint8_t* rdram, std::uint32_t cam, std::uint32_t tri, const Choice& c) {
    // Without a triangle the blend keeps running toward the same start values.
    if (tri == 0) return;
    const std::uint16_t surface = vexo::load_u16(rdram, tri);
    const std::int32_t current = vexo::load_s32(rdram, cam + camera::env_surface);
    if (surface == current && !c.alt) return;
    // The stored surface is -1 before any surface has been seen, and a 16-bit surface never equals
    // it. The first surface therefore always restarts the blend, and does so at blend_at_once
    // rather than 0.
    const bool at_once = current == env::no_surface || c.alt || c.at_once;
    vexo::store_f32(rdram, cam + camera::env_blend, at_once ? f32(rdram, k::blend_at_once) : 0.0f);
    vexo::store_u32(rdram, cam + camera::env_surface, surface);
    // Snapshotting the values in use makes the new blend run from wherever the last one stopped.
    vexo::store_u32(rdram, cam + camera::fog_colour_start, vexo::load_u32(rdram, cam + camera::fog_colour));
    vexo::store_u32(rdram, cam + camera::far_distance_start, vexo::load_u32(rdram, cam + camera::far_distance));
    vexo::store_u32(rdram, cam + camera::fog_near_start, vexo::load_u32(rdram, cam + camera::fog_near));
    vexo::store_u32(rdram, cam + camera::surface_fov_start, vexo::load_u32(rdram, cam + camera::surface_fov));
}

float advance_blend(std::uint8_t* rdram, std::uint32_t cam, std::uint32_t s) {
    const float time = f32(rdram, s + env::region::blend_time);
    float p;
    // A zero frame counter or a zero blend time jumps straight to blend_done.
    if (vexo::load_u32(rdram, env::frame_counter) == 0 || time == 0.0f) {
        p = f32(rdram, k::blend_done);
    } else {
        // Each frame adds frame time / (blend time * scale), capped at blend_limit. The returned
        // ease is worked in double as a cubic term plus a square term of that progress.
        p = f32(rdram, cam + camera::env_blend) +
            f32(rdram, env::frame_time_factor) / (time * f32(rdram, k::blend_time_scale));
        p = std::min(f32(rdram, k::blend_limit), p);
    }
    vexo::store_f32(rdram, cam + camera::env_blend, p);
    const double d = p;
    return static_cast<float>(vexo::load_f64(rdram, k::ease_cubic) * (d * d * d) +
                              vexo::load_f64(rdram, k::ease_square) * (d * d));
}

std::uint8_t colour_byte(const std::uint8_t* rdram, float v) {
    if (v > f32(rdram, k::colour_saturated)) return 0xFF;
    if (v < 0.0f) return 0;
    return static_cast<std::uint8_t>(math::truncate_unsigned(v, f32(rdram, k::colour_unsigned)));
}

// The near value stays in 0..995 whatever the blend gives.
std::uint32_t near_value(const std::uint8_t* rdram, float v) {
    // The negated test sends NaN to 0 as well as negative values.
    if (!(v >= 0.0f)) return 0;
    if (v > f32(rdram, k::near_ceiling)) return env::fog_near_limit;
    return std::min(env::fog_near_limit, math::truncate_unsigned(v, f32(rdram, k::colour_unsigned)));
}

void apply(std::uint8_t* rdram, std::uint32_t cam, const Targets& t, float e) {
    // Each channel moves the share e of the way from start to target. Example: start 40, target
    // 120, e 0.5 gives 80, which colour_byte then clamps into 0..255.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const float start = vexo::load_u8(rdram, cam + camera::fog_colour_start + i);
        vexo::store_u8(rdram, cam + camera::fog_colour + i,
                       colour_byte(rdram, start + (static_cast<float>(t.colour[i]) - start) * e));
    }
    const float near_start = static_cast<float>(vexo::load_u32(rdram, cam + camera::fog_near_start));
    vexo::store_u32(rdram, cam + camera::fog_near,
                    near_value(rdram, near_start + (static_cast<float>(t.near) - near_start) * e));
    const float far_start = f32(rdram, cam + camera::far_distance_start);
    vexo::store_f32(rdram, cam + camera::far_distance, far_start + (t.far - far_start) * e);
    const float fov_start = f32(rdram, cam + camera::surface_fov_start);
    vexo::store_f32(rdram, cam + camera::surface_fov, fov_start + (t.fov - fov_start) * e);
}

}  // namespace

// a0 camera.
GAME_FUNCTION(view_environment_update) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    // While paused without the free view, far and both field-of-view words are pinned to fixed
    // values and nothing else runs.
    if (vexo::load_u8(rdram, env::paused) != 0 && vexo::load_u32(rdram, env::free_view) == 0) {
        vexo::store_u32(rdram, cam + camera::far_distance, vexo::load_u32(rdram, k::paused_far));
        vexo::store_u32(rdram, cam + camera::surface_fov, vexo::load_u32(rdram, k::paused_fov));
        vexo::store_u32(rdram, cam + camera::surface_fov_start, vexo::load_u32(rdram, k::paused_fov));
        return;
    }
    const std::uint32_t tri = vexo::load_u32(rdram, cam + camera::floor_triangle);
    const std::uint32_t s = region_under(rdram, ctx, tri);
    if (s == 0) return;
    // A 0 here, meaning no large record, makes choose return all-false.
    const std::uint32_t large = abi::call_at(rdram, ctx, env::bigrec_find_by_camera, {cam});
    request_sounds(rdram, ctx, cam, s, large);
    const Choice choice = choose(rdram, ctx, large);
    restart_blend(rdram, cam, tri, choice);
    abi::call(rdram, ctx, game::util_zero_float, {large});
    // The f0 result is truncated, then divided by 16 toward zero. Example: 40.7 becomes 40, then
    // 2.
    const std::int32_t shift = abi::truncate_to_s32(vexo::fpr_f32(ctx, 0)) / 16;
    // The blend is advanced after the restart, so a restarted blend already moves one step this
    // frame.
    const float e = advance_blend(rdram, cam, s);
    apply(rdram, cam, targets_of(rdram, s, choice, shift), e);
}

}  // namespace game
