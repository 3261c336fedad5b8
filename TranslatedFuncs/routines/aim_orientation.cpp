// The orientation from which an object aims or fires, and the same orientation turned
// toward the target of the world's target list that lies nearest the aim axis inside a cone.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_access.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;

// Builds the quaternion an object aims from, and a version of it turned toward the best target
// within a cone. aim_orientation picks one of three ways to compose it, depending on the object's
// player flag or kind, and writes through stack-frame scratch quaternions. obj_aim_target_quat
// takes that orientation, maps a forward vector through it, scores each eligible target by a dot
// product against that axis, and then multiplies in a turn about the cross-product axis. The
// half-angle sine that each turn helper stores is shared state that other routines read
// afterwards.
constexpr std::uint32_t attached_turn_linked = 0x800F8F98;
constexpr std::uint32_t attached_turn_host = 0x800F8F9C;
constexpr std::uint32_t kind4_half_factor = 0x800F8FA0;
constexpr std::uint32_t kind4_heading_offset = 0x800F8FA4;
constexpr std::uint32_t heading_offset = 0x800F8FA8;
constexpr std::uint32_t heading_half_factor = 0x800F8FAC;
constexpr std::uint32_t aim_length = 0x800F8FB0;
constexpr std::uint32_t cone_factor = 0x800F8FB4;
constexpr std::uint32_t height_factor = 0x800F8FB8;  // f64
constexpr std::uint32_t direction_length = 0x800F8FC0;
constexpr std::uint32_t turn_axis_length = 0x800F8FC4;
constexpr std::uint32_t falloff_cone = 0x800F8FC8;
constexpr std::uint32_t falloff_base = 0x800F8FCC;
constexpr std::uint32_t turn_half_factor = 0x800F8FD0;
constexpr std::uint32_t no_target_w = 0x800F8FD4;

// target_count holds the number of object words in the list that starts at target_list, four bytes
// apart; the loop reads exactly that many.
constexpr std::uint32_t target_list = 0x8013E8C0;
constexpr std::uint32_t target_count = 0x8013EAC0;

constexpr std::int32_t kind_pitched = 4;
constexpr std::uint32_t pitch = 0x2E0;  // f32, kind 4
constexpr std::uint32_t linked_quaternion = 0x140;
// The matrix scratch slot is 64 bytes, enough for a 4x4 float matrix.
constexpr std::uint32_t matrix_bytes = 64;

struct Quat {
    float x, y, z, w;
};

// The three components go out as a vec3 and w goes at +12, so the layout in memory is x, y, z, w.
void store_quat(std::uint8_t* rdram, std::uint32_t at, Quat q) {
    math::store_vec3(rdram, at, {q.x, q.y, q.z});
    vexo::store_f32(rdram, at + 12, q.w);
}

// Copies word by word across quat_bytes, so the source and destination must not partly overlap.
void copy_quat(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t i = 0; i < math::quat_bytes; i += 4)
        vexo::store_u32(rdram, to + i, vexo::load_u32(rdram, from + i));
}

// The turn by half-angle h about a unit axis, its sine kept where other routines read it.
Quat turn_about(std::uint8_t* rdram, MipsContext* ctx, Vec3 axis, float h) {
    const float s = math::call_sinf(rdram, ctx, h);
    vexo::store_f32(rdram, math::half_angle_sine, s);
    return {axis.x * s, axis.y * s, axis.z * s, math::call_cosf(rdram, ctx, h)};
}

// The turns by half-angle h about the vertical axis and about x.
Quat about_y(std::uint8_t* rdram, MipsContext* ctx, float h) {
    const float s = math::call_sinf(rdram, ctx, h);
    vexo::store_f32(rdram, math::half_angle_sine, s);
    return {0.0f, s, 0.0f, math::call_cosf(rdram, ctx, h)};
}
Quat about_x(std::uint8_t* rdram, MipsContext* ctx, float h) {
    const float s = math::call_sinf(rdram, ctx, h);
    vexo::store_f32(rdram, math::half_angle_sine, s);
    return {s, 0.0f, 0.0f, math::call_cosf(rdram, ctx, h)};
}

float constant(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// out = the product of the quaternions at p and q, as math_quat_mul forms it.
void multiply(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, std::uint32_t p, std::uint32_t q) {
    abi::call(rdram, ctx, math_quat_mul, {out, p, q});
}

void aim_orientation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, std::uint32_t obj) {
    // The three quaternion slots live on the guest stack, so math_quat_mul and the orient routines
    // can take their addresses.
    abi::StackFrame frame(ctx, 3 * math::quat_bytes);
    const std::uint32_t first = frame.at(0);
    const std::uint32_t second = frame.at(math::quat_bytes);
    const std::uint32_t result = frame.at(2 * math::quat_bytes);
    const float heading = vexo::load_f32(rdram, obj + object::heading);

    // The player branch takes its base from the host object named by linked_object. It prefers the
    // quaternion at +0x140 of the host's view record and only falls back to asking
    // player_orient_quat when that view word is 0.
    if ((object::flags_of(rdram, obj) & object::flag_player) != 0) {
        const std::uint32_t host = vexo::load_u32(rdram, obj + object::linked_object);
        const std::uint32_t linked = vexo::load_u32(rdram, host + bigrec::view);
        if (linked != 0) {
            store_quat(rdram, first, about_y(rdram, ctx, constant(rdram, attached_turn_linked)));
            multiply(rdram, ctx, result, first, linked + linked_quaternion);
        } else {
            abi::call(rdram, ctx, player_orient_quat, {host, second});
            store_quat(rdram, first, about_y(rdram, ctx, constant(rdram, attached_turn_host)));
            multiply(rdram, ctx, result, first, second);
        }
    } else if (object::kind_of(rdram, obj) == kind_pitched) {
        const float f = constant(rdram, kind4_half_factor);
        store_quat(rdram, first, about_x(rdram, ctx, f * vexo::load_f32(rdram, obj + pitch)));
        store_quat(rdram, second, about_y(rdram, ctx, f * (heading + constant(rdram, kind4_heading_offset))));
        multiply(rdram, ctx, result, first, second);
        abi::call(rdram, ctx, actor_c_orient_quat, {second, obj, obj + object::brain});
        // The product goes into first because result is an input here; copying it back afterwards
        // keeps result as the one slot that the final copy reads.
        multiply(rdram, ctx, first, result, second);
        copy_quat(rdram, result, first);
    } else {
        store_quat(
            rdram, first,
            about_y(rdram, ctx, constant(rdram, heading_half_factor) * (heading + constant(rdram, heading_offset))));
        multiply(rdram, ctx, result, first, obj + object::orientation);
    }
    // Building in result and copying once means out is written only at the end, even when it
    // aliases an input.
    copy_quat(rdram, out, result);
}

// A null out pointer is skipped, so callers can pass 0 for a correction they don't want.
void store_neutral(std::uint8_t* rdram, std::uint32_t out, std::uint32_t w_constant) {
    if (out != 0) store_quat(rdram, out, {0.0f, 0.0f, 0.0f, constant(rdram, w_constant)});
}

Vec3 scaled_to(std::uint8_t* rdram, MipsContext* ctx, Vec3 v, std::uint32_t length_constant) {
    const float n = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero-length vector comes back unchanged as zero, which avoids dividing by n.
    if (n == 0.0f) return v;
    const float f = constant(rdram, length_constant) / n;
    return {v.x * f, v.y * f, v.z * f};
}

// Where the aim looks at a target: its position raised by its aim height and its extent.
Vec3 target_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target) {
    Vec3 p = math::load_vec3(rdram, target + object::position);
    p.y = p.y + vexo::load_f32(rdram, target + object::height_offset);
    abi::call(rdram, ctx, util_1361, {target});
    // The value util_1361 returns is read from f0 and scaled by the f64 constant in double
    // precision. Only then is the sum rounded back to float.
    const double extent = static_cast<double>(vexo::fpr_f32(ctx, 0));
    p.y = static_cast<float>(static_cast<double>(p.y) + vexo::load_f64(rdram, height_factor) * extent);
    return p;
}

}  // namespace

// a0 the quaternion, a1 the object.
GAME_FUNCTION(obj_orient_quat) { aim_orientation(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 the quaternion, a1 the object, a2, a3 and stack word 0 the origin, stack word 1 the
// correction out (or 0), stack word 2 the cone value: v0 = a0.
GAME_FUNCTION(obj_aim_target_quat) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const Vec3 origin{math::float_arg(ctx, 2), math::float_arg(ctx, 3), math::stack_float_arg(rdram, ctx, 0)};
    const std::uint32_t correction = vexo::stack_arg_u32(rdram, ctx, 1);
    const float cone = math::stack_float_arg(rdram, ctx, 2);

    // Frame layout: the aim quaternion, then the turn quaternion, then the 64-byte matrix,
    // followed by the local axis and the transformed axis.
    abi::StackFrame frame(ctx, 2 * math::quat_bytes + matrix_bytes + 2 * math::vec3_bytes);
    const std::uint32_t aim = frame.at(0);
    const std::uint32_t turn = frame.at(math::quat_bytes);
    const std::uint32_t matrix = frame.at(2 * math::quat_bytes);
    const std::uint32_t local_axis = matrix + matrix_bytes;
    const std::uint32_t axis_at = local_axis + math::vec3_bytes;
    aim_orientation(rdram, ctx, aim, obj);
    std::uint32_t result = aim;

    // A zero cone skips the search, so the result is the plain aim orientation and the correction
    // gets a quaternion whose only nonzero part is w.
    if (cone == 0.0f) {
        store_neutral(rdram, correction, aim_length);
    } else {
        abi::call(rdram, ctx, math_quat_to_mtx, {aim, matrix});
        // A point on local z at aim_length, sent through the aim matrix, gives f, the aim axis
        // used to score targets.
        math::store_vec3(rdram, local_axis, {0.0f, 0.0f, constant(rdram, aim_length)});
        abi::call(rdram, ctx, math_mtx_xform_point, {matrix, local_axis, axis_at});
        const Vec3 f = math::load_vec3(rdram, axis_at);
        // The threshold starts at the cosine of the cone times cone_factor. Because the test below
        // is a strict >, a target whose score equals the threshold is not chosen, and a later
        // target replaces the current one only if it scores strictly higher.
        float best = math::call_cosf(rdram, ctx, cone * constant(rdram, cone_factor));
        Vec3 toward{};
        bool chosen = false;
        const std::int32_t count = vexo::load_s32(rdram, target_count);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t t = vexo::load_u32(rdram, target_list + 4 * static_cast<std::uint32_t>(i));
            // The search skips the aiming object itself, any target with the class-1 query flag
            // set, and any target with zero hit points.
            if (t == obj || (object::flags_of(rdram, t) & object::flag_class1_query) != 0 ||
                vexo::load_u32(rdram, t + object::hit_points) == 0)
                continue;
            const Vec3 p = target_point(rdram, ctx, t);
            const Vec3 d = scaled_to(rdram, ctx, {p.x - origin.x, p.y - origin.y, p.z - origin.z}, direction_length);
            const float s = d.x * f.x + d.y * f.y + d.z * f.z;
            if (s > best) {
                best = s;
                toward = d;
                chosen = true;
            }
        }
        // When no target beats the threshold, the correction gets a neutral quaternion whose w
        // comes from no_target_w instead of aim_length.
        if (!chosen) {
            store_neutral(rdram, correction, no_target_w);
        } else {
            // The turn axis is the cross product of f and the chosen direction. If the two are
            // parallel the product is zero, and scaled_to returns that zero unchanged.
            const Vec3 n = scaled_to(
                rdram, ctx,
                {f.y * toward.z - f.z * toward.y, f.z * toward.x - f.x * toward.z, f.x * toward.y - f.y * toward.x},
                turn_axis_length);
            const float a = math::call_arccos(rdram, ctx, best);
            // The double square root of falloff_base minus a over a cone-scaled term shrinks the
            // turn as a grows. That makes h the half-angle, equal to turn_half_factor times a
            // times falloff.
            const float falloff = math::call_sqrtf(
                rdram, ctx,
                math::call_sqrtf(rdram, ctx,
                                 constant(rdram, falloff_base) - a / (cone * constant(rdram, falloff_cone))));
            const float h = constant(rdram, turn_half_factor) * a * falloff;
            store_quat(rdram, turn, turn_about(rdram, ctx, n, h));
            // By this point f has already been read, so the matrix slot is reused to hold the
            // product of aim and turn.
            multiply(rdram, ctx, matrix, aim, turn);
            result = matrix;
            // The caller receives only the turn, not the combined orientation, and only when it
            // gave a correction pointer.
            if (correction != 0) copy_quat(rdram, correction, turn);
        }
    }
    copy_quat(rdram, out, result);
    // v0 returns the caller's own out pointer.
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

}  // namespace game
