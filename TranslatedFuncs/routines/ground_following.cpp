// Ground following: before an object that stands on the ground is swept, its segment is
// bent along the ground plane so that the way along the slope is the way asked for; on
// steep ground the end sinks instead and the velocity becomes gravity slid down the slope,
// on flat ground the velocity loses speed by the filter's friction.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;

namespace q = sweep::query;

// Cartridge constants (f32).
constexpr std::uint32_t climb_margin = 0x800F8A90;
constexpr std::uint32_t climb_margin_scale = 0x80102B74;
constexpr std::uint32_t flat_below = 0x800F8A94;
constexpr std::uint32_t flat_above = 0x800F8A98;
constexpr std::uint32_t drop_decay = 0x800F8A9C;
constexpr std::uint32_t drop_target = 0x800F8AA0;
constexpr std::uint32_t drop_rate = 0x800F8AA4;
constexpr std::uint32_t drop_other = 0x800F8AA8;
constexpr std::uint32_t grip_below = 0x800F8AAC;
constexpr std::uint32_t grip_above = 0x800F8AB0;
constexpr std::uint32_t friction_base = 0x800F8AB4;
constexpr std::uint32_t slope_gravity = 0x800F8A84;  // 3 floats

constexpr std::int32_t state_keeps_height = 15;

// Ground whose normal y is at or above `above`, or points down at least `below`.
bool flat(float normal_y, float below, float above) {
    return normal_y >= above || (normal_y < 0.0f && !(-normal_y < below));
}

float height_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t plane, float x, float z) {
    abi::call(rdram, ctx, coll_face_height_at, {plane, math::bits(x), math::bits(z)});
    return vexo::fpr_f32(ctx, 0);
}

}  // namespace

// a0 query, a1 hit holding the ground plane (first vertex and normal).
GAME_FUNCTION(move_follow_ground) {
    const std::uint32_t query = vexo::arg_u32(ctx, 0);
    const std::uint32_t plane = vexo::arg_u32(ctx, 1);
    const Vec3 start = math::load_vec3(rdram, query + q::start);
    Vec3 end = math::load_vec3(rdram, query + q::end);

    const float h0 = height_at(rdram, ctx, plane, start.x, start.z);
    const float h1 = height_at(rdram, ctx, plane, end.x, end.z);
    const float margin = load_f32(rdram, climb_margin_scale) * load_f32(rdram, climb_margin);
    const float rise = (h1 + margin) - h0;
    const float dx = end.x - start.x;
    const float dz = end.z - start.z;
    const float horizontal = (dx * dx) + (dz * dz);
    const float total = (rise * rise) + horizontal;
    if (total == 0.0f) {
        vexo::store_f32(rdram, query + q::end + 4, h0);
        return;
    }

    const float k = math::call_sqrtf(rdram, ctx, horizontal / total);
    end.x = start.x + dx * k;
    const std::uint32_t mover = vexo::load_u32(rdram, query + q::mover);
    const float normal_y = load_f32(rdram, mover + object::ground_normal + 4);
    const bool own = vexo::load_u32(rdram, query + q::own_object) != 0;
    const std::uint32_t drop_at = mover + bigrec::slope_drop;
    if (flat(normal_y, load_f32(rdram, flat_below), load_f32(rdram, flat_above))) {
        end.y = h0 + k * rise;
        if (own) {
            const float d = load_f32(rdram, drop_at);
            vexo::store_f32(rdram, drop_at, d + load_f32(rdram, drop_decay) * -d);
        }
    } else if (!own) {
        end.y = h0 - load_f32(rdram, drop_other);
    } else if (vexo::load_s32(rdram, mover + bigrec::player_state) != state_keeps_height) {
        float d = load_f32(rdram, drop_at);
        d = (load_f32(rdram, drop_target) - d) * load_f32(rdram, drop_rate) + d;
        vexo::store_f32(rdram, drop_at, d);
        end.y = h0 - d;
    }
    end.z = start.z + dz * k;
    math::store_vec3(rdram, query + q::end, end);

    const std::uint32_t velocity = query + q::velocity;
    if (flat(normal_y, load_f32(rdram, grip_below), load_f32(rdram, grip_above))) {
        const float friction = load_f32(rdram, vexo::load_u32(rdram, query + q::filter) + sweep::filter::friction);
        const float base = load_f32(rdram, friction_base);
        const float factor = friction > base ? 0.0f : base - friction;
        const Vec3 v = math::load_vec3(rdram, velocity);
        math::store_vec3(rdram, velocity, {v.x * factor, v.y * factor, v.z * factor});
    } else {
        abi::call(rdram, ctx, math_vec_project_plane, {velocity, slope_gravity, mover + object::ground_normal});
    }
}

}  // namespace game
