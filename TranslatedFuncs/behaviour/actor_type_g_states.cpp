// Type G's state routines: tracking the player-side object with its meter and pull, the
// attack choice from a table indexed by the hit phase, walking the route toward the target,
// the set-up point or a chosen point, regeneration, and the waits that leave a state after
// its animation cycles. The type's globals are those its set-up keeps.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_s8;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;
using vexo::store_u8;

// Reached by game address: the nearest waypoint of a graph to a point.
constexpr std::uint32_t path_nearest_node_at = 0x002B5D2C;

// Globals of the active type-G object.
constexpr std::uint32_t hit_phase = 0x8016AA50;      // s8
// The same address the set-up keeps as count_up. Here, flagged_count minus this value picks the
// meter channel.
constexpr std::uint32_t spent_count = 0x8016AA60;    // s8
constexpr std::uint32_t flagged_count = 0x8016AA70;  // s8
// Passed to the light script step on every tracking step.
constexpr std::uint32_t script_player = 0x8016AA80;
constexpr std::uint32_t chosen_index = 0x8016AAF0;
constexpr std::uint32_t chosen_point = 0x8016AB00;     // f32 x3
constexpr std::uint32_t cycle_threshold = 0x8016AB20;  // s8

// Word 44 of this record receives the health level, and its channels receive the regen time.
constexpr std::uint32_t meter = 0x8015B0A0;

// Attack table: 24-byte entries, one per three hit phases.
constexpr std::uint32_t attack_table = 0x801090A4;
constexpr std::uint32_t attack_entry_size = 24;
constexpr std::uint32_t attack_count = 0x0;   // s8
constexpr std::uint32_t attack_reach = 0x4;   // f32
// The state used is at offset 8 + 4 × pick, where pick is the random number's remainder by the
// entry's count.
constexpr std::uint32_t attack_states = 0x8;  // s32 x4
// The single state used when the target's height lies outside the band, whatever the distance. A 0
// here starts no attack.
constexpr std::uint32_t attack_out_of_height = 0x801090E0;
// The band is tested by magnitude: a negative height is compared with height_below and a positive
// one with height_above.
constexpr std::uint32_t height_below = 0x800FC568, height_above = 0x800FC56C;

// meter_scale multiplies the health fraction to give the meter level. phase_raise_share is the
// health share at or below which low phases jump to 3.
constexpr std::uint32_t meter_scale = 0x800FC570, phase_raise_share = 0x800FC574;
constexpr std::uint32_t pull_range_sq = 0x800FC578, pull_height = 0x800FC57C, pull_lift = 0x800FC580;
// pull_lift_scale is read as a double and multiplies only the vertical part of the pull.
constexpr std::uint32_t pull_length = 0x800FC584, pull_scale = 0x800FC588, pull_lift_scale = 0x800FC590;  // f64
constexpr std::uint32_t home_range_sq = 0x800FC5A0, point_turn_scale = 0x800FC5AC, point_near_sq = 0x800FC5B0;
constexpr std::uint32_t regen_rate = 0x800FC5B4, regen_meter_rate = 0x800FC5B8, regen_meter_top = 0x800FC5BC;
constexpr std::uint32_t regen_time = 0x800FC5C0, retreat_share = 0x800FC5C4;

// p and q give the chance out of 10000 as p × b² + q, where b is the blend result.
struct Approach {
    std::uint32_t p, q;
};
constexpr Approach decide_approach{0x800FC598, 0x800FC59C};
constexpr Approach move_approach{0x800FC5A4, 0x800FC5A8};
constexpr Approach plain_approach{0x800FC5C8, 0x800FC5CC};
// Passed as raw float bits, because the call takes word arguments.
constexpr std::uint32_t approach_half_angle_bits = 0x3E860A93;  // 15 degrees

constexpr std::uint32_t state_walk = 4, state_retreat = 6, state_rest = 26, state_approach = 72;
constexpr std::uint32_t state_recover = 73, state_point_reached = 76;
constexpr std::int8_t state_phase_reset = 69;

// Rounds up to a multiple of 8. For example, 20 becomes 24, so the waypoint buffer after the block
// in the move state starts at an offset that is a multiple of 8.
constexpr std::uint32_t pair_size = (aim::pair_size + 7) & ~7u;
constexpr std::uint32_t sensed = aim::pair_reference + aim::object;
constexpr std::uint32_t sensed_turn = aim::pair_reference + aim::turn;
// The second float of the delta, which the attack test uses as the height difference.
constexpr std::uint32_t sensed_height = aim::pair_reference + aim::delta + 4;
constexpr std::uint32_t sensed_distance = aim::pair_reference + aim::delta_length;

constexpr std::uint32_t flag_keep_moving = object::flag_root_motion;
constexpr std::uint32_t flag_counted = object::flag_count_entries;
constexpr std::uint32_t state_flag_no_route = 0x400;
constexpr std::uint32_t actor_flag_blend = 0x8000;
constexpr std::uint32_t type_area_174 = 0x174;  // f32

// Floats travel to the call as raw bits, and the result is read back from float register 0.
float blend(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, float a, float b) {
    abi::call(rdram, ctx, actor_blend, {obj, actor, math::bits(a), math::bits(b)});
    return vexo::fpr_f32(ctx, 0);
}

float tuning_by_prev(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    abi::call(rdram, ctx, actor_tuning_by_prev, {obj, actor});
    return vexo::fpr_f32(ctx, 0);
}

// Starts state 72 by chance (higher with the blend factor) when the target is in view.
bool random_approach(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, Approach k) {
    const float b = blend(rdram, ctx, obj, actor, 0.0f, 1.0f);
    // For example, p = 5000, q = 1000 and b = 0.5 give a chance of 2250, so a remainder below 2250
    // passes: about 22.5% of draws.
    const std::int32_t chance = abi::truncate_to_s32(load_f32(rdram, k.p) * b * b + load_f32(rdram, k.q));
    const auto r = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
    if (abi::div_s32_unguarded(r, 10000).remainder >= chance) return false;
    const auto side = static_cast<std::int32_t>(
        abi::call(rdram, ctx, obj_target_angles,
                  {obj, actor, load_u32(rdram, actor + brain::reference_object), approach_half_angle_bits}));
    // Only a side of 1 or -1 counts as in view. Any other result leaves the state unchanged.
    if (side != 1 && side != -1) return false;
    start_state(rdram, ctx, obj, actor, state_approach);
    return true;
}

std::uint32_t nearest_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t point) {
    // The index is also stored in chosen_index, which store_goal_node later copies.
    const std::uint32_t index = abi::call_at(rdram, ctx, path_nearest_node_at, {nav_graph::holder, point});
    store_u32(rdram, chosen_index, index);
    return index;
}

void store_goal_node(std::uint8_t* rdram, std::uint32_t actor) {
    // The index is narrowed to 16 bits for the goal node word.
    vexo::store_u16(rdram, actor + brain::goal_node, static_cast<std::uint16_t>(load_u32(rdram, chosen_index)));
}

// The route's next point toward `goal` into `out`; non-zero when there is one.
std::uint32_t next_waypoint(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                            std::uint32_t goal, std::uint32_t out) {
    // The goal's three coordinates are passed as raw words.
    return abi::call(rdram, ctx, brain_next_waypoint,
                     {obj, actor, load_u32(rdram, goal), load_u32(rdram, goal + 4), load_u32(rdram, goal + 8), out});
}

void turn_toward(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t point,
                 float limit) {
    abi::call(rdram, ctx, obj_angle_to_point,
              {obj, load_u32(rdram, point), load_u32(rdram, point + 4), load_u32(rdram, point + 8)});
    // The angle returned in float register 0 becomes the turn, limited by `limit`.
    abi::call(rdram, ctx, obj_clamp_step, {obj, actor, math::bits(limit), math::bits(vexo::fpr_f32(ctx, 0))});
}

bool in_time_slot(const std::uint8_t* rdram, std::uint32_t actor) {
    // Route work happens only on steps whose current slot matches the actor's slot.
    return load_s8(rdram, actor + aim::time_slot) == load_s32(rdram, aim::current_time_slot);
}

void wait_for_threshold(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t state) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Both counts are compared as signed bytes. A threshold of 0, as left by the set-up, lets the
    // first run leave the state.
    if (load_s8(rdram, actor + brain::finished_count) >= load_s8(rdram, cycle_threshold))
        start_state(rdram, ctx, vexo::arg_u32(ctx, 0), actor, state);
}

}  // namespace

// a2: the target block. v0 = 1 when an attack state was started.
GAME_FUNCTION(actor_g_pick_attack) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t block = vexo::arg_u32(ctx, 2);
    const auto answer = [&](std::int32_t v) { vexo::return_s32(ctx, v); };
    // With no sensed object, no attack is chosen.
    if (load_u32(rdram, block + sensed) == 0) return answer(0);
    const float a = std::fabs(load_f32(rdram, block + sensed_turn));
    abi::call(rdram, ctx, actor_tuning_a, {obj, actor});
    // The turn's magnitude must not exceed the tuning value. A NaN fails the negated test and also
    // gives 0.
    if (!(vexo::fpr_f32(ctx, 0) >= a)) return answer(0);

    const std::int32_t k = load_s8(rdram, hit_phase) / 3;
    const std::uint32_t entry = attack_table + static_cast<std::uint32_t>(k) * attack_entry_size;
    const float h = load_f32(rdram, block + sensed_height);
    // For example, a height of -3 with a height_below of 5 counts as inside.
    const bool inside = h < 0.0f ? -h < load_f32(rdram, height_below) : h < load_f32(rdram, height_above);
    std::uint32_t state = 0;
    if (!inside) {
        state = load_u32(rdram, attack_out_of_height);
    } else if (load_f32(rdram, entry + attack_reach) >= load_f32(rdram, block + sensed_distance)) {
        const auto r = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
        // An entry without candidates chooses nothing.
        const std::int32_t m = load_s8(rdram, entry + attack_count);
        if (m != 0) {
            const std::int32_t pick = abi::div_s32_unguarded(r, m).remainder;
            state = load_u32(rdram, entry + attack_states + 4 * static_cast<std::uint32_t>(pick));
        }
    }
    if (state == 0) return answer(0);
    // Before the new state starts, the counted flag is cleared and both ids are set to 0xFF (-1 as
    // signed bytes).
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~flag_counted);
    store_u8(rdram, actor + brain::animated_id, 0xFF);
    store_u8(rdram, actor + brain::current_id, 0xFF);
    store_u8(rdram, actor + brain::alert_latch, 1);
    start_state(rdram, ctx, obj, actor, state);
    answer(1);
}

GAME_FUNCTION(actor_g_st_track) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, actor_alert_update, {obj, actor});
    abi::call(rdram, ctx, actor_get_b187, {obj, actor});

    const std::uint32_t tracked = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
    // In the retreat state, or with nothing tracked, the reference, aim target, target and target
    // time are all cleared.
    if (tracked != 0 && load_s8(rdram, actor + brain::current_id) != static_cast<std::int8_t>(state_retreat)) {
        store_u32(rdram, actor + aim::aim_target, tracked);
    } else {
        for (const std::uint32_t word : {brain::reference_object, aim::aim_target, brain::target, aim::target_time})
            store_u32(rdram, actor + word, 0);
    }

    const std::int32_t health = load_s32(rdram, actor + brain::hit_points);
    const std::int32_t maximum = load_s32(rdram, actor + brain::initial_hit_points);
    // A health of 0 leaves the meter as it was, and a negative health shows 0. For example, 50 of
    // 200 with a scale of 100 gives 25.
    if (health != 0) {
        const std::int32_t level = health > 0
                                       ? abi::truncate_to_s32(static_cast<float>(health) / static_cast<float>(maximum) *
                                                              load_f32(rdram, meter_scale))
                                       : 0;
        abi::call(rdram, ctx, actor_set_word44, {meter, static_cast<std::uint32_t>(level)});
    }
    // Once health falls to the share of the maximum, a phase of 2 or lower jumps to 3. Higher
    // phases are left as they are.
    if (static_cast<float>(maximum) * load_f32(rdram, phase_raise_share) >= static_cast<float>(health) &&
        load_s8(rdram, hit_phase) <= 2)
        store_u8(rdram, hit_phase, 3);
    abi::call(rdram, ctx, draw3d_light_script_step, {script_player});

    // The pull draws the tracked object in while it is close and low; with none tracked
    // there is nothing to pull.
    if (tracked == 0) return;
    const float dx = load_f32(rdram, obj + object::position) - load_f32(rdram, tracked + object::position);
    const float dz = load_f32(rdram, obj + object::position + 8) - load_f32(rdram, tracked + object::position + 8);
    // The pull applies only while the horizontal distance squared is below the range and the
    // tracked object's height is below pull_height.
    if (!(load_f32(rdram, pull_range_sq) > dx * dx + dz * dz &&
          load_f32(rdram, pull_height) > load_f32(rdram, tracked + object::position + 4)))
        return;
    // The vector points from the tracked object toward this one horizontally, with a fixed lift.
    // It is scaled to pull_length unless its length is 0.
    math::Vec3 d{dx, load_f32(rdram, pull_lift), dz};
    const float length = math::call_sqrtf(rdram, ctx, d.y * d.y + d.x * d.x + d.z * d.z);
    if (length != 0.0f) {
        const float k = load_f32(rdram, pull_length) / length;
        d = {d.x * k, d.y * k, d.z * k};
    }
    const float scale = load_f32(rdram, pull_scale);
    d.x *= scale;
    d.z *= scale;
    d.y = static_cast<float>(vexo::load_f64(rdram, pull_lift_scale) * static_cast<double>(d.y * scale));
    const math::Vec3 v = math::load_vec3(rdram, tracked + object::velocity);
    // The pull is added to the existing velocity rather than replacing it.
    math::store_vec3(rdram, tracked + object::velocity, {v.x + d.x, v.y + d.y, v.z + d.z});
}

GAME_FUNCTION(actor_g_st_decide) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Decides only after an animation cycle has finished.
    if (vexo::load_u8(rdram, actor + brain::finished_count) == 0) return;
    std::int32_t phase = load_s8(rdram, hit_phase);
    // Phases 0 to 2 rise by one per decision (2 becomes 3). C division makes -1 / 3 equal 0, so -1
    // becomes 0.
    if (phase / 3 == 0) ++phase;
    // The reset state overrides the rise, and the clamp then keeps the result within 0 to 6.
    if (load_s8(rdram, actor + brain::current_id) == state_phase_reset) phase = 0;
    if (phase < 0) phase = 0;
    if (phase >= 7) phase = 6;
    store_u8(rdram, hit_phase, static_cast<std::uint8_t>(phase));

    abi::StackFrame frame(ctx, pair_size);
    const std::uint32_t block = frame.at(0);
    actor_step::sense(rdram, ctx, obj, actor, block, 0, 1);
    // An attack is tried first. Failing that comes the approach chance, and failing both the walk
    // state.
    if (abi::call(rdram, ctx, actor_g_pick_attack, {obj, actor, block}) != 0) return;
    if (!random_approach(rdram, ctx, obj, actor, decide_approach)) start_state(rdram, ctx, obj, actor, state_walk);
}

GAME_FUNCTION(actor_g_st_move) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, pair_size + 16);
    const std::uint32_t block = frame.at(0), way = frame.at(pair_size);
    math::store_vec3(rdram, way, {0.0f, 0.0f, 0.0f});
    // The keep-moving flag is set and the vertical velocity zeroed on every move step.
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | flag_keep_moving);
    actor_step::sense(rdram, ctx, obj, actor, block, 0, 1);
    store_f32(rdram, obj + object::velocity + 4, 0.0f);

    if ((load_u32(rdram, actor + brain::entry_flags) & state_flag_no_route) == 0 && in_time_slot(rdram, actor)) {
        const std::uint32_t tracked = load_u32(rdram, actor + aim::aim_target);
        // With nothing tracked, the goal node keeps whatever index chosen_index already held.
        if (tracked != 0) nearest_node(rdram, ctx, tracked + object::position);
        store_goal_node(rdram, actor);
        // With a reference object, the turn toward it comes from the sensed turn, limited by the
        // tuning value.
        if (load_u32(rdram, actor + brain::reference_object) != 0) {
            abi::call(
                rdram, ctx, obj_clamp_step,
                {obj, actor, math::bits(tuning_by_prev(rdram, ctx, obj, actor)), load_u32(rdram, block + sensed_turn)});
        } else if (tracked != 0 && next_waypoint(rdram, ctx, obj, actor, tracked + object::position, way) != 0) {
            turn_toward(rdram, ctx, obj, actor, way, tuning_by_prev(rdram, ctx, obj, actor));
        } else {
            // Otherwise the goal is the node nearest the creation position. The object turns
            // toward it only when it is at least the home range away.
            const std::uint32_t home = actor + brain::creation_position;
            nearest_node(rdram, ctx, home);
            store_goal_node(rdram, actor);
            const math::Vec3 p = math::load_vec3(rdram, obj + object::position), h = math::load_vec3(rdram, home);
            const float dx = p.x - h.x, dy = p.y - h.y, dz = p.z - h.z;
            if (dx * dx + dy * dy + dz * dz >= load_f32(rdram, home_range_sq)) {
                next_waypoint(rdram, ctx, obj, actor, home, way);
                turn_toward(rdram, ctx, obj, actor, way, tuning_by_prev(rdram, ctx, obj, actor));
            }
        }
    }
    // The attack and the approach are both tried on every move step, whatever the route did.
    abi::call(rdram, ctx, actor_g_pick_attack, {obj, actor, block});
    random_approach(rdram, ctx, obj, actor, move_approach);
}

GAME_FUNCTION(actor_g_st_release) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + brain::flags, load_u32(rdram, actor + brain::flags) & ~actor_flag_blend);
    // The blend between 1 and 6 is kept in the type's float at 0x174.
    store_f32(rdram, actor + type_area_174, blend(rdram, ctx, obj, actor, 1.0f, 6.0f));
}

GAME_FUNCTION(actor_g_st_to_point) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, 16);
    const std::uint32_t way = frame.at(0);
    math::store_vec3(rdram, way, {0.0f, 0.0f, 0.0f});
    // Clearing the reference and aim target leaves the chosen point as the only steering goal.
    store_u32(rdram, actor + brain::reference_object, 0);
    store_u32(rdram, actor + aim::aim_target, 0);
    if (in_time_slot(rdram, actor)) {
        store_goal_node(rdram, actor);
        if (next_waypoint(rdram, ctx, obj, actor, chosen_point, way) != 0)
            turn_toward(rdram, ctx, obj, actor, way,
                        tuning_by_prev(rdram, ctx, obj, actor) * load_f32(rdram, point_turn_scale));
    }
    abi::call(rdram, ctx, math_vec3_dist_sq, {chosen_point, obj + object::position});
    // Arriving within the near distance squared of the chosen point starts state 76.
    if (vexo::fpr_f32(ctx, 0) <= load_f32(rdram, point_near_sq))
        start_state(rdram, ctx, obj, actor, state_point_reached);
}

// Health grows by a share of the maximum per unit of time, never past it; the meter channel
// of the object shows the time left.
GAME_FUNCTION(actor_g_st_regen) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // For example, a maximum of 200 and a k of 0.01 add 2 per step, and the clamp stops health at
    // 200.
    const float k = load_f32(rdram, math::frame_time_factor) * load_f32(rdram, regen_rate);
    const std::int32_t maximum = load_s32(rdram, actor + brain::initial_hit_points);
    std::int32_t health = abi::truncate_to_s32(static_cast<float>(load_s32(rdram, actor + brain::hit_points)) +
                                               static_cast<float>(maximum) * k);
    if (maximum < health) health = maximum;
    store_u32(rdram, actor + brain::hit_points, static_cast<std::uint32_t>(health));

    const float t = load_f32(rdram, actor + brain::entry_time);
    // For example, 3 flagged and 1 spent write channel 2. The shown value falls from
    // regen_meter_top as time grows.
    const std::int32_t channel = load_s8(rdram, flagged_count) - load_s8(rdram, spent_count);
    const std::int32_t shown =
        abi::truncate_to_s32(load_f32(rdram, regen_meter_top) - t * load_f32(rdram, regen_meter_rate));
    abi::call(rdram, ctx, gfx2d_set_subvalue,
              {meter, static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(shown)});
    // The state is left only after regen_time has passed and an animation cycle has finished.
    if (t > load_f32(rdram, regen_time) && vexo::load_u8(rdram, actor + brain::finished_count) != 0)
        start_state(rdram, ctx, obj, actor, state_point_reached);
}

GAME_FUNCTION(actor_g_st_wait_to4) { wait_for_threshold(rdram, ctx, state_walk); }

GAME_FUNCTION(actor_g_st_after_cycle) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (vexo::load_u8(rdram, actor + brain::finished_count) == 0) return;
    const std::int8_t state = load_s8(rdram, actor + brain::current_id);
    // States 74 and 75 go to recover. A held retreat goes to rest. Retreat is chosen while refills
    // remain and health is at or below the share. Otherwise the next state is walk.
    std::uint32_t next = state_walk;
    if (state == 74 || state == 75)
        next = state_recover;
    else if (load_s8(rdram, actor + brain::held_id) == static_cast<std::int8_t>(state_retreat))
        next = state_rest;
    else if (load_s8(rdram, spent_count) < load_s8(rdram, flagged_count) &&
             static_cast<float>(load_s32(rdram, actor + brain::initial_hit_points)) * load_f32(rdram, retreat_share) >=
                 static_cast<float>(load_s32(rdram, actor + brain::hit_points)))
        next = state_retreat;
    start_state(rdram, ctx, obj, actor, next);
}

GAME_FUNCTION(actor_g_st_wait_to76) { wait_for_threshold(rdram, ctx, state_point_reached); }

// v0 = 1 when state 72 was started.
GAME_FUNCTION(actor_g_approach) {
    const bool started = random_approach(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), plain_approach);
    vexo::return_s32(ctx, started ? 1 : 0);
}

// Empty entries that only reserve patchable space.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002AB908) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002AB990) {}

}  // namespace game
