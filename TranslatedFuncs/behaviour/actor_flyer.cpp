// The flyer: it steers its yaw toward its second target and its vertical velocity toward
// the target's height, leans with both when its variant shows it, returns to its anchor at
// fixed intervals, turns toward a marked object or the first large record, and ends by
// releasing its parent's count and its links.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/hit_records.hpp"
#include "../world/large_records.hpp"
#include "../world/motion_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "approach_calls.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;

constexpr std::uint32_t pitch_lean = 0x160, bank_lean = 0x164;    // f32
constexpr std::uint32_t flyer_timer = brain::wander_wait;         // f32
constexpr std::uint32_t marked_turn_timer = brain::entry10_wait;  // f32
constexpr std::uint32_t return_interval_timer = 0x1BC;            // f32
constexpr std::uint32_t goal_point = brain::wander_goal;          // f32 x3
constexpr std::uint32_t parent_object = brain::word_13c;
constexpr std::uint32_t marked_variant = brain::state_bytes;  // s8, 16 marks an object

// The parent's child counters (object offsets of its actor words +0x164 and +0x168).
constexpr std::uint32_t parent_children_a = object::brain + 0x164;
constexpr std::uint32_t parent_children_b = object::brain + 0x168;
constexpr std::int32_t parent_kind = 3;
constexpr std::uint32_t parent_release_link = 0x1000000;

constexpr std::uint32_t marked_objects = world::record + world::active_list;
constexpr std::uint32_t marked_count = world::record + world::active_count;

constexpr std::uint32_t pitch_scale = 0x800FC230;  // f64
constexpr std::uint32_t pitch_high = 0x800FC238, pitch_low = 0x800FC23C;
constexpr std::uint32_t bank_scale = 0x800FC240;  // f64
constexpr std::uint32_t bank_high = 0x800FC248, bank_low = 0x800FC24C;
constexpr std::uint32_t climb_scale = 0x800FC250;
constexpr std::uint32_t climb_high = 0x800FC254, climb_low = 0x800FC258;
constexpr std::uint32_t goal_reach_sq = 0x800FC25C;
constexpr std::uint32_t relax_rate = 0x800FC260;
constexpr std::uint32_t target_reach = 0x800FC264;
constexpr std::uint32_t arrive_time = 0x800FC268;
constexpr std::uint32_t face_reach_sq = 0x800FC26C;
constexpr std::uint32_t return_interval = 0x800FC270;

constexpr std::uint32_t pitch_rate_bits = 0x3DB2B8C4;  // 5 degrees
constexpr std::uint32_t bank_rate_bits = 0x3E32B8C4;   // 10 degrees
constexpr std::uint32_t turn_limit_bits = 0x3E567751;  // 12 degrees

constexpr std::int8_t state_idle = 10;
constexpr std::int8_t marked = 16;
constexpr std::int32_t marked_reach_sq = 10000;
constexpr std::int8_t face_cycles = 3;
constexpr std::uint32_t state_turn = 3, state_arrived = 4, state_return = 6;
constexpr std::uint32_t flag_finished = 0x20;
constexpr std::uint32_t flags_cleared_at_finish = 0x12100;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

float clamp(float v, float low, float high) {
    if (v > high) return high;
    if (v < low) return low;
    return v;
}

using approach_calls::approach_bits;

float toward_zero(std::uint8_t* rdram, MipsContext* ctx, float value) {
    return approach_calls::toward_zero(rdram, ctx, value, f32(rdram, relax_rate));
}

// An object call taking a point as float bits in a1..a3: its f0.
float point_call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t obj, std::uint32_t point) {
    abi::call(rdram, ctx, function,
              {obj, vexo::load_u32(rdram, point), vexo::load_u32(rdram, point + 4), vexo::load_u32(rdram, point + 8)});
    return vexo::fpr_f32(ctx, 0);
}

void turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, float angle) {
    abi::call(rdram, ctx, obj_clamp_step, {obj, actor, turn_limit_bits, math::bits(angle)});
}

// Senses (record 1 only when `first` is set), measures the last step and steers; v0 of
// nothing. `block` must hold a target block.
void sense_and_steer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block,
                     std::uint32_t first) {
    abi::StackFrame frame(ctx, motion::size);
    const std::uint32_t step = frame.at(0);
    actor_step::sense(rdram, ctx, obj, actor, block, 1, first);
    abi::call(rdram, ctx, obj_vector_delta, {obj, actor, step});
    abi::call(rdram, ctx, actor_flyer_steer, {obj, actor, block, step});
}

}  // namespace

GAME_FUNCTION(actor_type_init_flyer) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    for (std::uint32_t at : {brain::words_6c, brain::words_6c + 4, brain::words_6c + 8, goal_point, goal_point + 4,
                             goal_point + 8, flyer_timer, marked_turn_timer, return_interval_timer})
        vexo::store_u32(rdram, actor + at, 0);
    vexo::store_u32(rdram, actor + brain::frame_hook, 0x002A3274);
}

// While active and while an object is watched: every interval the flyer returns to its
// anchor. An expired timer is reloaded on the next frame.
GAME_FUNCTION(actor_flyer_frame_hook) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (vexo::load_u32(rdram, actor + brain::hit_points) == 0 || vexo::load_u32(rdram, hit::chosen) == 0) return;
    const std::uint32_t timer = actor + return_interval_timer;
    if (f32(rdram, timer) <= 0.0f) {
        vexo::store_f32(rdram, timer, f32(rdram, return_interval));
        return;
    }
    const float left = f32(rdram, timer) - f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, timer, left);
    if (left <= 0.0f) {
        vexo::store_f32(rdram, timer, 0.0f);
        math::store_vec3(rdram, actor + brain::home_point, math::load_vec3(rdram, actor + brain::creation_position));
        start_state(rdram, ctx, obj, actor, state_return);
    }
}

// a2 the target block, a3 the motion record of the last step.
GAME_FUNCTION(actor_flyer_steer) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t second = vexo::arg_u32(ctx, 2) + aim::pair_target;
    const std::uint32_t step = vexo::arg_u32(ctx, 3);
    if (vexo::load_s8(rdram, actor + brain::current_id) == state_idle) return;
    const std::uint32_t vy_at = obj + object::velocity + 4;
    if (static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor})) == 1) {
        const float tp =
            clamp(static_cast<float>(vexo::load_f64(rdram, pitch_scale) * static_cast<double>(-f32(rdram, vy_at))),
                  f32(rdram, pitch_low), f32(rdram, pitch_high));
        vexo::store_f32(rdram, actor + pitch_lean,
                        approach_bits(rdram, ctx, f32(rdram, actor + pitch_lean), tp, pitch_rate_bits));
        const float tb = clamp(
            static_cast<float>(vexo::load_f64(rdram, bank_scale) * static_cast<double>(f32(rdram, second + aim::turn))),
            f32(rdram, bank_low), f32(rdram, bank_high));
        vexo::store_f32(rdram, actor + bank_lean,
                        approach_bits(rdram, ctx, f32(rdram, actor + bank_lean), tb, bank_rate_bits));

        vexo::set_fpr_f32(ctx, 12, f32(rdram, vy_at));
        vexo::set_fpr_f32(ctx, 14, f32(rdram, second + aim::delta + 4));
        const float bound = f32(rdram, climb_scale) * f32(rdram, step + motion::length);
        abi::call(rdram, ctx, math_limit, {obj, actor, math::bits(bound)});
        vexo::store_f32(rdram, vy_at, clamp(vexo::fpr_f32(ctx, 0), f32(rdram, climb_low), f32(rdram, climb_high)));
    }
    turn(rdram, ctx, obj, actor, f32(rdram, second + aim::turn));
    const float dx = f32(rdram, actor + goal_point) - f32(rdram, obj + object::position);
    const float dz = f32(rdram, actor + goal_point + 8) - f32(rdram, obj + object::position + 8);
    if (dx * dx + dz * dz < f32(rdram, goal_reach_sq)) {
        vexo::store_f32(rdram, actor + flyer_timer, 0.0f);
        start_state(rdram, ctx, obj, actor, state_arrived);
    }
}

GAME_FUNCTION(actor_flyer_step_b) {
    abi::StackFrame frame(ctx, aim::pair_size);
    sense_and_steer(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), frame.at(0), 0);
}

// As the plain step, and arrives near the second target or once the state has lasted.
GAME_FUNCTION(actor_flyer_step_b_arrive) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, aim::pair_size);
    const std::uint32_t block = frame.at(0);
    sense_and_steer(rdram, ctx, obj, actor, block, 1);
    if (f32(rdram, block + aim::pair_target + aim::flat_length) < f32(rdram, target_reach) ||
        f32(rdram, actor + brain::entry_time) > f32(rdram, arrive_time)) {
        vexo::store_f32(rdram, actor + flyer_timer, 0.0f);
        start_state(rdram, ctx, obj, actor, state_arrived);
    }
}

GAME_FUNCTION(actor_flyer_relax) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor})) != 1) {
        vexo::store_f32(rdram, actor + bank_lean, toward_zero(rdram, ctx, f32(rdram, actor + bank_lean)));
        vexo::store_f32(rdram, actor + pitch_lean, toward_zero(rdram, ctx, f32(rdram, actor + pitch_lean)));
    }
    const std::uint32_t timer = actor + flyer_timer;
    if (f32(rdram, timer) > 0.0f) {
        const float left = f32(rdram, timer) - f32(rdram, math::frame_time_factor);
        vexo::store_f32(rdram, timer, left < 0.0f ? 0.0f : left);
    }
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002A2F28) {}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002A2F9C) {}

// Turns toward the first marked object (in the world's object order) that is near, until
// the timer runs out.
GAME_FUNCTION(actor_flyer_turn_to_marked) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t timer = actor + marked_turn_timer;
    vexo::store_f32(rdram, timer, f32(rdram, timer) - f32(rdram, math::frame_time_factor));
    float angle = 0.0f;
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, marked_count); ++i) {
        const std::uint32_t k = vexo::load_u32(rdram, marked_objects + 4 * static_cast<std::uint32_t>(i));
        if (k == obj || vexo::load_s8(rdram, k + object::brain + marked_variant) != marked) continue;
        const float d = point_call(rdram, ctx, obj_dist_sq_xz_to_point, k, obj + object::position);
        if (abi::truncate_to_s32(d) < marked_reach_sq) {
            angle = point_call(rdram, ctx, obj_angle_to_point, obj, k + object::position);
            break;
        }
    }
    turn(rdram, ctx, obj, actor, angle);
    if (f32(rdram, timer) <= 0.0f) {
        vexo::store_f32(rdram, timer, 0.0f);
        vexo::store_f32(rdram, actor + flyer_timer, 0.0f);
        start_state(rdram, ctx, obj, actor, state_turn);
    }
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002A31A0) {}

// Faces the first large record while it is near (without one there is nothing to face)
// and ends after three cycles.
GAME_FUNCTION(actor_flyer_face_first) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t first = vexo::load_u32(rdram, bigrec::list_head);
    float angle = 0.0f;
    if (first != 0) {
        const float d = point_call(rdram, ctx, obj_dist_sq_xz_to_point, first, obj + object::position);
        if (static_cast<float>(abi::truncate_to_s32(d)) < f32(rdram, face_reach_sq))
            angle = point_call(rdram, ctx, obj_angle_to_point, obj, first + object::position);
    }
    turn(rdram, ctx, obj, actor, angle);
    if (vexo::load_s8(rdram, actor + brain::finished_count) >= face_cycles) {
        vexo::store_f32(rdram, actor + flyer_timer, 0.0f);
        start_state(rdram, ctx, obj, actor, state_turn);
    }
}

// a2 passed on to the link spawn: marks the flyer finished, releases it from its parent's
// count (whose last child spawns the parent's links) and spawns its own links.
GAME_FUNCTION(actor_flyer_finish) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t passed = vexo::arg_u32(ctx, 2);
    vexo::store_u32(rdram, actor + brain::flags, vexo::load_u32(rdram, actor + brain::flags) | flag_finished);
    const std::uint32_t flags_at = obj + object::flags;
    vexo::store_u32(rdram, flags_at, vexo::load_u32(rdram, flags_at) & ~flags_cleared_at_finish);
    const std::uint32_t parent = vexo::load_u32(rdram, actor + parent_object);
    if (parent != 0 &&
        vexo::load_s32(rdram, vexo::load_u32(rdram, parent + object::type_record) + type_record::kind) == parent_kind) {
        vexo::store_u32(rdram, parent + parent_children_b, vexo::load_u32(rdram, parent + parent_children_b) - 1);
        if (vexo::load_s32(rdram, parent + parent_children_a) <= 0 &&
            vexo::load_s32(rdram, parent + parent_children_b) <= 0)
            abi::call(rdram, ctx, objlink_spawn, {parent, parent_release_link, parent});
    }
    if ((vexo::load_u32(rdram, flags_at) & object::flag_pooled) != 0) abi::call(rdram, ctx, obj_free, {obj});
    abi::call(rdram, ctx, objlink_spawn, {obj, 1, passed});
}

}  // namespace game
