// An object's floor triangle and its motion since the previous frame: the floor height
// under a point, the floor's region record, the triangle's vertex heights against the
// object, and an actor's displacement and heading change.

#include <array>

#include "../math/collision_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "motion_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {
namespace {

namespace tri = coll::tri;
using math::Vec3;

// Floor triangle flag: the triangle's region record holds valid values.
constexpr std::uint16_t flag_region_valid = 0x1;
constexpr std::uint32_t region_value_20 = 0x20;  // f32 of the region record
constexpr std::uint32_t vertex_y = 4;

std::uint32_t floor_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u32(rdram, obj + object::floor_ref);
}

bool is_actor(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u8(rdram, obj + object::record_class) == object::class_actor;
}

// The vertex heights of the floor triangle in the order +0x08, +0x04, +0x0C.
std::array<float, 3> vertex_heights(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t floor = floor_of(rdram, obj);
    std::array<float, 3> heights{};
    const std::uint32_t order[] = {tri::vert1 + 4, tri::vert1, tri::vert1 + 8};
    for (std::size_t i = 0; i < heights.size(); ++i)
        heights[i] = vexo::load_f32(rdram, vexo::load_u32(rdram, floor + order[i]) + vertex_y);
    return heights;
}

// Measures an actor's motion record against its own brain; false for other classes.
bool actor_motion(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t field, std::uint32_t out,
                  std::uint32_t bytes) {
    if (!is_actor(rdram, obj)) return false;
    abi::StackFrame record(ctx, motion::size);
    abi::call(rdram, ctx, obj_vector_delta, {obj, obj + object::brain, record.at(0)});
    for (std::uint32_t i = 0; i < bytes; i += 4)
        vexo::store_u32(rdram, out + i, vexo::load_u32(rdram, record.at(field + i)));
    return true;
}

}  // namespace

// a1-a3 a point (float bits); stack +0x10 where it goes, +0x14 where the floor reference goes.
GAME_FUNCTION(frame_copy_1405) {
    const std::uint32_t point = vexo::stack_arg_u32(rdram, ctx, 0);
    for (unsigned i = 0; i < 3; ++i) vexo::store_u32(rdram, point + 4 * i, vexo::arg_u32(ctx, 1 + i));
    vexo::store_u32(rdram, vexo::stack_arg_u32(rdram, ctx, 1), floor_of(rdram, vexo::arg_u32(ctx, 0)));
}

// a1 a point, a2 the result: the point's x and z with the floor height between them.
GAME_FUNCTION(obj_floor_query) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    const std::uint32_t result = vexo::arg_u32(ctx, 2);
    const std::uint32_t x = vexo::load_u32(rdram, point);
    const std::uint32_t z = vexo::load_u32(rdram, point + 8);
    abi::StackFrame frame(ctx, 8);
    abi::call(rdram, ctx, frame_copy_1405, {obj, x, math::bits(0.0f), z, result, frame.at(0), 0, 0});
    abi::call(rdram, ctx, coll_tri_point_query, {vexo::load_u32(rdram, frame.at(0)), x, z});
    vexo::store_f32(rdram, result + 4, vexo::fpr_f32(ctx, 0));
}

GAME_FUNCTION(obj_point180_delta) {
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    if (!actor_motion(rdram, ctx, vexo::arg_u32(ctx, 0), motion::delta, out, math::vec3_bytes))
        math::store_vec3(rdram, out, {0.0f, 0.0f, 0.0f});
}

GAME_FUNCTION(obj_point180_value) {
    abi::StackFrame value(ctx, 8);
    const bool actor = actor_motion(rdram, ctx, vexo::arg_u32(ctx, 0), motion::heading_change, value.at(0), 4);
    math::return_f32(ctx, actor ? vexo::load_f32(rdram, value.at(0)) : 0.0f);
}

GAME_FUNCTION(obj_rec136) {
    const std::uint32_t floor = floor_of(rdram, vexo::arg_u32(ctx, 0));
    vexo::return_s32(
        ctx,
        floor == 0 ? 0 : static_cast<std::int32_t>(abi::call(rdram, ctx, scene_rec136_get, {world::record, floor})));
}

GAME_FUNCTION(obj_floor_rec136_f20) {
    const std::uint32_t floor = floor_of(rdram, vexo::arg_u32(ctx, 0));
    float value = 0.0f;
    if (floor != 0 && (vexo::load_u16(rdram, floor + tri::flags) & flag_region_valid) != 0) {
        const std::uint32_t region = abi::call(rdram, ctx, scene_rec136_get, {world::record, floor});
        if (region != 0) value = vexo::load_f32(rdram, region + region_value_20);
    }
    math::return_f32(ctx, value);
}

GAME_FUNCTION(util_zero_float) { math::return_f32(ctx, 0.0f); }

// a0 object: f0 = the highest vertex of its floor triangle above it, 0.0 off the floor.
GAME_FUNCTION(obj_floor_top_above) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (floor_of(rdram, obj) == 0) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    const std::array<float, 3> y = vertex_heights(rdram, obj);
    float highest = y[0];
    for (float v : y) highest = v > highest ? v : highest;
    math::return_f32(ctx, highest - vexo::load_f32(rdram, obj + object::position + 4));
}

// a0 object: f0 = how far it stands above the lowest vertex of its floor triangle, 0.0 off
// the floor.
GAME_FUNCTION(obj_floor_bottom_below) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (floor_of(rdram, obj) == 0) {
        math::return_f32(ctx, 0.0f);
        return;
    }
    const std::array<float, 3> y = vertex_heights(rdram, obj);
    float lowest = y[0];
    for (float v : y) lowest = v < lowest ? v : lowest;
    math::return_f32(ctx, vexo::load_f32(rdram, obj + object::position + 4) - lowest);
}

}  // namespace game
