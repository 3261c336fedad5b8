// An object's matrix from its orientation, heading, scale and position; object-relative
// offsets turned into world points; whether an object stands on and faces into its floor
// triangle; and a single size from its scale.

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

constexpr std::uint32_t heading_factor = 0x800F91D8;
constexpr std::uint32_t scale_factor = 0x800F91EC;
constexpr std::uint32_t facing_threshold = 0x800F91E0;  // f64
constexpr float position_limit = 20000.0f;
constexpr std::uint32_t matrix_bytes = 64;
constexpr std::uint32_t linked_matrix = 0x160;

// Collision triangle: the addresses of its three vertices.
constexpr std::uint32_t triangle_vertices = 0x04;
constexpr std::uint32_t vertex_y = 4;

// out = the offset turned by the object's aim orientation.
void rotate_offset(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, std::uint32_t obj, Vec3 offset) {
    abi::StackFrame frame(ctx, math::quat_bytes + matrix_bytes + math::vec3_bytes);
    const std::uint32_t q = frame.at(0);
    const std::uint32_t m = frame.at(math::quat_bytes);
    const std::uint32_t source = frame.at(math::quat_bytes + matrix_bytes);
    abi::call(rdram, ctx, obj_orient_quat, {q, obj});
    abi::call(rdram, ctx, math_quat_to_mtx, {q, m});
    math::store_vec3(rdram, source, offset);
    abi::call(rdram, ctx, math_mtx_xform_point, {m, source, out});
}

// The record whose matrix places an attached object, or 0.
std::uint32_t linked_record(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t host = vexo::load_u32(rdram, obj + object::linked_object);
    return host == 0 ? 0 : vexo::load_u32(rdram, host + bigrec::view);
}

}  // namespace

// a0 object: the matrix +0x74 from the orientation (tilted while the tilt window is open),
// turned by the heading, scaled, placed at the position (kept within 20000 of the origin),
// with rows 1 and 2 exchanged last.
GAME_FUNCTION(obj_matrix_from_quat) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t m = obj + object::matrix;
    abi::StackFrame frame(ctx, 3 * math::quat_bytes);
    const std::uint32_t q = frame.at(0);
    const std::uint32_t turn = frame.at(math::quat_bytes);
    const std::uint32_t r = frame.at(2 * math::quat_bytes);
    for (std::uint32_t i = 0; i < math::quat_bytes; i += 4)
        vexo::store_u32(rdram, q + i, vexo::load_u32(rdram, obj + object::orientation + i));
    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0) abi::call(rdram, ctx, obj_tilt_quat, {q, obj});

    const float a = vexo::load_f32(rdram, obj + object::heading) * vexo::load_f32(rdram, heading_factor);
    const float s = math::call_sinf(rdram, ctx, a);
    const float c = math::call_cosf(rdram, ctx, a);
    math::store_vec3(rdram, turn, {0.0f, s, 0.0f});
    vexo::store_f32(rdram, turn + 12, c);
    vexo::store_f32(rdram, math::half_angle_sine, s);
    abi::call(rdram, ctx, math_quat_mul, {r, turn, q});
    abi::call(rdram, ctx, math_quat_to_mtx, {r, m});

    const Vec3 scale = math::load_vec3(rdram, obj + object::scale);
    abi::call(rdram, ctx, math_mtx_scale_rows, {m, math::bits(scale.x), math::bits(scale.y), math::bits(scale.z)});
    abi::call(rdram, ctx, math_vec_op_a, {obj + object::position, math::bits(position_limit)});
    const Vec3 p = math::load_vec3(rdram, obj + object::position);
    abi::call(rdram, ctx, math_mtx_translate, {m, math::bits(p.x), math::bits(p.y), math::bits(p.z)});
    abi::call(rdram, ctx, math_mtx_swap_rows_yz, {m});
}

// a0 result, a1 object, a2, a3 and stack word 0 the offset.
GAME_FUNCTION(obj_rotate_offset) {
    rotate_offset(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1),
                  {math::float_arg(ctx, 2), math::float_arg(ctx, 3), math::stack_float_arg(rdram, ctx, 0)});
}

// a0 object, a1-a3 the offset, stack word 0 where the world point goes, stack word 1 where
// the floor triangle goes: v0 = the floor triangle. An attached object's offset is mirrored
// in x and z and placed by its linked record's matrix when there is one.
GAME_FUNCTION(obj_offset_to_world) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    Vec3 offset{math::float_arg(ctx, 1), math::float_arg(ctx, 2), math::float_arg(ctx, 3)};
    const std::uint32_t point_out = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t floor_out = vexo::stack_arg_u32(rdram, ctx, 1);

    abi::StackFrame frame(ctx, 2 * math::vec3_bytes);
    const std::uint32_t source = frame.at(0);
    const std::uint32_t world = frame.at(math::vec3_bytes);
    std::uint32_t linked = 0;
    if ((object::flags_of(rdram, obj) & object::flag_player) != 0) {
        offset.x = -offset.x;
        offset.z = -offset.z;
        linked = linked_record(rdram, obj);
    }
    if (linked != 0) {
        math::store_vec3(rdram, source, offset);
        abi::call(rdram, ctx, math_mtx_xform_point, {linked + linked_matrix, source, world});
    } else {
        rotate_offset(rdram, ctx, world, obj, offset);
        const Vec3 p = math::load_vec3(rdram, obj + object::position);
        const Vec3 d = math::load_vec3(rdram, world);
        math::store_vec3(rdram, world, {p.x + d.x, p.y + d.y, p.z + d.z});
    }
    const Vec3 w = math::load_vec3(rdram, world);
    abi::call(rdram, ctx, frame_copy_1405,
              {obj, math::bits(w.x), math::bits(w.y), math::bits(w.z), point_out, floor_out, 1, 1});
    vexo::return_s32(ctx, vexo::load_s32(rdram, obj + object::floor_ref));
}

// a0 object: v0 = 1 when it stands within the height span of its floor triangle and faces
// into the triangle beyond the threshold.
GAME_FUNCTION(obj_floor_facing_test) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t triangle = vexo::load_u32(rdram, obj + object::floor_ref);
    if (triangle == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    float height[3];
    for (std::uint32_t i = 0; i < 3; ++i)
        height[i] = vexo::load_f32(rdram, vexo::load_u32(rdram, triangle + triangle_vertices + 4 * i) + vertex_y);
    float top = height[1] < height[0] ? height[0] : height[1];
    float bottom = height[0] < height[1] ? height[0] : height[1];
    if (top < height[2]) top = height[2];
    if (height[2] < bottom) bottom = height[2];

    const float y = vexo::load_f32(rdram, obj + object::position + 4);
    bool facing = false;
    if (bottom <= y && y <= top) {
        const float heading = vexo::load_f32(rdram, obj + object::heading);
        const float sh = math::call_sinf(rdram, ctx, heading);
        const float ch = math::call_cosf(rdram, ctx, heading);
        abi::StackFrame frame(ctx, math::vec3_bytes);
        abi::call(rdram, ctx, coll_tri_setup, {frame.at(0), triangle});
        const Vec3 n = math::load_vec3(rdram, frame.at(0));
        const float d = n.x * -sh + n.z * -ch;
        facing = static_cast<double>(d) < vexo::load_f64(rdram, facing_threshold);
    }
    vexo::return_s32(ctx, facing ? 1 : 0);
}

// a0 object: f0 = a single size from the three scale factors.
GAME_FUNCTION(obj_scale_magnitude) {
    const Vec3 s = math::load_vec3(rdram, vexo::arg_u32(ctx, 0) + object::scale);
    const float sum = (s.y * s.y + s.x * s.x) + s.z * s.z;
    math::return_f32(ctx, math::call_sqrtf(rdram, ctx, vexo::load_f32(rdram, scale_factor) * sum));
}

}  // namespace game
