// Type G: an object whose health is refilled once from its maximum, which counts its hits
// in phases and owns the meter of the 2D state record, with its state in fixed globals (one
// such object is active at a time). Its set-up, step, drawing, event hook and the small
// state routines that set its counters.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "singleton_types.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using singleton::arg;
using vexo::load_s32;
using vexo::load_s8;
using vexo::load_u32;
using vexo::store_u32;
using vexo::store_u8;

// Game addresses the set-up writes into the actor's frame, draw and hook routine words. The step,
// drawing and event work is then reached through those words.
constexpr std::uint32_t step_handler = 0x002AB760;
constexpr std::uint32_t draw_handler = 0x002AB5B8;
constexpr std::uint32_t event_hook = 0x002AA6B0;

// Routines of the callback group and of the game state, reached by game address.
constexpr std::uint32_t obj_link_and_sound_at = 0x0029AB64;
constexpr std::uint32_t progress_capture_at = 0x0040E8D8;

// Globals of the active type-G object.
constexpr std::uint32_t hit_phase = 0x8016AA50;      // s8
// Raised by one for each call of actor_g_count_up. It is compared with flagged_count both when the
// meter is taken back and when health falls to 0 in state 'I'. The state routines read the same
// address as spent_count.
constexpr std::uint32_t count_up = 0x8016AA60;       // s8
// Counted from the short list only while it is 0. After that it keeps its value until the set-up
// clears it again.
constexpr std::uint32_t flagged_count = 0x8016AA70;  // s8
// Holds a waypoint index, from actor_g_choose_point or from the state routines' nearest-node
// lookup. The state routines copy it into the actor's goal node.
constexpr std::uint32_t chosen_index = 0x8016AAF0;
// Three floats: the set-up zeroes them and actor_g_choose_point fills them.
constexpr std::uint32_t chosen_point = 0x8016AB00;  // f32 x3
// A copy of health taken before a hit lowers it, or after the refill. The event routine treats a
// hit as the last one only when health is exactly 0 and this copy is non-zero.
constexpr std::uint32_t health_before_hit = 0x8016AB10;
// The count of finished animation cycles that the waiting states compare against. The set-up
// clears it and the two threshold routines below set it.
constexpr std::uint32_t cycle_threshold = 0x8016AB20;  // s8

// The type's mode record: a routine run every step and the state table.
constexpr std::uint32_t mode_each_step = 0x80109094;
// Copied into the actor's behaviour table on every active step, so a change to this word applies
// from the next step.
constexpr std::uint32_t mode_table = 0x80109098;

// The world record's short object list.
constexpr std::uint32_t short_list = 0x8015ADB8, short_list_count = 0x8015ADC8;

constexpr std::uint32_t meter_data = 0x800F3E10;
constexpr std::uint32_t meter_mode = 2;
constexpr std::uint32_t meter_full = 100;
// The share of the maximum health that the refill restores, as a float. For example, a maximum of
// 200 and a share of 0.5 give 100.
constexpr std::uint32_t refill_share = 0x800FC55C;
constexpr std::uint32_t pitch_usual = 0x800FC530, pitch_0x100 = 0x800FC560, pitch_0x40 = 0x800FC564;
constexpr std::uint32_t hurt_script = 0x0044C570;

constexpr std::uint16_t chosen_points = 0x100;
// The mask on the part record's class word. States 'A', 'B' and 'D' accept a hit only for one
// masked value.
constexpr std::uint32_t detail_class_bits = 0x70000;
// Stored as the hit phase by the refill. This makes the attack table index (phase / 3) equal to 2.
constexpr std::uint8_t refilled_phase = 6;
constexpr std::uint8_t fixed_threshold = 4;

// State ids: the letters 'A' to 'I' and the start state.
constexpr std::int8_t state_a = 'A', state_b = 'B', state_d = 'D', state_e = 'E', state_f = 'F', state_i = 'I';
// One of these two is picked by the low bit of a random number when state 'E' is hit. The
// after-cycle routine maps both to the recover state.
constexpr std::uint32_t state_start = 76, state_e_odd = 74, state_e_even = 75;

// The read is signed, so a negative health fails the `>= 0` test in the draw routine.
std::int32_t health(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s32(rdram, actor + brain::hit_points);
}

void keep_health(std::uint8_t* rdram, std::uint32_t actor) {
    store_u32(rdram, health_before_hit, load_u32(rdram, actor + brain::hit_points));
}

// The copy is taken before the health is lowered, so health_before_hit holds the value from before
// this hit.
void hurt(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t hit) {
    keep_health(rdram, actor);
    singleton::lower_health(rdram, actor, load_s32(rdram, hit + singleton::hit_amount));
    abi::call(rdram, ctx, draw3d_light_start, {singleton::player_g, hurt_script});
}

// The damage a hit with a part record does, by the state the object is in.
void take_damage(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t hit,
                 std::uint32_t part) {
    const std::int8_t state = load_s8(rdram, actor + brain::current_id);
    // A zero masked value would match neither accepted class.
    const std::uint32_t part_class = load_u32(rdram, part + singleton::detail_class_word) & detail_class_bits;
    // This is true only when the low two bits of the part's detail byte are clear. States 'E' and
    // 'I' ignore hits from any other part.
    const bool plain_part = (vexo::load_u8(rdram, part + singleton::detail_bits) & 3) == 0;
    switch (state) {
        case state_a:
        case state_b:
        case state_d:
            // 'A' accepts class 0x60000, and 'B' and 'D' accept 0x20000. A part of any other class
            // leaves health, phase and state untouched.
            if (part_class != (state == state_a ? 0x60000u : 0x20000u)) return;
            keep_health(rdram, actor);
            // The phase rises by one for each accepted hit. For example, phase 2 becomes 3, which
            // moves the attack table index from 0 to 1.
            store_u8(rdram, hit_phase, static_cast<std::uint8_t>(load_s8(rdram, hit_phase) + 1));
            singleton::lower_health(rdram, actor, load_s32(rdram, hit + singleton::hit_amount));
            abi::call(rdram, ctx, draw3d_light_start, {singleton::player_g, hurt_script});
            // Every accepted hit in these states restarts the start state.
            singleton::start_state(rdram, ctx, obj, actor, state_start);
            return;
        case state_e:
            if (!plain_part) return;
            hurt(rdram, ctx, actor, hit);
            singleton::start_state(rdram, ctx, obj, actor,
                                   (abi::call(rdram, ctx, math_rand, {}) & 1) != 0 ? state_e_odd : state_e_even);
            return;
        case state_i:
            if (!plain_part) return;
            // In 'I', a hit resets the phase to 0 before the health is lowered.
            store_u8(rdram, hit_phase, 0);
            hurt(rdram, ctx, actor, hit);
            return;
        default:
            // Other states take no damage but still record the current health. The event routine's
            // last-hit test then sees the health as it stands.
            keep_health(rdram, actor);
            return;
    }
}

}  // namespace

GAME_FUNCTION(actor_type_init_g) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1);
    for (std::uint32_t k = 0; k < 3; ++k) store_u32(rdram, chosen_point + 4 * k, 0);
    // Health is read before any write, and it becomes health_before_hit at the end.
    const std::uint32_t set_up_health = load_u32(rdram, actor + brain::hit_points);
    store_u32(rdram, actor + brain::draw_routine, draw_handler);
    store_u32(rdram, actor + brain::frame_routine, step_handler);
    store_u8(rdram, hit_phase, 0);
    store_u8(rdram, count_up, 0);
    store_u8(rdram, flagged_count, 0);
    store_u32(rdram, chosen_index, 0);
    store_u8(rdram, cycle_threshold, 0);
    store_u32(rdram, actor + brain::hook_routine, event_hook);
    store_u32(rdram, health_before_hit, set_up_health);
    abi::call(rdram, ctx, draw3d_light_init, {singleton::player_g, obj});
    singleton::start_state(rdram, ctx, obj, actor, state_start);
}

GAME_FUNCTION(actor_g_step) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1);
    // A step on an inactive object also clears its shown flag and skips the state step and
    // everything after it.
    if ((load_u32(rdram, obj + object::flags) & singleton::flag_active) == 0) {
        singleton::clear_bits(rdram, obj + object::flags, singleton::flag_active | singleton::flag_shown);
        return;
    }
    singleton::count_and_scale(rdram, actor);
    store_u32(rdram, actor + brain::behaviour_table, load_u32(rdram, mode_table));
    const std::uint32_t each_step = load_u32(rdram, mode_each_step);
    if (each_step != 0) abi::call_at(rdram, ctx, each_step, {obj, actor});
    const std::int8_t state = load_s8(rdram, actor + brain::current_id);
    // States 'A', 'B', 'E' and 'F' keep their reaction timer from running down.
    if (state != state_a && state != state_b && state != state_e && state != state_f)
        singleton::run_down_reaction_timer(rdram, actor);
    singleton::run_state_step(rdram, ctx, obj, actor);
    abi::call(rdram, ctx, actor_shared_a, {obj, actor, 0});
}

GAME_FUNCTION(actor_g_draw) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1), context = arg(ctx, 2);
    if (load_u32(rdram, actor + singleton::draw_enable) == 0) return;
    // The meter is taken back only while health is not negative and the meter object word is 0.
    if (health(rdram, actor) >= 0 && load_u32(rdram, singleton::meter_object) == 0) {
        // Takes the meter back, with one channel for each flagged object not yet counted up.
        const std::uint32_t data = abi::call(rdram, ctx, ptr_or_default, {meter_data});
        abi::call(rdram, ctx, actor_init_params, {singleton::meter_record, obj, data, meter_mode});
        if (vexo::load_u8(rdram, flagged_count) == 0) {
            const std::int32_t listed = load_s32(rdram, short_list_count);
            for (std::int32_t i = 0; i < listed; ++i) {
                const std::uint32_t other = load_u32(rdram, short_list + 4 * static_cast<std::uint32_t>(i));
                if ((load_u32(rdram, other + object::flags) & singleton::flag_shown) != 0)
                    store_u8(rdram, flagged_count, static_cast<std::uint8_t>(vexo::load_u8(rdram, flagged_count) + 1));
            }
        }
        // For example, 3 flagged and 1 counted up set channels 0 and 1 to full. Once count_up
        // reaches flagged_count, no channel is set.
        const std::int32_t channels = load_s8(rdram, flagged_count) - load_s8(rdram, count_up);
        for (std::int32_t i = 0; i < channels; ++i)
            abi::call(rdram, ctx, gfx2d_set_subvalue,
                      {singleton::meter_record, static_cast<std::uint32_t>(i), meter_full});
    }
    singleton::draw_tinted(rdram, ctx, obj, actor, context, singleton::player_g, true);
}

GAME_FUNCTION(actor_g_event) {
    const std::uint32_t obj = arg(ctx, 0), actor = arg(ctx, 1), hit = arg(ctx, 2);
    singleton::raise_hit_alert(rdram, ctx, obj, actor, hit);
    const std::uint32_t part = load_u32(rdram, hit + singleton::hit_detail);
    // A hit without a part record skips the damage step but still goes through the refill, sound
    // and hit-class steps.
    if (part != 0) take_damage(rdram, ctx, obj, actor, hit, part);

    // The first fall to 0 refills the health once; in state 'I' only while flagged objects
    // remain beyond those counted up.
    bool end = false, last = false;
    if (health(rdram, actor) <= 0) {
        // Outside state 'I' the refill always applies. In 'I' it applies only while count_up is
        // below flagged_count, so when none remain, health stays at or below 0.
        if (load_s8(rdram, actor + brain::current_id) != state_i ||
            load_s8(rdram, count_up) < load_s8(rdram, flagged_count)) {
            const float maximum = static_cast<float>(load_s32(rdram, actor + brain::initial_hit_points));
            store_u32(rdram, actor + brain::hit_points,
                      static_cast<std::uint32_t>(abi::truncate_to_s32(maximum * vexo::load_f32(rdram, refill_share))));
            store_u8(rdram, hit_phase, refilled_phase);
            keep_health(rdram, actor);
        }
        // `end` means health is exactly 0 after any refill. `last` also needs the kept copy to be
        // non-zero, so a hit on an already-0 health is not a last hit.
        end = health(rdram, actor) == 0;
        last = end && load_u32(rdram, health_before_hit) != 0;
    }
    // The hurt sound plays when the kept health is non-zero, or when the object is not dead and
    // has no finished cycle.
    if (load_u32(rdram, health_before_hit) != 0 ||
        (load_s8(rdram, actor + brain::current_id) != singleton::state_dead &&
         vexo::load_u8(rdram, actor + brain::finished_count) == 0))
        singleton::play_hurt_sound(rdram, ctx, obj, actor, pitch_usual, pitch_0x100, pitch_0x40);
    singleton::take_hit_class(rdram, ctx, actor, hit);
    if (last) {
        // The last hit runs these steps in this order: link and sound, clearing the meter,
        // releasing the slot, the dead flag, the dying state, then the progress capture.
        abi::call_at(rdram, ctx, obj_link_and_sound_at, {obj, actor});
        abi::call(rdram, ctx, actor_clear_word40, {singleton::meter_record});
        abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
        singleton::set_bits(rdram, obj + object::flags2, singleton::flags2_dead);
        singleton::start_state(rdram, ctx, obj, actor, singleton::state_dying);
        abi::call_at(rdram, ctx, progress_capture_at, {});
    } else if (end) {
        // A fall to 0 that is not a last hit only releases the slot.
        abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
    }
}

GAME_FUNCTION(actor_g_choose_point) {
    // Argument 0 is not read. The search starts from the creation position, writes the point into
    // chosen_point and returns the index.
    const std::uint32_t actor = arg(ctx, 1);
    store_u32(rdram, chosen_index,
              abi::call(rdram, ctx, actor_nearest_flagged_point,
                        {nav_graph::holder, chosen_points, actor + brain::creation_position, chosen_point}));
}

GAME_FUNCTION(actor_g_count_up) {
    store_u8(rdram, count_up, static_cast<std::uint8_t>(load_s8(rdram, count_up) + 1));
    // Zeroing the entry time restarts the clock that the regen state reads as its time.
    vexo::store_f32(rdram, arg(ctx, 1) + brain::entry_time, 0.0f);
}

// A threshold from 1 to the hit phase + 1. A phase of -1 would divide by zero; it gives the
// threshold of phase 0.
GAME_FUNCTION(actor_g_random_threshold) {
    // For example, phase 2 gives span 3, so the threshold is r mod 3 + 1: that is 1, 2 or 3.
    const std::int32_t span = load_s8(rdram, hit_phase) + 1;
    const auto r = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
    const std::int32_t pick = span == 0 ? 0 : abi::div_s32_unguarded(r, span).remainder;
    store_u8(rdram, cycle_threshold, static_cast<std::uint8_t>(pick + 1));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_g_fixed_threshold) {
    store_u8(rdram, cycle_threshold, fixed_threshold);
}

}  // namespace game
