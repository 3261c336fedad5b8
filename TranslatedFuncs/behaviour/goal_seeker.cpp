// The goal-seeking type: its set-up (the goal is the highest flagged waypoint), the third
// hook that switches the meter mode, the route step toward the goal, and its health: the
// check that picks the movement state, regeneration, the meter and the end.

#include <cstdint>

#include "../gfx/gfx2d_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "goal_seeker_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

// The GCC/Clang attribute reserves 16 no-op instructions at the entry of each function marked
// PADDED.
#define PADDED __attribute__((patchable_function_entry(16)))

namespace game {
namespace {

namespace gs = goal_seeker;
using actor_step::start_state;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;

// Routines of the callback group, reached by game address.
constexpr std::uint32_t obj_link_and_sound_at = 0x0029AB64;
// These targets are reached through abi::call_at by game address, not as named functions.
constexpr std::uint32_t obj_release_at = 0x0029C4E4;

constexpr std::uint16_t goal_flag = 0x2;
// These are the bounds that each math_rand_range call receives in f12 and f14 for the wander
// offsets.
constexpr std::uint32_t offset_low = 0x800FC114, offset_high = 0x800FC118;

// Regeneration rate by the word of the game's difficulty setting.
constexpr std::uint32_t rate_setting = 0x801659CC;
// Setting 0 picks rate_0, setting 1 picks rate_1, and settings 2 and 3 pick rate_2_3. Any value
// above 3 falls back to rate_1.
constexpr std::uint32_t rate_0 = 0x800FC11C, rate_1 = 0x800FC124, rate_2_3 = 0x800FC120;

constexpr std::uint32_t route_height_offset = 0x800FC0F0;
constexpr std::uint32_t goal_reach_sq = 0x800FC0F4;
constexpr std::uint32_t route_turn_bits = 0x3EB2B8C4;  // 20 degrees

constexpr std::uint32_t goal_anim = 11902;

constexpr std::uint32_t meter_scale = 0x800FC128;
constexpr std::uint32_t meter_label = 0x800F3E1C;
constexpr std::uint32_t regen_scale = 0x800FC130;  // f64

// actor_goal_finish clears this bit.
constexpr std::uint32_t sub_flag_active = 0x20;  // in actor_variant::sub_link_flags

// The mode is read as a raw word. Init stores 0.0f, whose bits are all zero, so mode_of reads 0
// after init.
std::uint32_t mode_of(const std::uint8_t* rdram, std::uint32_t actor) { return load_u32(rdram, actor + gs::mode); }

}  // namespace

GAME_FUNCTION(actor_type_init_goal) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Health_seen starts at the full hit points, so the first health check sees no drop.
    vexo::store_u32(rdram, actor + brain::word_15c, gs::third_hook);
    vexo::store_f32(rdram, actor + gs::mode, 0.0f);
    vexo::store_u32(rdram, actor + gs::health_seen, load_u32(rdram, actor + brain::initial_hit_points));
    abi::call(rdram, ctx, actor_set_b187, {obj, actor, 0});

    // The goal: the highest-numbered waypoint flagged as one; without any the goal stays.
    const std::int32_t count = load_s32(rdram, nav_graph::holder + nav_graph::node_count);
    // Walks down from the last index and stops at the first flagged waypoint, so the highest index
    // wins. With a count of 0 or less, the shared globals goal_point and goal_waypoint keep
    // whatever they held.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        const std::uint32_t point =
            abi::call(rdram, ctx, objb_array_elem, {nav_graph::holder, static_cast<std::uint32_t>(i)});
        if ((vexo::load_u16(rdram, point + nav_graph::node::flags) & goal_flag) == 0) continue;
        for (std::uint32_t k = 0; k < 3; ++k)
            vexo::store_u32(rdram, gs::goal_point + 4 * k, load_u32(rdram, point + nav_graph::node::position + 4 * k));
        vexo::store_u32(rdram, gs::goal_waypoint, static_cast<std::uint32_t>(i));
        break;
    }

    vexo::store_u32(rdram, gs::meter_shown, 0);
    // The bounds are reloaded before every draw because f12 and f14 are argument registers that
    // the call need not preserve. Each result is read back from f0.
    for (std::uint32_t k = 0; k < 3; ++k) {
        vexo::set_fpr_f32(ctx, 12, load_f32(rdram, offset_low));
        vexo::set_fpr_f32(ctx, 14, load_f32(rdram, offset_high));
        abi::call(rdram, ctx, math_rand_range, {});
        vexo::store_f32(rdram, actor + gs::wander_offsets + 4 * k, vexo::fpr_f32(ctx, 0));
    }

    const std::uint32_t setting = load_u32(rdram, rate_setting);
    // For example, setting 3 gives rate_2_3 and setting 7 gives rate_1. The rate word is copied as
    // raw bits.
    const std::uint32_t rate = setting == 0 ? rate_0 : setting == 1 ? rate_1 : setting <= 3 ? rate_2_3 : rate_1;
    vexo::store_u32(rdram, gs::regen_rate, load_u32(rdram, rate));
}

// a1 actor: v0 the new mode.
PADDED GAME_FUNCTION(actor_goal_toggle_mode) {
    const std::uint32_t at = vexo::arg_u32(ctx, 1) + gs::mode;
    // Any value other than meter_mode becomes meter_mode: 0 gives 1, 1 gives 0, and 5 gives 1.
    const std::uint32_t mode = load_u32(rdram, at) == gs::meter_mode ? 0 : gs::meter_mode;
    vexo::store_u32(rdram, at, mode);
    vexo::return_s32(ctx, static_cast<std::int32_t>(mode));
}

// One step along the waypoint route to the goal, on the frames of the actor's time slot.
GAME_FUNCTION(actor_goal_route_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Outside its time slot the actor only restarts the move state and does not advance along the
    // route.
    if (vexo::load_s8(rdram, actor + aim::time_slot) != load_s32(rdram, aim::current_time_slot)) {
        start_state(rdram, ctx, obj, actor, gs::state_move);
        return;
    }
    // The +2 offset picks the half of goal_waypoint that holds the goal index.
    vexo::store_u16(rdram, actor + brain::goal_node, vexo::load_u16(rdram, gs::goal_waypoint + 2));

    // The frame holds a Vec3 plus one word, and next points at the Vec3 that brain_next_waypoint
    // fills.
    abi::StackFrame frame(ctx, math::vec3_bytes + 4);
    const std::uint32_t next = frame.at(0);
    const math::Vec3 goal = math::load_vec3(rdram, gs::goal_point);
    // A zero result means there is no next waypoint, so the actor falls back to the move state.
    if (abi::call(rdram, ctx, brain_next_waypoint,
                  {obj, actor, math::bits(goal.x), math::bits(goal.y), math::bits(goal.z), next}) == 0) {
        start_state(rdram, ctx, obj, actor, gs::state_move);
        return;
    }
    // Only variant 0 steers. Its route height is the next waypoint's y plus the offset, and the
    // angle that obj_angle_to_point leaves in f0 feeds the clamped turn.
    if (abi::call(rdram, ctx, actor_get_b187, {obj, actor}) == 0) {
        vexo::store_f32(rdram, actor + gs::route_height,
                        load_f32(rdram, next + 4) + load_f32(rdram, route_height_offset));
        abi::call(rdram, ctx, obj_angle_to_point,
                  {obj, load_u32(rdram, next), load_u32(rdram, next + 4), load_u32(rdram, next + 8)});
        abi::call(rdram, ctx, obj_clamp_step, {obj, actor, route_turn_bits, math::bits(vexo::fpr_f32(ctx, 0))});
    }
    const math::Vec3 p = math::load_vec3(rdram, obj + object::position);
    // Uses the squared distance, so no square root is needed. With dx 3, dy 0 and dz 4 the sum is
    // 25, and the goal counts as reached only if the threshold is above 25.
    const float dx = goal.x - p.x, dy = goal.y - p.y, dz = goal.z - p.z;
    if (dx * dx + dy * dy + dz * dz < load_f32(rdram, goal_reach_sq))
        start_state(rdram, ctx, obj, actor, gs::state_done);
}

// a0 object: v0 the goal animation when the object has it, else -1.
GAME_FUNCTION(actor_goal_ref_11902) {
    const auto index = static_cast<std::int32_t>(
        abi::call(rdram, ctx, obj_anim_pick, {vexo::arg_u32(ctx, 0), goal_anim, 0xFFFFFFFFu}));
    // Returns the animation id itself, not the index that obj_anim_pick gives.
    vexo::return_s32(ctx, index != -1 ? static_cast<std::int32_t>(goal_anim) : -1);
}

// Picks the movement state by the mode and the health, then keeps the health seen and the
// meter up to date.
GAME_FUNCTION(actor_goal_health_check) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const auto state = static_cast<std::uint32_t>(vexo::load_s8(rdram, actor + brain::current_id));
    // State 0 changes nothing, not even health_seen or the meter.
    if (state == 0) return;
    // The bookkeeping state skips the choice of state but still records the health and updates the
    // meter.
    if (state != gs::state_bookkeeping) {
        const std::int32_t health = load_s32(rdram, actor + brain::hit_points);
        // In meter mode the done state is left alone. Otherwise health at 0 or below ends the
        // actor, and plain moving switches to moving with the meter.
        if (mode_of(rdram, actor) == gs::meter_mode) {
            if (state != gs::state_done) {
                if (health <= 0)
                    start_state(rdram, ctx, obj, actor, gs::state_done);
                else if (state == gs::state_move)
                    start_state(rdram, ctx, obj, actor, gs::state_move_meter);
            }
        } else if (state != gs::state_hurt) {
            // In normal mode, any drop since the last check starts the hurt state, and a hurt
            // actor is not restarted. Otherwise the actor is put back to moving unless it already
            // is.
            if (static_cast<std::uint32_t>(health) < load_u32(rdram, actor + gs::health_seen))
                start_state(rdram, ctx, obj, actor, gs::state_hurt);
            else if (state != gs::state_move)
                start_state(rdram, ctx, obj, actor, gs::state_move);
        }
    }
    // health_seen is refreshed on every call past state 0, so one drop triggers the hurt state
    // only once.
    vexo::store_u32(rdram, actor + gs::health_seen, load_u32(rdram, actor + brain::hit_points));
    abi::call(rdram, ctx, actor_goal_meter, {obj, actor});
}

// In meter mode the meter shows the object's share of its maximum health; out of it the
// meter is taken down once.
GAME_FUNCTION(actor_goal_meter) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    constexpr std::uint32_t meter = gfx2d::state::record;
    if (mode_of(rdram, actor) == gs::meter_mode) {
        // On the first call in meter mode, the meter record is set up with the object and the
        // label, and meter_shown is set.
        if (load_u32(rdram, gs::meter_shown) == 0) {
            const std::uint32_t label = abi::call(rdram, ctx, ptr_or_default, {meter_label});
            abi::call(rdram, ctx, actor_init_params, {meter, obj, label, 0});
            vexo::store_u32(rdram, gs::meter_shown, 1);
        }
        // With 30 of 120 hit points and a scale of 100, the level is truncated from 25.0 to 25.
        const float share = static_cast<float>(load_s32(rdram, actor + brain::hit_points)) /
                            static_cast<float>(load_s32(rdram, actor + brain::initial_hit_points));
        const std::int32_t level = abi::truncate_to_s32(load_f32(rdram, meter_scale) * share);
        abi::call(rdram, ctx, actor_set_word44, {meter, static_cast<std::uint32_t>(level)});
    } else if (load_u32(rdram, gs::meter_shown) == 1) {
        abi::call(rdram, ctx, actor_clear_word40, {meter});
        vexo::store_u32(rdram, gs::meter_shown, 0);
    }
}

// Health grows toward the maximum at the type's rate; reaching it ends the hurt sound and
// resumes moving.
GAME_FUNCTION(actor_goal_regen) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int32_t health = load_s32(rdram, actor + brain::hit_points);
    const std::int32_t maximum = load_s32(rdram, actor + brain::initial_hit_points);
    // Nothing happens once health is at or above the maximum.
    if (health >= maximum) return;
    // The gain is the regen scale times the maximum times the rate times the frame factor, all in
    // double. Truncation drops any fraction: health 10 plus a gain of 0.8 stays 10, so a small
    // gain never adds health.
    const float rated = static_cast<float>(maximum) * load_f32(rdram, gs::regen_rate);
    const double gain = vexo::load_f64(rdram, regen_scale) * static_cast<double>(rated) *
                        static_cast<double>(load_f32(rdram, math::frame_time_factor));
    const std::int32_t grown = abi::truncate_to_s32(static_cast<double>(health) + gain);
    vexo::store_u32(rdram, actor + brain::hit_points, static_cast<std::uint32_t>(grown));
    // Reaching the maximum clamps health to it and releases the slot. Then moving resumes, with
    // the meter state whenever the mode is non-zero.
    if (grown < maximum) return;
    vexo::store_u32(rdram, actor + brain::hit_points, static_cast<std::uint32_t>(maximum));
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
    start_state(rdram, ctx, obj, actor, mode_of(rdram, actor) != 0 ? gs::state_move_meter : gs::state_move);
}

GAME_FUNCTION(actor_goal_finish) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The meter record and meter_shown are reset whatever the mode. The two callback routines then
    // run in this order.
    abi::call(rdram, ctx, actor_clear_word40, {gfx2d::state::record});
    const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
    const std::uint32_t sub_flags = sub + actor_variant::sub_link_flags;
    vexo::store_u32(rdram, sub_flags, load_u32(rdram, sub_flags) & ~sub_flag_active);
    vexo::store_u32(rdram, gs::meter_shown, 0);
    abi::call_at(rdram, ctx, obj_link_and_sound_at, {obj, actor});
    abi::call_at(rdram, ctx, obj_release_at, {obj, actor});
}

}  // namespace game
