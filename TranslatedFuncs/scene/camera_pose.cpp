// A camera's pose block and the floor zone it is in, its mode entry and the resets of its
// bob, mode-state and layer blocks.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "camera_hud_records.hpp"
#include "camera_records.hpp"
#include "game/functions.hpp"
#include "level_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace fc = camera_hud::block_fc;

constexpr std::uint32_t pose_words = 16;  // +0x24..+0x60

bool window_active(std::uint8_t* rdram, MipsContext* ctx) {
    return abi::call(rdram, ctx, game::float_helper_1257, {}) != 0;
}

std::uint32_t default_mask(const std::uint8_t* rdram) {
    return vexo::load_u32(rdram, camera_hud::default_visibility_mask);
}

// The floor triangle under the camera (only looked up while a sequence window is active) and
// the visibility mask: the triangle's own mask while the eye is inside its zone band, the
// default otherwise. `zone` holds the scale, the upper and the lower bound of the band.
void refresh_zone(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, std::uint32_t zone) {
    const bool active = window_active(rdram, ctx);
    if (active) {
        vexo::store_u32(rdram, cam + camera::floor_triangle,
                        abi::call(rdram, ctx, game::scene_helper_a, {level::world_record, cam + camera::position, 0, 0}));
    }
    vexo::store_u32(rdram, cam + camera::visibility_mask, default_mask(rdram));
    const std::uint32_t tri = vexo::load_u32(rdram, cam + camera::floor_triangle);
    if (tri != 0 && !active) {
        const math::Vec3 p = math::load_vec3(rdram, cam + camera::position);
        abi::call(rdram, ctx, game::coll_tri_point_query, {tri, math::bits(p.x), math::bits(p.z)});
        const float floor = vexo::fpr_f32(ctx, 0);
        const float eye = p.y + vexo::load_f32(rdram, cam + camera::eye_height);
        const float d = vexo::load_f32(rdram, zone) * (eye - floor);
        if (vexo::load_f32(rdram, zone + 8) < d && d < vexo::load_f32(rdram, zone + 4)) {
            vexo::store_u32(rdram, cam + camera::visibility_mask,
                            vexo::load_u32(rdram, tri + camera_hud::triangle_visibility_mask));
        }
    }
    if (window_active(rdram, ctx)) vexo::store_u32(rdram, cam + camera::visibility_mask, default_mask(rdram));
    if (vexo::load_f32(rdram, cam + camera::fov_weight) > 0.0f) {
        vexo::store_u32(rdram, cam + camera::visibility_mask, default_mask(rdram));
    }
}

}  // namespace

// a0 camera + 0x24, the pose block.
GAME_FUNCTION(view_pose_reset) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0) - camera::pose_word;
    vexo::store_u32(rdram, cam + camera::pose_word, 1);
    for (std::uint32_t at = camera::yaw; at <= camera::eye_height; at += 4) vexo::store_u32(rdram, at + cam, 0);
    vexo::store_f32(rdram, cam + camera::base_orientation, 0.0f);
    vexo::store_f32(rdram, cam + camera::base_orientation + 4, 0.0f);
    vexo::store_f32(rdram, cam + camera::base_orientation + 8, 0.0f);
    vexo::store_u32(rdram, cam + camera::base_orientation + 12, vexo::load_u32(rdram, camera_hud::reset_orientation_w));
    vexo::store_u32(rdram, cam + camera::floor_triangle, 0);
    vexo::store_f32(rdram, cam + camera::fov_weight, 0.0f);
    vexo::store_u32(rdram, cam + camera::own_fov, vexo::load_u32(rdram, camera_hud::reset_fov));
    vexo::store_u32(rdram, cam + camera::visibility_mask, default_mask(rdram));
}

// a0 camera, a1..a3 and the stack words: the 16 words of the pose block in order. Then the
// floor zone is refreshed.
GAME_FUNCTION(view_pose_set) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    for (std::uint32_t i = 0; i < pose_words; ++i) {
        const std::uint32_t word = i < 3 ? vexo::arg_u32(ctx, i + 1) : vexo::stack_arg_u32(rdram, ctx, i - 3);
        vexo::store_u32(rdram, cam + camera::pose_word + 4 * i, word);
    }
    refresh_zone(rdram, ctx, cam, camera_hud::pose_set_zone_scale);
}

// a0 camera.
GAME_FUNCTION(view_zone_refresh) { refresh_zone(rdram, ctx, vexo::arg_u32(ctx, 0), camera_hud::zone_refresh_scale); }

// a0 camera, a1 mode: clears the mode state and runs the mode's entry routine, if it has one.
GAME_FUNCTION(view_mode_enter) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    const std::uint32_t mode = vexo::arg_u32(ctx, 1);
    vexo::store_u16(rdram, cam + camera::mode, static_cast<std::uint16_t>(mode));
    vexo::store_u32(rdram, cam + camera::clock, 0);
    vexo::store_u16(rdram, cam + camera::mode_word_1c, 0);
    vexo::store_u32(rdram, cam + camera::mode_word_20, 0);
    const std::int32_t index = static_cast<std::int16_t>(mode);
    const std::uint32_t entry =
        vexo::load_u32(rdram, camera::mode_table + static_cast<std::uint32_t>(index) * camera::mode_entry_size);
    if (entry != 0) abi::call_at(rdram, ctx, entry, {cam, mode});
}

// a0 camera (nothing when 0).
GAME_FUNCTION(view_bob_reset) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    if (cam == 0) return;
    vexo::store_u32(rdram, cam + camera::wobble_phase, 0);
    vexo::store_u32(rdram, cam + camera::wobble_phase + 4, 0);
    const std::uint32_t defaults = camera_hud::bob_defaults;
    vexo::store_u32(rdram, cam + camera::wobble_amplitude, vexo::load_u32(rdram, defaults));
    vexo::store_u32(rdram, cam + camera::wobble_amplitude + 4, vexo::load_u32(rdram, defaults + 4));
    vexo::store_u32(rdram, cam + camera::wobble_rate, vexo::load_u32(rdram, defaults + 8));
    vexo::store_u32(rdram, cam + camera::wobble_rate + 4, vexo::load_u32(rdram, defaults + 12));
}

// a0 camera.
GAME_FUNCTION(view_block_fc_reset) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    for (std::uint32_t at = fc::mode; at <= fc::last_word; at += 4) vexo::store_u32(rdram, cam + at, 0);
    vexo::store_u32(rdram, cam + fc::word_118, 0);
    const std::uint32_t scale = vexo::load_u32(rdram, camera_hud::block_fc_viewport_scale);
    vexo::store_u32(rdram, cam + fc::viewport_scale, scale);
    vexo::store_u32(rdram, cam + fc::viewport_scale + 4, scale);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(view_block_fc_mode1) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, cam + fc::mode, 1);
    vexo::store_u32(rdram, cam + fc::mode_word, 0);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(view_block_fc_mode2) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, cam + fc::mode, 2);
    vexo::store_u32(rdram, cam + fc::mode_word, 0);
}

// a0 camera: the four nodes of its layer set go on the set's free list.
GAME_FUNCTION(view_subpool_init_00293C90) {
    abi::call_at(rdram, ctx, camera_hud::layer_set_init, {vexo::arg_u32(ctx, 0) + camera::layer_set});
}

}  // namespace game
