// Measures of an object against a point or another record: the motion record, the signed
// angle from the heading to a point, squared distances, and the element a world reference
// names.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "facing_angle.hpp"
#include "game/functions.hpp"
#include "motion_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"
#include "world_ref_records.hpp"

namespace game {
namespace {

namespace mr = motion;
using math::Vec3;

constexpr std::uint32_t unit_length = 0x800FCE24;             // f32
constexpr std::uint32_t horizontal_unit_length = 0x800FCE28;  // f32
constexpr std::uint32_t angle_cos_upper = 0x800FCF78;         // f32
constexpr std::uint32_t angle_cos_lower = 0x800FCF7C;         // f32

float length_of(std::uint8_t* rdram, MipsContext* ctx, Vec3 v) {
    return math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
}

// Stores v at `at` and at `unit_at`, the copy scaled to `scaled_length` unless v is zero.
void store_with_unit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, std::uint32_t unit_at, Vec3 v,
                     float scaled_length) {
    math::store_vec3(rdram, at, v);
    Vec3 unit = v;
    const float length = length_of(rdram, ctx, v);
    if (length != 0.0f) {
        const float f = scaled_length / length;
        unit = {unit.x * f, unit.y * f, unit.z * f};
    }
    math::store_vec3(rdram, unit_at, unit);
}

}  // namespace

GAME_FUNCTION(obj_vector_delta) {
    const std::uint32_t a = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t out = vexo::arg_u32(ctx, 2);
    const Vec3 pa = math::load_vec3(rdram, a + object::position);
    const Vec3 pb = math::load_vec3(rdram, b + mr::base_point);
    const Vec3 d{pa.x - pb.x, pa.y - pb.y, pa.z - pb.z};
    store_with_unit(rdram, ctx, out + mr::delta, out + mr::unit, d, vexo::load_f32(rdram, unit_length));
    vexo::store_f32(rdram, out + mr::length, length_of(rdram, ctx, math::load_vec3(rdram, out + mr::delta)));
    const Vec3 h{d.x, 0.0f, d.z};
    store_with_unit(rdram, ctx, out + mr::horizontal, out + mr::horizontal_unit, h,
                    vexo::load_f32(rdram, horizontal_unit_length));
    vexo::store_f32(rdram, out + mr::horizontal_length,
                    length_of(rdram, ctx, math::load_vec3(rdram, out + mr::horizontal)));
    vexo::store_f32(rdram, out + mr::heading_change,
                    vexo::load_f32(rdram, a + object::heading) - vexo::load_f32(rdram, b + mr::base_angle));
}

// a1, a3 the point's x and z: the angle between the facing direction and the direction to
// the point, positive on one side and negative on the other.
GAME_FUNCTION(obj_angle_to_point) {
    math::return_f32(ctx, facing::signed_angle_to(rdram, ctx, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 1),
                                                  math::float_arg(ctx, 3), {angle_cos_upper, angle_cos_lower})
                              .value_or(0.0f));
}

// The squared distance from the record's centre (its y raised by the height offset).
GAME_FUNCTION(obj_dist_sq_to_point) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const Vec3 p = math::load_vec3(rdram, record + object::position);
    const float dx = math::float_arg(ctx, 1) - p.x;
    const float dy = (math::float_arg(ctx, 2) - p.y) - vexo::load_f32(rdram, record + object::height_offset);
    const float dz = math::float_arg(ctx, 3) - p.z;
    math::return_f32(ctx, (dy * dy + dx * dx) + dz * dz);
}

GAME_FUNCTION(obj_dist_sq_xz_to_point) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const Vec3 p = math::load_vec3(rdram, record + object::position);
    const float dx = math::float_arg(ctx, 1) - p.x;
    const float dz = math::float_arg(ctx, 3) - p.z;
    math::return_f32(ctx, dz * dz + dx * dx);
}

GAME_FUNCTION(world_ref_elem) {
    const std::uint32_t ref = vexo::arg_u32(ctx, 0);
    const auto entry = static_cast<std::int32_t>(vexo::load_s8(rdram, ref + world_ref::entry));
    const auto element = static_cast<std::int32_t>(vexo::load_s16(rdram, ref + world_ref::current));
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, scene_block80_entry_elem,
                                                              {world::record, static_cast<std::uint32_t>(entry),
                                                               static_cast<std::uint32_t>(element)})));
}

}  // namespace game
