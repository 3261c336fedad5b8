// Leaf routines of the pose, reached through game data: linear blends of 3- and 4-vectors,
// a node's position and rotation from a frame locator record, the packing of a float
// matrix into the fixed-point matrix that G_MTX loads, and the matrix of a quaternion and
// a position.

#include "../math/anim_records.hpp"
#include "../math/game_math.hpp"
#include "../math/matrix_layout.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "pose_math.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::store_f32;

constexpr std::uint32_t rest_rotation_scale_linear = 0x800F9208;
constexpr std::uint32_t rest_rotation_scale_spherical = 0x800F920C;
constexpr std::uint32_t pack_limits = 0x800F9210;  // f32 x 12, one per converted element
constexpr std::uint32_t from_quat_one = 0x800F9240;

void lerp(std::uint8_t* rdram, std::uint32_t out, float t, std::uint32_t a, std::uint32_t b, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k) {
        const float from = load_f32(rdram, a + 4 * k);
        store_f32(rdram, out + 4 * k, (load_f32(rdram, b + 4 * k) - from) * t + from);
    }
}

// A node's rotation from the locator S: the rest rotation scaled, or the two keys blended
// linearly or spherically.
void node_rotation(std::uint8_t* rdram, MipsContext* ctx, bool spherical) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t i = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    const pose::NodeKeys keys = pose::node_keys(rdram, s, i);
    if (keys.rotation_stream < 0) {
        const float scale = load_f32(rdram, spherical ? rest_rotation_scale_spherical : rest_rotation_scale_linear);
        pose::store_rest_rotation(rdram, keys.rest, scale, out);
        return;
    }
    const pose::KeyPair pair = pose::rotation_keys(rdram, ctx, s, keys.rotation_stream);
    const float t = load_f32(rdram, s + anim::locator::fraction);
    if (spherical) {
        abi::call(rdram, ctx, math_quat_slerp_b, {out, math::bits(t), pair.earlier, pair.later});
    } else {
        lerp(rdram, out, t, pair.earlier, pair.later, 4);
    }
}

}  // namespace

// a0 out, a1 t (float bits), a2 A, a3 B: out = A + t (B - A), three components.
GAME_FUNCTION(math_vec3_lerp) {
    lerp(rdram, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), 3);
}

// The same over four components.
GAME_FUNCTION(math_vec4_lerp) {
    lerp(rdram, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), 4);
}

// a0 locator, a1 node, a2 out: the node's position, its rest position when it has no stream.
GAME_FUNCTION(anim_pose_node_pos) {
    const std::uint32_t s = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    const pose::NodeKeys keys = pose::node_keys(rdram, s, vexo::arg_u32(ctx, 1));
    if (keys.position_stream < 0) {
        for (std::uint32_t k = 0; k < 12; k += 4) vexo::store_u32(rdram, out + k, vexo::load_u32(rdram, keys.rest + k));
        return;
    }
    const pose::KeyPair pair = pose::position_keys(rdram, ctx, s, keys.position_stream);
    lerp(rdram, out, load_f32(rdram, s + anim::locator::fraction), pair.earlier, pair.later, 3);
}

// a0 locator, a1 node, a2 out: the node's rotation, keys blended linearly.
GAME_FUNCTION(anim_pose_node_rot_lerp) { node_rotation(rdram, ctx, false); }

// a0 locator, a1 node, a2 out: the node's rotation, keys blended spherically.
GAME_FUNCTION(anim_pose_node_rot_slerp) { node_rotation(rdram, ctx, true); }

// a0 float matrix already in fixed-point units, a1 the 64-byte fixed-point matrix: columns
// 0-2 converted with a limit word each, column 3 (0, 0, 0, 1).
GAME_FUNCTION(math_mtx_pack_affine) {
    const std::uint32_t f = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    std::uint32_t converted[4][3];
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            converted[r][c] = math::truncate_unsigned(math::load_element(rdram, f, r, c),
                                                      load_f32(rdram, pack_limits + 4 * (3 * r + c)));
        }
    }
    pose::store_affine_words(rdram, out, converted);
}

// a0 out matrix, a1 quaternion (x, y, z, w), a2 position: rotation plus translation.
GAME_FUNCTION(math_mtx_from_quat_pos) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t q = vexo::arg_u32(ctx, 1);
    pose::store_quat_matrix(rdram, m, pose::load_quat(rdram, q), math::load_vec3(rdram, vexo::arg_u32(ctx, 2)),
                            load_f32(rdram, from_quat_one));
}

}  // namespace game
