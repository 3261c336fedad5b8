// The mover's path following: its start routine switches a path mover into state 4, whose
// step routine places it on a cubic curve through the points of its path entry, steers and
// tilts it by the flags of the point last passed, stops it at points that ask for a stop and
// advances its progress along the closed path. A path entry the level does not hold has no
// points: a mover on it stays home, and a step without points leaves the mover where it is.

#include <array>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "mover_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using namespace mover;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;
using vexo::store_f32;

// Path point fields.
constexpr std::uint32_t point_flags = 0x14;  // u16
constexpr std::uint32_t point_yaw = 0x10;
constexpr std::uint32_t point_radius = 0x1C;
constexpr std::uint32_t point_blend_step = 0x20;
constexpr std::uint32_t point_leg = 0x24;
constexpr std::uint32_t point_tilt_a = 0x28;
constexpr std::uint32_t point_tilt_b = 0x2C;
constexpr std::uint32_t point_rate = 0x30;
constexpr std::uint32_t point_stop_time = 0x34;
constexpr std::uint32_t chunk_count = 2;  // s16 of the entry's chunk 0

constexpr std::uint16_t flag_stop = 0x1, flag_blend = 0x2, flag_steer_tilt_a = 0x4, flag_own_yaw = 0x8,
                        flag_steer_tilt_b = 0x10, flag_blend_tilt_a = 0x20, flag_blend_yaw = 0x40,
                        flag_blend_tilt_b = 0x80, flag_stopped = 0x8000;

// Curve weights Ka..Kf.
constexpr std::uint32_t weight_a = 0x800FC6E0, weight_b = 0x800FC6E8, weight_c = 0x800FC6F0, weight_d = 0x800FC6F8,
                        weight_e = 0x800FC700, weight_f = 0x800FC708;
constexpr std::uint32_t least_radius = 0x800FC710, arrival_factor = 0x800FC714, stop_speed = 0x800FC718,
                        stop_time_factor = 0x800FC71C, blend_limit = 0x800FC720;
constexpr std::uint32_t blended_yaw_factor = 0x800FC724, yaw_factor = 0x800FC728, yaw_rate = 0x800FC72C;
constexpr std::uint32_t blended_tilt_a_factor = 0x800FC730, tilt_a_factor = 0x800FC734, tilt_a_rate = 0x800FC738;
constexpr std::uint32_t blended_tilt_b_factor = 0x800FC73C, tilt_b_factor = 0x800FC740, tilt_b_rate = 0x800FC744;
constexpr std::uint32_t progress_wrap = 0x800FC748;
constexpr std::uint32_t cruise_numerator = 0x800FC76C;
constexpr float turn_limit = 10.0f;

// The working array holds the path's points with one before and three after, so a path
// has at most this many points.
constexpr std::int32_t max_points = 32;
constexpr std::size_t array_points = max_points + 4;

constexpr std::uint32_t object_flag_stepping = 0x100;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

std::uint32_t element(std::uint8_t* rdram, MipsContext* ctx, std::int32_t entry, std::int32_t index) {
    return abi::call(rdram, ctx, scene_block80_entry_elem,
                     {world::record, static_cast<std::uint32_t>(entry), static_cast<std::uint32_t>(index)});
}

// Places the mover on the curve segment that its progress falls in; a path without its
// step list or its points places it nowhere.
void place_on_curve(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor) {
    const std::int32_t entry = vexo::load_s8(rdram, actor + path_entry);
    const std::uint32_t chunk =
        abi::call(rdram, ctx, scene_block80_entry_chunk0, {world::record, static_cast<std::uint32_t>(entry)});
    if (chunk == 0) return;
    const std::int32_t n = vexo::load_s16(rdram, chunk + chunk_count);
    const std::int32_t filled = n < 0 ? 0 : (n > max_points ? max_points : n);

    std::array<math::Vec3, array_points> p{};
    for (std::int32_t k = 0; k < filled; ++k) {
        const std::uint32_t point = element(rdram, ctx, entry, k);
        if (point == 0) return;
        p[k + 1] = math::load_vec3(rdram, point);
    }
    p[0] = p[1];
    p[filled + 1] = p[1];
    p[filled + 2] = p[2];
    p[filled + 3] = p[3];

    const double t = static_cast<double>(f32(rdram, actor + path_progress)) * static_cast<double>(n);
    std::int32_t i = static_cast<std::int32_t>(t);
    const double u = t - static_cast<double>(i);
    // Progress past the path's end (a wrap constant above 1) stays within the array.
    if (i < 0) i = 0;
    if (i > max_points) i = max_points;
    const double u2 = u * u;
    const double u3 = u * u2;
    const double w0 = (2.0 * u2 - u3) - u;
    const double w1 = (load_f64(rdram, weight_c) * u3 + load_f64(rdram, weight_a) * u2) + load_f64(rdram, weight_e);
    const double w2 = (load_f64(rdram, weight_d) * u3 + load_f64(rdram, weight_b) * u2) + u;
    const double w3 = u3 - u2;
    const double kf = load_f64(rdram, weight_f);
    auto blend = [&](float math::Vec3::*axis) {
        const double value = ((static_cast<double>(p[i].*axis) * w0 + static_cast<double>(p[i + 1].*axis) * w1) +
                              static_cast<double>(p[i + 2].*axis) * w2) +
                             static_cast<double>(p[i + 3].*axis) * w3;
        return static_cast<float>(kf * value);
    };
    store_f32(rdram, actor + computed, blend(&math::Vec3::x));
    store_f32(rdram, actor + computed + 4, blend(&math::Vec3::y));
    store_f32(rdram, actor + computed + 8, blend(&math::Vec3::z));
}

// The speed on a leg that starts at a stop point: slow down, stand, speed up again.
float stop_speed_step(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t passed, std::uint16_t flags) {
    const float step = dt(rdram);
    const float last = f32(rdram, actor + last_speed);
    if (flags & flag_stopped) {
        const float g = f32(rdram, actor + stop_timer);
        if (g > 0.0f) {
            float left = g - step;
            if (left <= 0.0f) left = 0.0f;
            store_f32(rdram, actor + stop_timer, left);
            return 0.0f;
        }
        if (g == 0.0f)
            return last + (f32(rdram, actor + cruise_speed) - last) * (f32(rdram, passed + point_rate) * step);
        return 0.0f;
    }
    float s = -last * (f32(rdram, passed + point_rate) * step) + last;
    if (s <= f32(rdram, stop_speed)) {
        store_f32(rdram, actor + stop_timer, f32(rdram, passed + point_stop_time) * f32(rdram, stop_time_factor));
        vexo::store_u16(rdram, passed + point_flags, vexo::load_u16(rdram, passed + point_flags) | flag_stopped);
        s = 0.0f;
    }
    return s;
}

// Moves the angle at `at` toward the point's value: from the angle at the last point by the
// turn blend when `blended`, else a fixed fraction of the way from where it is.
void steer_angle(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t at, std::uint32_t passed_at, float value,
                 bool blended, std::uint32_t blended_factor, std::uint32_t factor, std::uint32_t rate) {
    if (blended) {
        const float from = f32(rdram, passed_at);
        store_f32(rdram, at, from + (value * f32(rdram, blended_factor) - from) * f32(rdram, actor + turn_blend));
    } else {
        const float now = f32(rdram, at);
        store_f32(rdram, at, now + (value * f32(rdram, factor) - now) * f32(rdram, rate));
    }
}

// Arrival at the target point, or the stop, blend and steering of the leg from the point last
// passed; the speed of this step.
float follow(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t target,
             std::uint32_t passed, float speed) {
    const math::Vec3 at = math::load_vec3(rdram, obj + object::position);
    const math::Vec3 to = math::load_vec3(rdram, target);
    const float dx = to.x - at.x, dy = to.y - at.y, dz = to.z - at.z;
    vexo::set_fpr_f32(ctx, 12, (dy * dy + dx * dx) + dz * dz);
    abi::call(rdram, ctx, sqrtf, {});
    const float distance = vexo::fpr_f32(ctx, 0);
    float radius = f32(rdram, target + point_radius);
    if (radius < f32(rdram, least_radius)) radius = f32(rdram, least_radius);

    if (radius * f32(rdram, arrival_factor) >= distance) {
        store_f32(rdram, actor + turn_blend, 0.0f);
        vexo::store_u16(rdram, passed + point_flags, vexo::load_u16(rdram, passed + point_flags) & 0x7FFF);
        abi::call(rdram, ctx, world_ref_advance, {actor + path_ref});
        store_f32(rdram, actor + passed_tilt_a, f32(rdram, actor + tilt_a));
        store_f32(rdram, actor + passed_tilt_b, f32(rdram, actor + tilt_b));
        store_f32(rdram, actor + passed_yaw, f32(rdram, obj + object::heading));
    } else {
        const std::uint16_t flags = vexo::load_u16(rdram, passed + point_flags);
        const bool blend = (flags & flag_blend) != 0;
        if (flags & flag_stop) speed = stop_speed_step(rdram, actor, passed, flags);
        if (blend) {
            const float g = f32(rdram, actor + turn_blend);
            const float step = f32(rdram, passed + point_blend_step);
            float next = step;
            if (g > 0.0f) {
                next = g + step;
                if (next > f32(rdram, blend_limit)) next = f32(rdram, blend_limit);
            }
            store_f32(rdram, actor + turn_blend, next);
        }
        if ((flags & flag_own_yaw) == 0) {
            abi::call(rdram, ctx, obj_angle_to_point,
                      {obj, load_u32(rdram, actor + computed), load_u32(rdram, actor + computed + 4),
                       load_u32(rdram, actor + computed + 8)});
            const float angle = vexo::fpr_f32(ctx, 0);
            abi::call(rdram, ctx, obj_clamp_step, {obj, actor, math::bits(turn_limit), math::bits(angle)});
        } else {
            steer_angle(rdram, actor, obj + object::heading, actor + passed_yaw, f32(rdram, passed + point_yaw),
                        blend && (flags & flag_blend_yaw) != 0, blended_yaw_factor, yaw_factor, yaw_rate);
        }
        if (flags & flag_steer_tilt_a)
            steer_angle(rdram, actor, actor + tilt_a, actor + passed_tilt_a, f32(rdram, passed + point_tilt_a),
                        blend && (flags & flag_blend_tilt_a) != 0, blended_tilt_a_factor, tilt_a_factor, tilt_a_rate);
        if (flags & flag_steer_tilt_b)
            steer_angle(rdram, actor, actor + tilt_b, actor + passed_tilt_b, f32(rdram, passed + point_tilt_b),
                        blend && (flags & flag_blend_tilt_b) != 0, blended_tilt_b_factor, tilt_b_factor, tilt_b_rate);
    }
    return speed;
}

}  // namespace

GAME_FUNCTION(actor_mover_path_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u8(rdram, actor + phase, 0);
    actor_step::start_state(rdram, ctx, obj, actor, state_home);
    if (vexo::load_u8(rdram, actor + path_state) == 1) {
        vexo::store_u16(rdram, actor + path_passed, vexo::load_u16(rdram, actor + path_target));
        const std::uint32_t first = element(rdram, ctx, vexo::load_s8(rdram, actor + path_entry), 0);
        if (first != 0) {
            const float cruise = f32(rdram, cruise_numerator) / f32(rdram, first + point_leg);
            store_f32(rdram, actor + cruise_speed, cruise);
            store_f32(rdram, actor + last_speed, cruise);
            actor_step::start_state(rdram, ctx, obj, actor, state_path);
        }
    }
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) == 0) {
        const std::uint32_t flags_at = obj + object::flags;
        vexo::store_u32(rdram, flags_at, load_u32(rdram, flags_at) & ~object_flag_stepping);
    }
}

GAME_FUNCTION(actor_mover_path_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    float speed = f32(rdram, actor + cruise_speed);

    place_on_curve(rdram, ctx, actor);

    // Without the target point or the point last passed the mover neither arrives nor steers.
    const std::uint32_t target = abi::call(rdram, ctx, world_ref_elem, {actor + path_ref});
    const std::uint32_t passed = abi::call(rdram, ctx, world_ref_prev_elem, {actor + path_ref});
    if (target != 0 && passed != 0) speed = follow(rdram, ctx, obj, actor, target, passed, speed);

    float progress_now = f32(rdram, actor + path_progress) + speed * dt(rdram);
    if (progress_now >= f32(rdram, progress_wrap) || progress_now < 0.0f) progress_now = 0.0f;
    store_f32(rdram, actor + path_progress, progress_now);
    store_f32(rdram, actor + last_speed, speed);
}

}  // namespace game
