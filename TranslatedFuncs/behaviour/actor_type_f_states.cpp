// Type F's state routines: turning toward the target, the strike that pushes it away in two
// windows of the animation, the stage check that starts the transition when the health falls
// through a band, the relocation between slot positions as the stage changes, two blends, and
// the family that turns and then chooses the next state.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/motion_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "type_f_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u16;
using vexo::store_u32;
using vexo::store_u8;

// Each state routine senses and turns the object toward its reference through a stack pair, then
// usually picks the next state through actor_helper_b, falling back to a fixed state when the
// helper returns 0. The strike, turn-next and delta-next routines end with the stage check. When
// health enters a band whose stage is not yet reached, the check starts the shared clock and the
// transition state. Relocation uses the shared stage, selected slot, relocation_pending and clock
// words to move the object between the last, final and slot positions. It advances the stage when
// the selected slot's group 1 marker is shown, and returns the object to its slot once the clock
// reaches its limit.
constexpr std::uint32_t turn_limit_bits = 0x3DB2B8C4;  // 5 degrees
constexpr std::uint32_t pair_size = (aim::pair_size + 7) & ~7u;
constexpr std::uint32_t reference_turn = aim::pair_reference + aim::turn;

// Started when actor_helper_b returns 0.
constexpr std::uint32_t state_chosen_default = 18;
// Chosen after a cycle when sub_mask_96 holds 1, which the stage check sets on entering stage 4 or
// 5.
constexpr std::uint32_t state_after_alarm = 16;
// The state a slot object is started in when it sends the stage on; the signal routine lights
// group 1 for a slot in this state.
constexpr std::uint32_t slot_state_active = 1;

// The strike's two windows: animation time, angle on each side, by animation id.
struct StrikeWindow {
    std::int16_t anim;
    // The four words are addresses of floats: the inclusive time window and the greatest angle
    // allowed on each side.
    std::uint32_t time_low, time_high, angle_left, angle_right;
};
// Only animations 4000 and 4001 can strike, each with its own window.
constexpr StrikeWindow strike_windows[] = {{4000, 0x800FC4D0, 0x800FC4D4, 0x800FC4D8, 0x800FC4DC},
                                           {4001, 0x800FC4E0, 0x800FC4E4, 0x800FC4E8, 0x800FC4EC}};
// Read from the object's sub-record. The strike needs this reach to exceed the sensed distance.
constexpr std::uint32_t sub_reach = 0x54;  // f32
constexpr std::uint32_t push_bias = 0x800FC4F0, push_lift = 0x800FC4F4, push_length = 0x800FC4F8;
constexpr std::uint32_t push_scale = 0x800FC4FC, push_lift_scale = 0x800FC500;  // f32, f64

// These addresses are passed to type_f::place with each move.
constexpr std::uint32_t drop_release = 0x800FC508, drop_floor = 0x800FC50C, drop_back = 0x800FC510;
constexpr std::uint32_t drop_last = 0x800FC514, drop_return = 0x800FC51C;
constexpr std::uint32_t clock_limit = 0x800FC518;
constexpr std::uint32_t blend_a_from = 0x800FC520, blend_a_to = 0x800FC524;
// Indices into the six waypoint positions: last_position is used for release, floor and stage 6
// moves, and final_position when a marker sends the stage to 6.
constexpr std::uint32_t last_position = 4, final_position = 5;
constexpr std::uint32_t stage_change_sound = 1263;

constexpr std::uint32_t flag_strike_move = object::flag_root_motion;
constexpr std::uint32_t flag_counted = object::flag_count_entries;
constexpr std::uint32_t actor_flag_blend = 0x8000;

std::uint32_t word_at(std::uint32_t array, std::int32_t index) { return array + 4 * static_cast<std::uint32_t>(index); }

std::uint32_t sub_record(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::type_record);
}

// Reports whether the current animation cycle has finished, based on a non-zero finished_count.
bool cycle_done(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_u8(rdram, actor + brain::finished_count) != 0;
}

void turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t pair) {
    actor_step::sense(rdram, ctx, obj, actor, pair, 0, 1);
    if (load_u32(rdram, actor + brain::reference_object) != 0)
        abi::call(rdram, ctx, obj_clamp_step, {obj, actor, turn_limit_bits, load_u32(rdram, pair + reference_turn)});
}

// Writes 0xFF to animated_id before starting the chosen state. restart does the same for a fixed
// state.
void choose_next(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t pair) {
    const std::uint32_t next = abi::call(rdram, ctx, actor_helper_b, {obj, actor, pair});
    store_u8(rdram, actor + brain::animated_id, 0xFF);
    start_state(rdram, ctx, obj, actor, next != 0 ? next : state_chosen_default);
}

void restart(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t state) {
    store_u8(rdram, actor + brain::animated_id, 0xFF);
    start_state(rdram, ctx, obj, actor, state);
}

// Both bounds are inclusive.
bool within(float v, std::uint32_t low, std::uint32_t high, const std::uint8_t* rdram) {
    return load_f32(rdram, low) <= v && v <= load_f32(rdram, high);
}

// The sensed object is pushed away from the object, horizontally, with a fixed lift.
void push(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t target) {
    math::Vec3 v{load_f32(rdram, target + object::position) - load_f32(rdram, obj + object::position),
                 load_f32(rdram, push_lift),
                 load_f32(rdram, target + object::position + 8) - load_f32(rdram, obj + object::position + 8)};
    // The length uses only the horizontal parts, plus push_bias. The lift does not count toward
    // it.
    const float length = math::call_sqrtf(rdram, ctx, load_f32(rdram, push_bias) + v.x * v.x + v.z * v.z);
    // If the length is zero, the vector is kept unscaled rather than divided.
    if (length != 0.0f) {
        // Scales all three parts by push_length / length, so the lift shrinks or grows with the
        // horizontal distance.
        const float k = load_f32(rdram, push_length) / length;
        v = {v.x * k, v.y * k, v.z * k};
    }
    const float scale = load_f32(rdram, push_scale);
    v.x *= scale;
    v.z *= scale;
    // The lift gets push_scale and then the double push_lift_scale. The horizontal parts get
    // push_scale only.
    v.y = static_cast<float>(vexo::load_f64(rdram, push_lift_scale) * static_cast<double>(v.y * scale));
    const math::Vec3 velocity = math::load_vec3(rdram, target + object::velocity);
    // Adds the push to the target's existing velocity.
    math::store_vec3(rdram, target + object::velocity, {velocity.x + v.x, velocity.y + v.y, velocity.z + v.z});
}

bool strike_hits(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, std::uint32_t pair) {
    const std::int16_t anim = vexo::load_s16(rdram, actor + brain::anim_id);
    const float h = load_f32(rdram, obj + object::anim_time);
    const float a = load_f32(rdram, pair + reference_turn);
    const float d = load_f32(rdram, pair + aim::pair_reference + aim::delta_length);
    const float r = load_f32(rdram, sub_record(rdram, obj) + sub_reach);
    for (const StrikeWindow& w : strike_windows) {
        if (anim != w.anim) continue;
        // A negative turn is compared by its size against the left limit. A zero or positive turn
        // is compared against the right limit.
        const bool facing = a < 0.0f ? -a < load_f32(rdram, w.angle_left) : a < load_f32(rdram, w.angle_right);
        // Only the first window whose animation matches is tested.
        return within(h, w.time_low, w.time_high, rdram) && facing && r > d;
    }
    return false;
}

// The health raised to the top of its band, for a return to a slot.
std::int32_t band_top(std::int32_t units, std::int32_t health) {
    if (units >= 2500) return health;
    if (units > 1500) return 640000;
    if (units > 1000) return 512000;
    if (units > 500) return 384000;
    if (units > 250) return 256000;
    return 128000;
}

// The stage a slot's marker sends the object to, by its health in units; 0 for none.
std::int32_t stage_for(std::int32_t units) {
    if (units > 2000) return 0;
    if (units > 1500) return 2;
    if (units > 1000) return 3;
    if (units > 500) return 4;
    return 6;
}

// Health words and a selection mask that a stage starts with.
void enter_stage(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t sub, std::int32_t stage) {
    const std::uint32_t health = actor + brain::hit_points;
    switch (stage) {
        case 2:
            store_u32(rdram, health, 512000);
            store_u16(rdram, sub + type_f::sub_mask_8a, 1);
            break;
        case 3:
            store_u32(rdram, health, 384000);
            break;
        case 4:
            store_u32(rdram, health, 256000);
            break;
        case 5:
            store_u32(rdram, health, 320000);
            break;
        default:
            break;
    }
}

// slot is 1-based. The test reads the shown flag of the slot's group 1 marker.
bool marker_lit(const std::uint8_t* rdram, std::int32_t slot) {
    const std::uint32_t marker = load_u32(rdram, word_at(type_f::group1_markers, slot - 1));
    return (load_u32(rdram, marker + object::flags) & object::flag_shown) != 0;
}

// When always is set, the next state is chosen every step. Otherwise choose_when_done chooses only
// after a finished cycle. check_stage adds the stage check after the choice.
void turn_then(std::uint8_t* rdram, MipsContext* ctx, bool choose_when_done, bool always, bool check_stage) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, pair_size);
    const std::uint32_t pair = frame.at(0);
    turn(rdram, ctx, obj, actor, pair);
    if (always || (choose_when_done && cycle_done(rdram, actor))) choose_next(rdram, ctx, obj, actor, pair);
    if (check_stage) abi::call(rdram, ctx, actor_f_stage_check, {obj});
}

}  // namespace

GAME_FUNCTION(actor_f_st_strike) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, pair_size);
    const std::uint32_t pair = frame.at(0);
    turn(rdram, ctx, obj, actor, pair);
    // Cleared on every strike step, before the hit test.
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~flag_strike_move);
    // Senses a second time, after the turn, so the hit test reads the sensed object and turn from
    // the new facing.
    actor_step::sense(rdram, ctx, obj, actor, pair, 0, 1);
    const std::uint32_t sensed = load_u32(rdram, pair + aim::pair_reference + aim::object);
    if (sensed != 0 && strike_hits(rdram, obj, actor, pair)) push(rdram, ctx, obj, sensed);
    if (cycle_done(rdram, actor)) choose_next(rdram, ctx, obj, actor, pair);
    // Runs on every strike step, so a hit that drops health into a new band starts the transition
    // at once.
    abi::call(rdram, ctx, actor_f_stage_check, {obj});
}

// a0: the object only. Starts the transition (state 15) and the clock when the health has
// fallen into a band whose stage has not been reached; the band edges start nothing.
GAME_FUNCTION(actor_f_stage_check) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = obj + object::brain;
    const std::int32_t n = type_f::units(load_s32(rdram, obj + object::hit_points));
    const std::int32_t stage = load_s32(rdram, type_f::stage);
    const std::uint32_t sub = sub_record(rdram, obj);
    // For example, 1800 units reaches 2, 1200 reaches 3, 700 reaches 4 and 300 reaches 5. Above
    // 2000 units, nothing is reached.
    std::int32_t reached = 0;
    if (n > 1500 && n < 2000)
        reached = 2;
    else if (n > 1000 && n < 1500)
        reached = 3;
    else if (n < 1000 && n != 500)
        reached = n > 500 ? 4 : 5;
    // Reaching a stage at or below the current one changes nothing, so the check can run on every
    // step.
    if (reached == 0 || stage >= reached) return;
    abi::call(rdram, ctx, actor_f_clock_start, {});
    // Stage 3 changes no selection mask.
    if (reached == 2) {
        store_u16(rdram, sub + type_f::sub_mask_94, 1);
    } else if (reached >= 4) {
        store_u16(rdram, sub + type_f::sub_mask_94, 2);
        store_u16(rdram, sub + type_f::sub_mask_96, 1);
    }
    restart(rdram, ctx, obj, actor, type_f::state_transition);
}

GAME_FUNCTION(actor_f_st_relocate) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_record(rdram, obj);
    // Both transition masks are cleared on every relocation step.
    store_u16(rdram, sub + type_f::sub_mask_94, 0);
    store_u16(rdram, sub + type_f::sub_mask_96, 0);
    {
        abi::StackFrame frame(ctx, pair_size);
        turn(rdram, ctx, obj, actor, frame.at(0));
    }
    // Nothing more happens until the current animation cycle has finished.
    if (!cycle_done(rdram, actor)) return;
    if (load_s32(rdram, type_f::current_id) == type_f::id_release) {
        type_f::place(rdram, obj, last_position, drop_release);
        store_u32(rdram, type_f::relocation_pending, 1);
    }
    // Without the linked objects, the slot and marker words are not read.
    if (load_u32(rdram, type_f::linked) == 0) return;

    const auto units = [&] { return type_f::units(load_s32(rdram, actor + brain::hit_points)); };
    const auto stage = [&] { return load_s32(rdram, type_f::stage); };
    // For example, at stage 2 the floor is 1500, so 1500 units or fewer moves the object to the
    // last position. The move happens once, because relocation_pending then holds 1.
    if (load_u32(rdram, type_f::relocation_pending) == 0 &&
        units() <= load_s32(rdram, word_at(type_f::stage_floors, stage() - 1))) {
        type_f::place(rdram, obj, last_position, drop_floor);
        store_u32(rdram, type_f::relocation_pending, 1);
    }
    // Stage 6 is set only by a marker. The object is then moved back and the stage held at 5.
    if (stage() == 6) {
        type_f::place(rdram, obj, last_position, drop_back);
        store_u32(rdram, type_f::stage, 5);
    }
    const std::int32_t selected = load_s32(rdram, type_f::selected_slot);
    if (stage() <= 4 && selected > 0 && marker_lit(rdram, selected)) {
        const std::int32_t next = stage_for(units());
        if (next != 0) {
            const std::uint32_t slot = load_u32(rdram, word_at(type_f::slot_objects, selected - 1));
            // A slot already in state 1 does not advance the stage again.
            if (vexo::load_s8(rdram, slot + object::current_entry_id) != static_cast<std::int8_t>(slot_state_active)) {
                abi::call(rdram, ctx, snd_req_server_a_ex, {stage_change_sound});
                store_u32(rdram, type_f::stage, static_cast<std::uint32_t>(next));
                // Starts the slot object's own brain, which sits at its object::brain offset, in
                // state 1.
                start_state(rdram, ctx, slot, slot + object::brain, slot_state_active);
                if (next == 6) type_f::place(rdram, obj, final_position, drop_last);
            }
        }
        // The clock stops and the current stage's health is applied whenever the marker is shown,
        // even if no new stage was set.
        abi::call(rdram, ctx, actor_f_clock_stop, {});
        enter_stage(rdram, actor, sub, stage());
    }
    if (stage() == 5) store_u32(rdram, actor + brain::hit_points, 320000);

    // The limit is passed in f12, as actor_f_clock_reached expects.
    vexo::set_fpr_f32(ctx, 12, load_f32(rdram, clock_limit));
    if (abi::call(rdram, ctx, actor_f_clock_reached, {}) != 0) {
        store_u32(rdram, type_f::relocation_pending, 0);
        abi::call(rdram, ctx, actor_f_clock_stop, {});
        // The return happens only below stage 5 and only if the selected slot's marker is not
        // shown. Health is first raised to its band top.
        if (stage() < 5 && selected >= 1 && !marker_lit(rdram, selected)) {
            const std::int32_t health = load_s32(rdram, obj + object::hit_points);
            store_u32(rdram, obj + object::hit_points,
                      static_cast<std::uint32_t>(band_top(type_f::units(health), health)));
            type_f::place(rdram, obj, selected - 1, drop_return);
            restart(rdram, ctx, obj, actor, type_f::state_moved);
        }
    }
}

GAME_FUNCTION(actor_f_st_blend_a) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Each call blends between the two stored floats and returns the f0 result.
    const auto blend = [&] {
        abi::call(rdram, ctx, actor_blend, {obj, actor, load_u32(rdram, blend_a_from), load_u32(rdram, blend_a_to)});
        return vexo::fpr_f32(ctx, 0);
    };
    vexo::store_f32(rdram, actor + brain::word_64, blend());
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~flag_counted);
    const std::int8_t state = vexo::load_s8(rdram, actor + brain::current_id);
    // In states 17 and 18, a second blend result is stored at +0x174.
    if (state == 17 || state == 18) vexo::store_f32(rdram, actor + 0x174, blend());
    store_u32(rdram, actor + brain::flags, load_u32(rdram, actor + brain::flags) & ~actor_flag_blend);
}

GAME_FUNCTION(actor_f_st_blend_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Blends from 30 to 15 and stores the result, as the first blend does.
    abi::call(rdram, ctx, actor_blend, {obj, actor, math::bits(30.0f), math::bits(15.0f)});
    vexo::store_f32(rdram, actor + brain::word_64, vexo::fpr_f32(ctx, 0));
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~flag_counted);
}

// Chooses after a finished cycle, then checks the stage.
GAME_FUNCTION(actor_f_st_turn_next) { turn_then(rdram, ctx, true, false, true); }

GAME_FUNCTION(actor_f_st_delta_next) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, pair_size + motion::size);
    const std::uint32_t pair = frame.at(0), delta = frame.at(pair_size);
    turn(rdram, ctx, obj, actor, pair);
    // The delta is computed into its own frame slot. The next state is chosen on every step.
    abi::call(rdram, ctx, obj_vector_delta, {obj, actor, delta});
    choose_next(rdram, ctx, obj, actor, pair);
    abi::call(rdram, ctx, actor_f_stage_check, {obj});
}

// Chooses after a finished cycle, with no stage check.
GAME_FUNCTION(actor_f_st_turn_only_next) { turn_then(rdram, ctx, true, false, false); }

GAME_FUNCTION(actor_f_st_to26) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    {
        abi::StackFrame frame(ctx, pair_size);
        turn(rdram, ctx, obj, actor, frame.at(0));
    }
    // Returns to rest once the cycle finishes.
    if (cycle_done(rdram, actor)) restart(rdram, ctx, obj, actor, type_f::state_rest);
}

GAME_FUNCTION(actor_f_st_to16_26) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    {
        abi::StackFrame frame(ctx, pair_size);
        turn(rdram, ctx, obj, actor, frame.at(0));
    }
    if (!cycle_done(rdram, actor)) return;
    // After the cycle finishes, the routine goes to the state after alarm when sub_mask_96 is 1,
    // and to rest otherwise.
    const bool alarmed = vexo::load_u16(rdram, sub_record(rdram, obj) + type_f::sub_mask_96) == 1;
    restart(rdram, ctx, obj, actor, alarmed ? state_after_alarm : type_f::state_rest);
}

// Chooses the next state on every step, with no stage check.
GAME_FUNCTION(actor_f_st_next) { turn_then(rdram, ctx, false, true, false); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002AA2D4) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002AA388) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_002AA4B4) {}

}  // namespace game
