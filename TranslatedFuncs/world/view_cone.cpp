// The view test: whether a viewer sees a target within a distance and within horizontal and
// vertical angles of its facing, eye to eye.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using world_calls::call_f0;

// Doubles and floats read from game memory at these addresses: eye_of scales the util_1361 result
// by the first, both limits are scaled by the second, and the vertical vectors are rescaled to the
// last two.
constexpr std::uint32_t eye_height_factor = 0x800FCE40;  // f64
constexpr std::uint32_t limit_scale = 0x800FCE48;        // f64
constexpr std::uint32_t vertical_unit_to = 0x800FCE50;   // f32
constexpr std::uint32_t vertical_unit_facing = 0x800FCE54;// f32
constexpr std::uint32_t matrix_bytes = 64;

// Raises the position by the object's height offset plus util_1361's result times
// eye_height_factor, adding in double and narrowing once, so that viewer and target are compared
// eye to eye.
Vec3 eye_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    Vec3 p = math::load_vec3(rdram, obj + object::position);
    const float raised = p.y + vexo::load_f32(rdram, obj + object::height_offset);
    const double height = static_cast<double>(call_f0(rdram, ctx, util_1361, {obj}));
    p.y = static_cast<float>(static_cast<double>(raised) + vexo::load_f64(rdram, eye_height_factor) * height);
    return p;
}

float length(std::uint8_t* rdram, MipsContext* ctx, Vec3 v) {
    return math::call_sqrtf(rdram, ctx, (v.x * v.x + v.y * v.y) + v.z * v.z);
}

float dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// This is arccos of the dot product, so it is the angle between the vectors only when both have
// been scaled first, as each caller does.
float angle_between(std::uint8_t* rdram, MipsContext* ctx, Vec3 a, Vec3 b) {
    return std::fabs(math::call_arccos(rdram, ctx, dot(a, b)));
}

}  // namespace

// a0 viewer, a1 target, a2 distance, a3 horizontal limit (float bits), stack: vertical limit.
GAME_FUNCTION(obj_can_see) {
    const std::uint32_t viewer = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::arg_u32(ctx, 1);
    const float distance = math::float_arg(ctx, 2);
    float horizontal_limit = math::float_arg(ctx, 3);
    float vertical_limit = math::stack_float_arg(rdram, ctx, 0);

    const Vec3 e = eye_of(rdram, ctx, viewer);
    const Vec3 f = eye_of(rdram, ctx, target);
    const Vec3 d{f.x - e.x, f.y - e.y, f.z - e.z};
    const float reach = length(rdram, ctx, d);
    // Only a strictly greater reach fails, so a target exactly at the distance goes on to the
    // angle tests.
    if (reach > distance) {
        vexo::return_s32(ctx, 0);
        return;
    }

    // Guest stack space for the quaternion, the matrix, the point ahead and the rotated point, in
    // that order; the frame lasts until the function returns.
    abi::StackFrame frame(ctx, math::quat_bytes + matrix_bytes + 2 * math::vec3_bytes);
    const std::uint32_t quat = frame.at(0);
    const std::uint32_t matrix = frame.at(math::quat_bytes);
    const std::uint32_t ahead = matrix + matrix_bytes;
    const std::uint32_t facing_out = ahead + math::vec3_bytes;
    abi::call(rdram, ctx, obj_orient_quat, {quat, viewer});
    abi::call(rdram, ctx, math_quat_to_mtx, {quat, matrix});
    // Rotating a point reach units ahead by the viewer's orientation gives the facing direction in
    // world space.
    math::store_vec3(rdram, ahead, {0.0f, 0.0f, reach});
    abi::call(rdram, ctx, math_mtx_xform_point, {matrix, ahead, facing_out});
    const Vec3 facing = math::load_vec3(rdram, facing_out);

    // Both limits are multiplied by the same constant in double before they are compared with
    // arccos results.
    const double scale = vexo::load_f64(rdram, limit_scale);
    horizontal_limit = static_cast<float>(static_cast<double>(horizontal_limit) * scale);
    vertical_limit = static_cast<float>(static_cast<double>(vertical_limit) * scale);

    // Horizontal test: offset and facing projected on the x-z plane. A zero-length projection,
    // such as a target straight above, stays unnormalized, so its dot is 0 and the angle is
    // arccos(0).
    Vec3 b{d.x, 0.0f, d.z};
    Vec3 a{facing.x, 0.0f, facing.z};
    const float b_length = length(rdram, ctx, b);
    const float a_length = length(rdram, ctx, a);
    if (b_length != 0.0f) b = {b.x / b_length, b.y / b_length, b.z / b_length};
    if (a_length != 0.0f) a = {a.x / a_length, a.y / a_length, a.z / a_length};
    // Only an angle strictly above the limit fails; an equal angle passes.
    if (horizontal_limit < angle_between(rdram, ctx, a, b)) {
        vexo::return_s32(ctx, 0);
        return;
    }

    // Vertical test: each vector becomes {0, height, horizontal length}, so the angle compared is
    // the difference in elevation, whatever the heading.
    Vec3 c{0.0f, d.y, b_length};
    Vec3 g{0.0f, facing.y, a_length};
    const float c_length = length(rdram, ctx, c);
    const float g_length = length(rdram, ctx, g);
    // Each vector is scaled so its length equals the float stored at its own address; a zero
    // vector is left as it is.
    if (c_length != 0.0f) {
        const float k = vexo::load_f32(rdram, vertical_unit_to) / c_length;
        c = {c.x * k, c.y * k, c.z * k};
    }
    if (g_length != 0.0f) {
        const float k = vexo::load_f32(rdram, vertical_unit_facing) / g_length;
        g = {g.x * k, g.y * k, g.z * k};
    }
    // v0 is 1 when the elevation difference is within the scaled vertical limit and 0 otherwise.
    vexo::return_s32(ctx, vertical_limit < angle_between(rdram, ctx, c, g) ? 0 : 1);
}

}  // namespace game
