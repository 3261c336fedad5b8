// The aiming type's geometry: the rotation that stands it on its direction vector (and the
// transform, joint, matrix and point routines built on it), its motion along a rail, its
// line of sight and the search for an enemy large record in range.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../routines/sweep_records.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/player_slot_records.hpp"
#include "approach_calls.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;

// Actor fields of the type.
constexpr std::uint32_t rail_point = brain::frame_start_position;  // f32 x3
constexpr std::uint32_t rail_t = brain::word_64;                   // f32
constexpr std::uint32_t owner = brain::linked_object;              // large record
constexpr std::uint32_t target = brain::reference_object;
constexpr std::uint32_t rest_yaw = brain::creation_heading;      // f32
constexpr std::uint32_t rail_anchor = brain::creation_position;  // f32 x3
constexpr std::uint32_t rail_back = brain::alert_latch;          // u8, rail mode 1: 1 coming back
constexpr std::uint32_t pitch = 0x160;                           // f32
constexpr std::uint32_t rail_speed = 0x164;                      // f32
constexpr std::uint32_t direction = 0x16C;                       // f32 x3

// Sub-record fields.
constexpr std::uint32_t sub_pitch_joint = 0x54;  // s32
constexpr std::uint32_t sub_yaw_joint = 0x58;    // s32, -1 none
constexpr std::uint32_t sub_search_range = 0x6C;
constexpr std::uint32_t sub_rail_rise = 0x74;
constexpr std::uint32_t sub_rail_length = 0x78;
constexpr std::uint32_t sub_rail_heading = 0x7C;
constexpr std::uint32_t sub_rail_speed = 0x80;

constexpr std::uint32_t up_axis = 0x800FC1C0;  // f32 x3
constexpr std::uint32_t unit_length = 0x800FC1CC;
constexpr std::uint32_t straight_up = 0x800FC1D0, straight_up_w = 0x800FC1D4;
constexpr std::uint32_t straight_down = 0x800FC1D8, straight_down_half_angle = 0x800FC1DC;
constexpr std::uint32_t axis_length = 0x800FC1E0, half = 0x800FC1E4;
constexpr std::uint32_t yaw_half = 0x800FC1E8, rest_yaw_half = 0x800FC1EC, rest_yaw_cos_half = 0x800FC1F0;
constexpr std::uint32_t rail_turn_end = 0x800FC1F4, rail_end = 0x800FC1F8;
constexpr std::uint32_t sight_direction_length = 0x800FC1FC, sight_delta_length = 0x800FC200;
constexpr std::uint32_t eye_height = 0x800FC208;  // f64

constexpr std::uint32_t rail_rate_bits = 0x3E800000;       // 0.25
constexpr std::uint32_t position_bound_bits = 0x469C4000;  // 20000.0
constexpr std::uint32_t sight_query = 0x80126E00;

constexpr std::uint32_t quat_bytes = 16, matrix_bytes = 64;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

float length(std::uint8_t* rdram, MipsContext* ctx, Vec3 v) {
    return math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
}

Vec3 scaled(Vec3 v, float k) { return {v.x * k, v.y * k, v.z * k}; }

// The quaternion at `quat` of the actor's direction vector (a copy: the actor's own vector
// is left as it is), and when `matrix` is not 0 its rotation matrix there.
void direction_rotation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t quat,
                        std::uint32_t matrix) {
    abi::StackFrame frame(ctx, math::vec3_bytes);
    math::store_vec3(rdram, frame.at(0), math::load_vec3(rdram, actor + direction));
    abi::call(rdram, ctx, actor_quat_from_dir, {quat, frame.at(0)});
    if (matrix != 0) abi::call(rdram, ctx, math_quat_to_mtx, {quat, matrix});
}

float sine_to_global(std::uint8_t* rdram, MipsContext* ctx, float angle) {
    const float s = math::call_sinf(rdram, ctx, angle);
    vexo::store_f32(rdram, math::half_angle_sine, s);
    return s;
}

float approach(std::uint8_t* rdram, MipsContext* ctx, float value, float target_value) {
    return approach_calls::approach_bits(rdram, ctx, value, target_value, rail_rate_bits);
}

std::uint8_t side_of(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_u8(rdram, vexo::load_u32(rdram, record + bigrec::sel) + player_slot::group);
}

// Whether candidate C is an enemy of the object's owner: not the owner, targetable, and of
// another side.
bool is_enemy(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t c) {
    const std::uint32_t own = vexo::load_u32(rdram, obj + object::brain + owner);
    if (c == own) return false;
    return vexo::load_u32(rdram, c + bigrec::value) != 0 && side_of(rdram, own) != side_of(rdram, c);
}

// The point with its height raised by the record's height value times the eye factor.
Vec3 eye_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    Vec3 p = math::load_vec3(rdram, record + object::position);
    abi::call(rdram, ctx, util_1361, {record});
    p.y = static_cast<float>(static_cast<double>(p.y) +
                             static_cast<double>(vexo::fpr_f32(ctx, 0)) * vexo::load_f64(rdram, eye_height));
    return p;
}

}  // namespace

// a0 the quaternion, a1 a direction (made unit length in place): the rotation that turns
// the up axis onto the direction.
GAME_FUNCTION(actor_quat_from_dir) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t dir = vexo::arg_u32(ctx, 1);
    Vec3 v = math::load_vec3(rdram, dir);
    const float n = length(rdram, ctx, v);
    if (n != 0.0f) {
        v = scaled(v, f32(rdram, unit_length) / n);
        math::store_vec3(rdram, dir, v);
    }
    float q[4];
    if (v.y > f32(rdram, straight_up)) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = f32(rdram, straight_up_w);
    } else if (v.y < f32(rdram, straight_down)) {
        const float h = f32(rdram, straight_down_half_angle);
        q[0] = sine_to_global(rdram, ctx, h);
        q[1] = q[2] = 0.0f;
        q[3] = math::call_cosf(rdram, ctx, h);
    } else {
        const Vec3 u = math::load_vec3(rdram, up_axis);
        const float angle = math::call_arccos(rdram, ctx, u.x * v.x + u.y * v.y + u.z * v.z);
        Vec3 axis{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float m = length(rdram, ctx, axis);
        if (m != 0.0f) axis = scaled(axis, f32(rdram, axis_length) / m);
        const float h = angle * f32(rdram, half);
        const float s = sine_to_global(rdram, ctx, h);
        q[0] = axis.x * s;
        q[1] = axis.y * s;
        q[2] = axis.z * s;
        q[3] = math::call_cosf(rdram, ctx, h);
    }
    for (std::uint32_t i = 0; i < 4; ++i) vexo::store_f32(rdram, out + 4 * i, q[i]);
}

// a0 the quaternion, a2 the actor: v0 a0.
GAME_FUNCTION(actor_c_orient_quat) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    direction_rotation(rdram, ctx, vexo::arg_u32(ctx, 2), out, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// a1 the actor, a2 the matrix.
GAME_FUNCTION(actor_c_dir_matrix) {
    abi::StackFrame frame(ctx, quat_bytes);
    direction_rotation(rdram, ctx, vexo::arg_u32(ctx, 1), frame.at(0), vexo::arg_u32(ctx, 2));
}

// a1 the actor, a2 a pivot, a3 a point: the point turned back about the pivot by the
// direction's rotation.
GAME_FUNCTION(actor_c_rotate_point) {
    const std::uint32_t pivot = vexo::arg_u32(ctx, 2);
    const std::uint32_t point = vexo::arg_u32(ctx, 3);
    abi::StackFrame frame(ctx, quat_bytes + matrix_bytes + 2 * math::vec3_bytes);
    const std::uint32_t quat = frame.at(0), matrix = frame.at(quat_bytes);
    const std::uint32_t d = frame.at(quat_bytes + matrix_bytes), turned = d + math::vec3_bytes;
    direction_rotation(rdram, ctx, vexo::arg_u32(ctx, 1), quat, matrix);
    const Vec3 p = math::load_vec3(rdram, point), c = math::load_vec3(rdram, pivot);
    math::store_vec3(rdram, d, {p.x - c.x, p.y - c.y, p.z - c.z});
    abi::call(rdram, ctx, math_mtx_rotate_vec_t, {matrix, d, turned});
    const Vec3 r = math::load_vec3(rdram, turned);
    math::store_vec3(rdram, point, {r.x + c.x, r.y + c.y, r.z + c.z});
}

// Transform handler: the model matrix of the object stood on its direction, turned about
// its own axis by its yaw (or its rest yaw when a joint turns toward the target).
GAME_FUNCTION(actor_c_transform) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    abi::StackFrame frame(ctx, 3 * quat_bytes + 2 * matrix_bytes);
    const std::uint32_t base_quat = frame.at(0), turn_quat = frame.at(quat_bytes), quat = frame.at(2 * quat_bytes);
    const std::uint32_t base = frame.at(3 * quat_bytes), model = base + matrix_bytes;
    direction_rotation(rdram, ctx, actor, base_quat, base);

    const float rest = f32(rdram, actor + rest_yaw);
    if (vexo::load_s32(rdram, sub + sub_yaw_joint) == -1)
        sine_to_global(rdram, ctx, f32(rdram, obj + object::heading) * f32(rdram, yaw_half));
    else
        sine_to_global(rdram, ctx, rest * f32(rdram, rest_yaw_half));
    vexo::store_f32(rdram, turn_quat, 0.0f);
    vexo::store_u32(rdram, turn_quat + 4, vexo::load_u32(rdram, math::half_angle_sine));
    vexo::store_f32(rdram, turn_quat + 8, 0.0f);
    vexo::store_f32(rdram, turn_quat + 12, math::call_cosf(rdram, ctx, rest * f32(rdram, rest_yaw_cos_half)));

    abi::call(rdram, ctx, math_quat_mul, {quat, turn_quat, obj + object::orientation});
    abi::call(rdram, ctx, math_quat_to_mtx, {quat, model});
    abi::call(rdram, ctx, math_mtx_scale_rows,
              {model, vexo::load_u32(rdram, obj + object::scale), vexo::load_u32(rdram, obj + object::scale + 4),
               vexo::load_u32(rdram, obj + object::scale + 8)});
    abi::call(rdram, ctx, math_vec_op_a, {obj + object::position, position_bound_bits});
    abi::call(rdram, ctx, math_mtx_translate,
              {model, vexo::load_u32(rdram, obj + object::position), vexo::load_u32(rdram, obj + object::position + 4),
               vexo::load_u32(rdram, obj + object::position + 8)});
    abi::call(rdram, ctx, math_mtx_build_b, {obj + object::matrix, base, model});
    abi::call(rdram, ctx, math_mtx_swap_rows_yz, {obj + object::matrix});
}

// Joint callback: a0 the joint matrix, a1 the joint context (+4 joint index, +8 object).
// The pitch joint tilts by the pitch, the yaw joint turns from the yaw to the rest yaw.
GAME_FUNCTION(actor_c_joint_callback) {
    const std::uint32_t matrix = vexo::arg_u32(ctx, 0);
    const std::uint32_t context = vexo::arg_u32(ctx, 1);
    const std::int32_t joint = vexo::load_s32(rdram, context + 4);
    const std::uint32_t obj = vexo::load_u32(rdram, context + 8);
    const std::uint32_t actor = obj + object::brain;
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    if (joint == vexo::load_s32(rdram, sub + sub_pitch_joint))
        abi::call(rdram, ctx, math_mtx_postrotate_x, {matrix, vexo::load_u32(rdram, actor + pitch)});
    if (joint == vexo::load_s32(rdram, sub + sub_yaw_joint))
        abi::call(rdram, ctx, math_mtx_postrotate_z,
                  {matrix, math::bits(f32(rdram, actor + rest_yaw) - f32(rdram, obj + object::heading))});
}

// a2 the rail mode, a3 the target or 0. Mode 1 runs to the far end and back; mode 2 follows
// the target's place along the rail; the step position is the point at the rail parameter.
GAME_FUNCTION(actor_c_rail_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const auto mode = static_cast<std::uint8_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t followed = vexo::arg_u32(ctx, 3);
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    const float rise = f32(rdram, sub + sub_rail_rise), run = f32(rdram, sub + sub_rail_length);
    const float heading = f32(rdram, sub + sub_rail_heading);
    const Vec3 a = math::load_vec3(rdram, actor + rail_anchor);
    float r = 0.0f;
    if (rise != 0.0f || run != 0.0f)
        r = f32(rdram, sub + sub_rail_speed) / math::call_sqrtf(rdram, ctx, rise * rise + run * run);
    float t = f32(rdram, actor + rail_t);

    bool bounded = true;
    if (mode == 1) {
        const bool back = vexo::load_u8(rdram, actor + rail_back) == 1;
        const float v = approach(rdram, ctx, f32(rdram, actor + rail_speed), back ? -r : r);
        t += v;
        vexo::store_f32(rdram, actor + rail_speed, v);
        if (vexo::load_u8(rdram, actor + rail_back) == 0) {
            if (t > f32(rdram, rail_turn_end)) {
                vexo::store_f32(rdram, actor + rail_speed, 0.0f);
                vexo::store_u8(rdram, actor + rail_back, 1);
                t = f32(rdram, rail_turn_end);
            } else if (t < 0.0f) {
                t = 0.0f;
            }
            bounded = false;
        } else if (t < 0.0f) {
            vexo::store_f32(rdram, actor + rail_speed, 0.0f);
            vexo::store_u8(rdram, actor + rail_back, 0);
        }
    } else if (mode == 2 && followed != 0) {
        float l = 0.0f;
        if (heading != 0.0f) {
            abi::StackFrame frame(ctx, matrix_bytes + 2 * math::vec3_bytes);
            const std::uint32_t m = frame.at(0), d = frame.at(matrix_bytes), p = d + math::vec3_bytes;
            const Vec3 tp = math::load_vec3(rdram, followed + object::position);
            math::store_vec3(rdram, d, {tp.x - a.x, tp.y - a.y, tp.z - a.z});
            abi::call(rdram, ctx, math_mtx_rot_y, {m, math::bits(-heading)});
            abi::call(rdram, ctx, math_mtx_xform_point, {m, d, p});
            l = f32(rdram, p + 8) / run;
        }
        float wanted = l - t;
        if (wanted > r) wanted = r;
        if (wanted < -r) wanted = -r;
        const float v = approach(rdram, ctx, f32(rdram, actor + rail_speed), wanted);
        t += v;
        vexo::store_f32(rdram, actor + rail_speed, v);
    }
    if (bounded) {
        if (t > f32(rdram, rail_end)) t = f32(rdram, rail_end);
        if (t < 0.0f) t = 0.0f;
    }
    vexo::store_f32(rdram, actor + rail_t, t);
    const Vec3 far{a.x + run * math::call_sinf(rdram, ctx, heading), a.y + rise,
                   a.z + run * math::call_cosf(rdram, ctx, heading)};
    math::store_vec3(rdram, actor + rail_point,
                     {a.x + (far.x - a.x) * t, a.y + (far.y - a.y) * t, a.z + (far.z - a.z) * t});
}

// a2 the target: v0 1 when it lies ahead along the direction and the segment between the
// two eye points is clear, or hits the target itself.
GAME_FUNCTION(actor_c_can_see) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t seen = vexo::arg_u32(ctx, 2);
    const Vec3 p = math::load_vec3(rdram, obj + object::position);
    const Vec3 tp = math::load_vec3(rdram, seen + object::position);
    Vec3 d{tp.x - p.x, tp.y - p.y, tp.z - p.z};
    Vec3 v = math::load_vec3(rdram, actor + direction);
    const float lv = length(rdram, ctx, v);
    if (lv != 0.0f) v = scaled(v, f32(rdram, sight_direction_length) / lv);
    const float ld = length(rdram, ctx, d);
    if (ld != 0.0f) d = scaled(d, f32(rdram, sight_delta_length) / ld);
    if (d.x * v.x + d.y * v.y + d.z * v.z < 0.0f) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const Vec3 e = eye_point(rdram, ctx, obj);
    const Vec3 f = eye_point(rdram, ctx, seen);
    const std::uint32_t hit = abi::call(rdram, ctx, sweep_segment_once,
                                        {obj, math::bits(e.x), math::bits(e.y), math::bits(e.z), math::bits(f.x),
                                         math::bits(f.y), math::bits(f.z), sight_query});
    std::int32_t visible = 1;
    if (hit != 0) visible = vexo::load_u32(rdram, vexo::load_u32(rdram, sweep::result_pointer)) == seen ? 1 : 0;
    vexo::return_s32(ctx, visible);
}

// a0 the object, a2 a large record: v0 1 when it is an enemy of the object's owner.
GAME_FUNCTION(actor_c_is_enemy) {
    vexo::return_s32(ctx, is_enemy(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2)) ? 1 : 0);
}

// a2 a target record: the nearest visible enemy within the search range becomes the target
// (the first found on equal distance); f0 its distance, 0.0 without one.
GAME_FUNCTION(actor_c_find_target) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t record = vexo::arg_u32(ctx, 2);
    const float range = f32(rdram, vexo::load_u32(rdram, obj + object::type_record) + sub_search_range);
    std::uint32_t best = 0;
    float best_d = 0.0f;
    for (std::uint32_t c = vexo::load_u32(rdram, bigrec::list_head); c != 0;
         c = vexo::load_u32(rdram, c + bigrec::next_player)) {
        abi::call(rdram, ctx, math_vec3_dist_sq, {obj + object::position, c + object::position});
        const float d = vexo::fpr_f32(ctx, 0);
        if (!(d < range * range) || !is_enemy(rdram, obj, c)) continue;
        if (abi::call(rdram, ctx, actor_c_can_see, {obj, actor, c}) != 1) continue;
        if (best == 0 || d < best_d) {
            best = c;
            best_d = d;
        }
    }
    if (best == 0) {
        vexo::store_u32(rdram, record + aim::object, 0);
        vexo::store_u32(rdram, actor + target, 0);
        math::return_f32(ctx, 0.0f);
        return;
    }
    vexo::store_u32(rdram, actor + target, best);
    const float distance = math::call_sqrtf(rdram, ctx, best_d);
    vexo::store_f32(rdram, record + aim::flat_length, distance);
    vexo::store_u32(rdram, record + aim::object, best);
    math::return_f32(ctx, distance);
}

}  // namespace game
