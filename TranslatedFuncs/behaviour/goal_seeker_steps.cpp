// The goal-seeking type's step bodies: moving by its aim target's kind (with the close
// action in meter mode, the stop marks of its path and the animation request), turning in
// place, actions chosen inside the turn window or after a cycle; and its small state
// routines.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/aim_records.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "goal_seeker_fields.hpp"
#include "variant_actor_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

// As in the type's other file, this reserves 16 no-op instructions at each marked entry.
#define PADDED __attribute__((patchable_function_entry(16)))

namespace game {
namespace {

namespace gs = goal_seeker;
using actor_step::restart_cycles;
using actor_step::start_state;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;

// Routines of the callback group, reached by game address.
constexpr std::uint32_t actor_tuning_a_at = 0x0029A994;
constexpr std::uint32_t actor_tuning_by_prev_at = 0x0029A9A4;
constexpr std::uint32_t actor_blend_at = 0x0029A9D0;

// These are the turn limits while moving. The second one applies when the current state number is
// 3.
constexpr std::uint32_t turn_move = 0x800FC0F8, turn_move_state3 = 0x800FC0FC;
// When the target is nearer than near_distance, the turn limit is multiplied by near_turn_scale.
constexpr std::uint32_t near_distance = 0x800FC100, near_turn_scale = 0x800FC104;
// These are the arrival distances for path targets, for path targets in state 3, and for any other
// kind.
constexpr std::uint32_t arrive_path = 0x800FC108, arrive_path_state3 = 0x800FC10C;
constexpr std::uint32_t arrive_other = 0x800FC110;
constexpr std::uint32_t turn_in_place_bits = 0x3EB2B8C4;  // 20 degrees

// Sub-record: the close action's variant fields and its range.
constexpr std::uint32_t sub_action_fields = 0x92;  // u16
constexpr std::uint16_t first_variant_field = 0x1F;
constexpr std::uint32_t sub_action_range = 0x54;  // f32

// These are the target kinds read from the second record's code word.
constexpr std::int32_t kind_path = 4, kind_calm = 3, kind_skip_a = 5, kind_skip_b = 7;
constexpr std::uint32_t sound_loop = 15908;
constexpr float blend_64_from = 75.0f, blend_64_to = 15.0f;
constexpr float blend_174_from = 1.0f, blend_174_to = 6.0f;
constexpr std::uint32_t object_flags_moving = 0x20020000;
constexpr std::uint32_t object_flags_turns = 0x30000;
constexpr std::uint32_t object_flag_counted = 0x08000000;
// start_action and actor_goal_action_after_cycle write this to animated_id before they start a
// state.
constexpr std::uint8_t state_restarts = 0xFF;

// Rounds the pair size up to a multiple of 8, so 0x54 becomes 0x58 and 0x58 stays 0x58.
constexpr std::uint32_t block_size = (aim::pair_size + 7) & ~7u;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

std::int8_t current_state(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_s8(rdram, actor + brain::current_id);
}

// Variant 0 is the one that turns and picks animations in these steps.
std::int32_t variant_index(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, actor_get_b187, {obj, actor}));
}

float float_result_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t addr, std::uint32_t obj,
                      std::uint32_t actor) {
    // The callback leaves its float result in f0.
    abi::call_at(rdram, ctx, addr, {obj, actor});
    return vexo::fpr_f32(ctx, 0);
}

// The turn window: the first record's angle is within the callback group's tuning value.
bool in_window(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t block) {
    // The window compares the tuning value with the absolute turn. A tuning of 0.5 and a turn of
    // -0.3 is inside. A NaN turn fails the comparison and counts as outside.
    const float turn = f32(rdram, block + aim::pair_reference + aim::turn);
    return float_result_at(rdram, ctx, actor_tuning_a_at, obj, actor) >= (turn < 0.0f ? -turn : turn);
}

void start_action(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t action) {
    vexo::store_u8(rdram, actor + brain::animated_id, state_restarts);
    start_state(rdram, ctx, obj, actor, action);
}

// Plays `id` now, from the bank index the animation pick gives.
void play(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t id) {
    // Passes the current bank index, sign-extended (0xFF is -1), as the pick's third argument, and
    // stores the result back as a byte.
    const auto avoid =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, actor + brain::anim_index)));
    vexo::store_u8(rdram, actor + brain::anim_index,
                   static_cast<std::uint8_t>(abi::call(rdram, ctx, obj_anim_pick, {obj, id, avoid})));
}

// Both window routines: an action when the target is in the turn window, else idle. The
// second record's kind is cleared first, so the choice never takes its kind exits.
void action_in_window(std::uint8_t* rdram, MipsContext* ctx, bool turns) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    actor_step::sense(rdram, ctx, obj, actor, block, 0, 1);
    vexo::store_u32(rdram, block + aim::pair_target + aim::code, 0);
    if (turns) {
        // When turning, the limit comes from the callback that works from the previous value, and
        // the actor turns by the first record's angle.
        const float limit = float_result_at(rdram, ctx, actor_tuning_by_prev_at, obj, actor);
        actor_step::turn(rdram, ctx, obj, actor, limit, f32(rdram, block + aim::pair_reference + aim::turn));
    }
    // Outside the window nothing new starts and the current state continues.
    if (!in_window(rdram, ctx, obj, actor, block)) return;
    // actor_helper_b chooses the action, and a result of 0 means idle.
    const std::uint32_t action = abi::call(rdram, ctx, actor_helper_b, {obj, actor, block});
    if (action != 0)
        start_action(rdram, ctx, obj, actor, action);
    else
        start_state(rdram, ctx, obj, actor, gs::state_idle);
}

void clear_turns(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Zero words read back as 0.0f, so the wander offsets are reset.
    for (std::uint32_t k = 0; k < 3; ++k) vexo::store_u32(rdram, actor + gs::wander_offsets + 4 * k, 0);
    vexo::store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~object_flags_turns);
}

}  // namespace

GAME_FUNCTION(actor_goal_move_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The moving flags are set again on every step.
    vexo::store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | object_flags_moving);
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    const std::uint32_t first = block + aim::pair_reference, second = block + aim::pair_target;
    actor_step::sense(rdram, ctx, obj, actor, block, 1, 1);

    const std::int32_t variant = variant_index(rdram, ctx, obj, actor);
    // For example, a limit of 0.2 and a scale of 0.5 give 0.1 once the target is near.
    if (variant == 0) {
        float limit = f32(rdram, current_state(rdram, actor) == 3 ? turn_move_state3 : turn_move);
        if (f32(rdram, second + aim::delta_length) < f32(rdram, near_distance))
            limit = limit * f32(rdram, near_turn_scale);
        actor_step::turn(rdram, ctx, obj, actor, limit, f32(rdram, second + aim::turn));
    }

    const std::int32_t kind2 = load_s32(rdram, second + aim::code);
    // The close action needs meter mode, an object in the first record, the turn window, and a
    // second kind that is not a skip kind. If the inner checks also pass, the step returns early,
    // skipping the animation request and actor_helper_c.
    if (load_u32(rdram, actor + gs::mode) == gs::meter_mode && load_u32(rdram, first + aim::object) != 0 &&
        in_window(rdram, ctx, obj, actor, block) && kind2 != kind_skip_a && kind2 != kind_skip_b) {
        const std::uint32_t sub = load_u32(rdram, obj + object::type_record);
        if (load_u32(rdram, first + aim::code) <= 1 && variant == 0 &&
            (vexo::load_u16(rdram, sub + sub_action_fields) & first_variant_field) != 0 &&
            f32(rdram, sub + sub_action_range) >= f32(rdram, first + aim::delta_length)) {
            if (current_state(rdram, actor) != static_cast<std::int8_t>(gs::state_close_action))
                start_action(rdram, ctx, obj, actor, gs::state_close_action);
            return;
        }
    }

    // The state-3 path distance applies when the current state number equals kind_calm, which is
    // 3.
    const float arrive = kind2 != kind_path                         ? f32(rdram, arrive_other)
                         : current_state(rdram, actor) == kind_calm ? f32(rdram, arrive_path_state3)
                                                                    : f32(rdram, arrive_path);
    // Arriving on a path either stops at a marked element or advances the path reference by one.
    if (f32(rdram, second + aim::delta_length) <= arrive && kind2 == kind_path) {
        const std::uint32_t path = actor + brain::world_ref;
        // A path the level does not hold has no stop mark: it is stepped on.
        const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {path});
        if (element != 0 &&
            (vexo::load_u16(rdram, element + variant_actor::elem_flags) & variant_actor::elem_flag_stop) != 0) {
            start_state(rdram, ctx, obj, actor, gs::state_stop);
            return;
        }
        abi::call(rdram, ctx, world_ref_advance, {path});
    }
    // A calm or path target keeps plain moving, and any other kind moves with the meter.
    start_state(rdram, ctx, obj, actor,
                kind2 == kind_calm || kind2 == kind_path ? gs::state_move : gs::state_move_meter);

    // The request is one-shot: it is cleared, marked as served and played. anim_id takes the low
    // half of the requested id.
    if (load_u32(rdram, actor + gs::anim_request) != 0 && load_u32(rdram, actor + gs::requested_anim) != gs::no_anim) {
        vexo::store_u32(rdram, actor + gs::anim_request, 0);
        vexo::store_u32(rdram, actor + gs::anim_requested, 1);
        play(rdram, ctx, obj, actor, load_u32(rdram, actor + gs::requested_anim));
        restart_cycles(rdram, actor);
        vexo::store_u16(rdram, actor + brain::anim_id, vexo::load_u16(rdram, actor + gs::requested_anim + 2));
    }
    abi::call(rdram, ctx, actor_helper_c, {obj, actor});
}

GAME_FUNCTION(actor_goal_turn_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    {
        // The inner scope ends the block's frame before the later calls.
        abi::StackFrame frame(ctx, block_size);
        const std::uint32_t block = frame.at(0);
        actor_step::sense(rdram, ctx, obj, actor, block, 0, 1);
        abi::call(rdram, ctx, obj_clamp_step,
                  {obj, actor, turn_in_place_bits, load_u32(rdram, block + aim::pair_reference + aim::turn)});
    }
    // At the end of a cycle a whole move step runs too, so actor_helper_c can run twice in that
    // frame.
    if (vexo::load_u8(rdram, actor + brain::finished_count) != 0)
        abi::call(rdram, ctx, actor_goal_move_step, {obj, actor});
    abi::call(rdram, ctx, actor_helper_c, {obj, actor});
}

// Turns toward the first target; after each cycle (variant 0) picks the next idle
// animation; leaves for moving once the state has lasted its duration.
GAME_FUNCTION(actor_goal_turn_anim_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    {
        abi::StackFrame frame(ctx, block_size);
        const std::uint32_t block = frame.at(0);
        actor_step::sense(rdram, ctx, obj, actor, block, 0, 1);
        // Turns only when the first record names an object.
        if (load_u32(rdram, block + aim::pair_reference + aim::object) != 0)
            abi::call(rdram, ctx, obj_clamp_step,
                      {obj, actor, turn_in_place_bits, load_u32(rdram, block + aim::pair_reference + aim::turn)});
    }
    // At the end of a cycle the object's animation bytes are reset. Variant 0 draws the next id
    // from the table, where -1 means none, and the cycles restart for every variant.
    if (vexo::load_u8(rdram, actor + brain::finished_count) != 0) {
        vexo::store_u8(rdram, obj + object::anim_ended, 0);
        vexo::store_u8(rdram, obj + object::entry_started_123, 1);
        vexo::store_u8(rdram, obj + object::entry_started_137, 1);
        if (variant_index(rdram, ctx, obj, actor) == 0) {
            const auto id = static_cast<std::int32_t>(abi::call(rdram, ctx, tabsel_entry_106e80, {obj, actor}));
            if (id != -1) {
                play(rdram, ctx, obj, actor, static_cast<std::uint32_t>(id));
                vexo::store_u16(rdram, actor + brain::anim_id, static_cast<std::uint16_t>(id));
            }
        }
        restart_cycles(rdram, actor);
    }
    // A duration of 0, which actor_goal_blend_64 sets while idle is held, leaves on the first
    // check once entry_time is 0 or more.
    if (f32(rdram, actor + brain::entry_time) >= f32(rdram, actor + gs::duration))
        start_state(rdram, ctx, obj, actor, gs::state_move);
}

// The same choice without turning first.
GAME_FUNCTION(actor_goal_action_in_window) { action_in_window(rdram, ctx, false); }

// The same choice after a clamped turn by the tuning limit.
GAME_FUNCTION(actor_goal_turn_action_in_window) { action_in_window(rdram, ctx, true); }

// After a cycle: an action chosen from whatever the block on the stack holds. The block is
// filled as the sensing step leaves a record it did not compute, so the choice sees no
// target rather than stale stack words.
GAME_FUNCTION(actor_goal_action_after_cycle) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Does nothing until a cycle has finished.
    if (vexo::load_u8(rdram, actor + brain::finished_count) == 0) return;
    abi::StackFrame frame(ctx, block_size);
    const std::uint32_t block = frame.at(0);
    for (const std::uint32_t record : {aim::pair_reference, aim::pair_target}) {
        const std::uint32_t at = block + record;
        // Both records are zeroed word by word and given the default code and the object's
        // position. The flat point gets only x and z, so its y stays 0.
        for (std::uint32_t offset = 0; offset < aim::size; offset += 4) vexo::store_u32(rdram, at + offset, 0);
        vexo::store_u32(rdram, at + aim::code, static_cast<std::uint32_t>(aim::default_code));
        vexo::store_u32(rdram, at + aim::point, load_u32(rdram, obj + object::position));
        vexo::store_u32(rdram, at + aim::point + 4, load_u32(rdram, obj + object::position + 4));
        vexo::store_u32(rdram, at + aim::point + 8, load_u32(rdram, obj + object::position + 8));
        vexo::store_u32(rdram, at + aim::flat_point, load_u32(rdram, obj + object::position));
        vexo::store_u32(rdram, at + aim::flat_point + 8, load_u32(rdram, obj + object::position + 8));
    }
    const std::uint32_t action = abi::call(rdram, ctx, actor_helper_b, {obj, actor, block});
    vexo::store_u8(rdram, actor + brain::animated_id, state_restarts);
    // An action of 0 falls back to idle.
    start_state(rdram, ctx, obj, actor, action != 0 ? action : gs::state_idle);
}

GAME_FUNCTION(actor_goal_blend_64) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // While idle is held the duration is 0, so actor_goal_turn_anim_step leaves at once. Otherwise
    // the blend callback's f0 result between 75 and 15 becomes the duration.
    if (vexo::load_s8(rdram, actor + brain::held_id) == static_cast<std::int8_t>(gs::state_idle)) {
        vexo::store_f32(rdram, actor + gs::duration, 0.0f);
        return;
    }
    abi::call_at(rdram, ctx, actor_blend_at, {obj, actor, math::bits(blend_64_from), math::bits(blend_64_to)});
    vexo::store_f32(rdram, actor + gs::duration, vexo::fpr_f32(ctx, 0));
}

PADDED GAME_FUNCTION(actor_goal_b37_clear) { vexo::store_u8(rdram, vexo::arg_u32(ctx, 1) + gs::countdown_done, 0); }

// Sets the latch and returns 1 in v0.
PADDED GAME_FUNCTION(actor_goal_b37_set) {
    vexo::store_u8(rdram, vexo::arg_u32(ctx, 1) + gs::countdown_done, 1);
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(actor_goal_sound_15908) {
    // Starts the looping sound in the object's sound slot.
    abi::call(rdram, ctx, obj_sound_slot_start, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), sound_loop});
}

GAME_FUNCTION(actor_goal_clear_turns) { clear_turns(rdram, ctx); }

// The same code at a second address.
GAME_FUNCTION(actor_goal_clear_turns_b) { clear_turns(rdram, ctx); }

GAME_FUNCTION(actor_goal_timer44) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Once the latch is set the countdown no longer moves.
    if (vexo::load_u8(rdram, actor + gs::countdown_done) != 0) return;
    const float left = f32(rdram, actor + gs::countdown) - f32(rdram, math::frame_time_factor);
    vexo::store_f32(rdram, actor + gs::countdown, left);
    // 0.5 minus a factor of 1.0 gives -0.5, which sets the latch. Exactly 0.0 does not set it.
    if (left < 0.0f) vexo::store_u8(rdram, actor + gs::countdown_done, 1);
}

GAME_FUNCTION(actor_goal_blend_174) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The counted flag and the variant-change flag are cleared before the blend between 1 and 6 is
    // stored.
    vexo::store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~object_flag_counted);
    vexo::store_u32(rdram, actor + brain::flags,
                    load_u32(rdram, actor + brain::flags) & ~variant_actor::flag_variant_change);
    abi::call_at(rdram, ctx, actor_blend_at, {obj, actor, math::bits(blend_174_from), math::bits(blend_174_to)});
    vexo::store_f32(rdram, actor + gs::blend_174, vexo::fpr_f32(ctx, 0));
}

// These entries have empty bodies, so calls to them do nothing.
PADDED GAME_FUNCTION(func_002A07C8) {}

PADDED GAME_FUNCTION(func_002A07E4) {}

}  // namespace game
