// Placing effect elements: the finishing of a new element (its place, model, light and spawn
// sound), the re-placing of elements that ride on an object or on their owner, and the
// orientation matrix of each facing mode.

#include <array>

#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "../math/game_math.hpp"

namespace game {

namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;
namespace el = effect::element;
namespace en = effect::entry;
namespace g = effect::globals;

constexpr std::uint32_t matrix_bytes = 64;
constexpr std::int32_t looping_sound = 4032;
constexpr std::array<std::uint16_t, 3> looping_sound_ids{2233, 37, 4028};
constexpr std::array<std::uint16_t, 9> joint_follow_ids{5, 23, 46, 48, 49, 50, 4004, 4019, 5000};

// Records an element rides on.
constexpr std::uint32_t object_joint_matrices = 0x0B4;  // address of 64-byte fixed-point matrices, or 0
constexpr std::uint32_t object_flags = 0x114;
constexpr std::uint32_t object_matrix = 0x074;          // 4x4 f32
constexpr std::uint32_t object_large_record = 0x1E8;
constexpr std::uint32_t large_pose_record = 0x6DC;      // address of a record with a matrix at +0x160, or 0
constexpr std::uint32_t pose_matrix = 0x160;
constexpr std::uint32_t player_bits = 0x300000;

// The camera's two facing matrices.
constexpr std::uint32_t camera_facing_a = 0xE3C;
constexpr std::uint32_t camera_facing_b = 0xE7C;

// Point-light record fields.
constexpr std::uint32_t light_strength = 0x0C;  // f32
constexpr std::uint32_t light_position = 0x10;  // s16 x3
constexpr std::uint32_t light_in_use = 0x16;    // u16

template <std::size_t N>
bool listed(const std::array<std::uint16_t, N>& ids, std::uint16_t id) {
    for (std::uint16_t listed_id : ids)
        if (listed_id == id) return true;
    return false;
}

void take_light(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::int8_t kind) {
    if (kind == -1) {
        store_u32(rdram, e + el::light, 0);
        return;
    }
    const std::uint32_t light = call(rdram, ctx, fx_element_start_indexed, {g::light_pool, static_cast<std::uint32_t>(kind)});
    store_u32(rdram, e + el::light, light);
    if (light == 0) return;
    store_u16(rdram, light + light_in_use, 1);
    for (std::uint32_t i = 0; i < 3; ++i)
        store_u16(rdram, light + light_position + 2 * i,
                  static_cast<std::uint16_t>(math::truncate_word(load_f32(rdram, e + el::position + 4 * i))));
    store_f32(rdram, light + light_strength, load_f32(rdram, g::light_factor) * load_f32(rdram, e + el::light_strength));
}

void play_spawn_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t definition) {
    const auto sound = static_cast<std::int16_t>(load_u16(rdram, definition + en::spawn_sound));
    if ((load_u32(rdram, e + el::flags) & el::flag_no_spawn_sound) != 0 || sound == 0) return;
    if (listed(looping_sound_ids, load_u16(rdram, e + el::effect_id))) {
        call(rdram, ctx, fx_element_play_sound, {e, looping_sound});
        return;
    }
    call(rdram, ctx, snd_req_server_a,
         {static_cast<std::uint32_t>(sound), load_u32(rdram, e + el::position), load_u32(rdram, e + el::position + 4),
          load_u32(rdram, e + el::position + 8), 0, 0xFFFFFFFFu});
}

// The element's point in the frame of a float matrix: its local position turned and moved.
math::Vec3 carried_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, std::uint32_t matrix,
                         const abi::StackFrame& frame) {
    call(rdram, ctx, math_mtx_xform_point, {matrix, e + el::local_position, frame.at(matrix_bytes)});
    return math::load_vec3(rdram, frame.at(matrix_bytes));
}

// Flag 0x10000: the listed ids ride on a joint of the target, or on the target itself.
void follow_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, math::Vec3& p, math::Vec3& w,
                   const abi::StackFrame& frame) {
    if (listed(joint_follow_ids, load_u16(rdram, e + el::effect_id))) {
        const std::uint32_t target = load_u32(rdram, e + el::target);
        const std::uint32_t joints = load_u32(rdram, target + object_joint_matrices);
        if (joints != 0) {
            const auto part = static_cast<std::int8_t>(load_u8(rdram, e + el::part_index));
            call(rdram, ctx, math_mtx_build_d,
                 {frame.at(0), joints + static_cast<std::uint32_t>(static_cast<std::int32_t>(part) * static_cast<std::int32_t>(matrix_bytes))});
            p = carried_point(rdram, ctx, e, frame.at(0), frame);
            call(rdram, ctx, math_mtx_rotate_vec, {frame.at(0), e + el::velocity, frame.at(matrix_bytes)});
            w = math::load_vec3(rdram, frame.at(matrix_bytes));
            math::store_vec3(rdram, e + el::position, p);
            math::store_vec3(rdram, e + el::direction, w);
        } else {
            p = math::load_vec3(rdram, target + el::position);
            math::store_vec3(rdram, e + el::position, p);
        }
    }
    store_u32(rdram, e + el::follow_scratch, 0);
}

// Flag 0x400000: the element rides on its owner's matrix; without an owner it stays put.
void follow_owner(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t e, math::Vec3& p, const abi::StackFrame& frame) {
    const std::uint32_t owner = load_u32(rdram, e + el::owner);
    if (owner == 0) return;
    std::uint32_t matrix = owner + object_matrix;
    if ((load_u32(rdram, owner + object_flags) & player_bits) != 0) {
        const std::uint32_t large = load_u32(rdram, owner + object_large_record);
        const std::uint32_t pose = load_u32(rdram, large + large_pose_record);
        if (pose != 0) {
            matrix = pose + pose_matrix;
        } else {
            call(rdram, ctx, obj_build_transform, {large, frame.at(0)});
            matrix = frame.at(0);
        }
    }
    p = carried_point(rdram, ctx, e, matrix, frame);
    math::store_vec3(rdram, e + el::position, p);
}

// The ground-aligned matrix: the flat matrix turned by the ground's tilt.
std::uint32_t ground_matrix(std::uint8_t* rdram, MipsContext* ctx, MipsFunction tilt) {
    abi::StackFrame frame(ctx, matrix_bytes + math::quat_bytes);
    call(rdram, ctx, tilt, {frame.at(matrix_bytes), 0});
    call(rdram, ctx, math_quat_to_mtx, {frame.at(matrix_bytes), frame.at(0)});
    call(rdram, ctx, math_mtx_build_b, {g::shared_matrix, g::flat_matrix, frame.at(0)});
    return g::shared_matrix;
}

std::uint32_t camera_matrix(std::uint32_t camera, std::uint32_t offset) { return camera != 0 ? camera + offset : 0; }

}  // namespace

// a0 element, a1 its definition entry.
GAME_FUNCTION(fx_element_attach) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t definition = vexo::arg_u32(ctx, 1);
    call(rdram, ctx, fx_element_follow, {e, 0, 0});
    const auto model = static_cast<std::int8_t>(load_u8(rdram, definition + en::model_kind));
    if (model != -1) call(rdram, ctx, draw3d_trail_attach, {g::drawing_record, e, static_cast<std::uint32_t>(model)});
    take_light(rdram, ctx, e, static_cast<std::int8_t>(load_u8(rdram, definition + en::light_kind)));
    play_spawn_sound(rdram, ctx, e, definition);
}

// a0 element, a1 address for its position or 0, a2 address for its velocity or 0.
GAME_FUNCTION(fx_element_follow) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t pos_out = vexo::arg_u32(ctx, 1);
    const std::uint32_t vel_out = vexo::arg_u32(ctx, 2);
    math::Vec3 p = math::load_vec3(rdram, e + el::position);
    math::Vec3 w = math::load_vec3(rdram, e + el::velocity);
    const std::uint32_t flags = load_u32(rdram, e + el::flags);
    abi::StackFrame frame(ctx, matrix_bytes + math::vec3_bytes);
    if ((flags & el::flag_rides_target) != 0) follow_target(rdram, ctx, e, p, w, frame);
    if ((flags & el::flag_rides_owner) != 0) follow_owner(rdram, ctx, e, p, frame);
    if (pos_out != 0) math::store_vec3(rdram, pos_out, p);
    if (vel_out != 0) math::store_vec3(rdram, vel_out, w);
}

// a0 element, a1 camera record or 0; v0 = the orientation matrix of its facing mode, or 0.
GAME_FUNCTION(fx_facing_matrix) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    std::uint32_t result = 0;
    switch (static_cast<std::int8_t>(load_u8(rdram, e + el::facing))) {
    case el::facing_direction:
        call(rdram, ctx, math_mtx_from_dir_b, {g::shared_matrix, e + el::direction});
        result = g::shared_matrix;
        break;
    case el::facing_camera_b: result = camera_matrix(camera, camera_facing_b); break;
    case el::facing_flat: result = g::flat_matrix; break;
    case el::facing_camera_a:
    case el::facing_camera_c: result = camera_matrix(camera, camera_facing_a); break;
    case el::facing_ground_near: {
        call(rdram, ctx, coll_tri_point_query, {0, load_u32(rdram, e + el::position), load_u32(rdram, e + el::position + 8)});
        const float height = vexo::fpr_f32(ctx, 0);
        result = load_f32(rdram, e + el::position + 4) - height <= load_f32(rdram, g::ground_distance)
                     ? ground_matrix(rdram, ctx, coll_tri_tilt_quat)
                     : g::flat_matrix;
        break;
    }
    case el::facing_ground: result = ground_matrix(rdram, ctx, coll_tri_tilt_quat_a); break;
    // Modes 0 to 2 name an edge of no triangle: they take the heading of a zero-length edge.
    case 0:
    case 1:
    case 2:
        call(rdram, ctx, math_mtx_rot_y, {g::shared_matrix, math::bits(0.0f)});
        result = g::shared_matrix;
        break;
    default: break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
