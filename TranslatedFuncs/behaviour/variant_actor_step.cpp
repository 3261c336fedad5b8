// The variant actor's step handler: its countdowns, the fall out of the world, the variant
// descriptor that owns the state table, the current state's step, the automatic variant
// changes, look-tracking, the damage flash and hazard damage; and the idle timeout.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "hit_calls.hpp"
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
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u32;
using vexo::store_u8;

// Each call of actor_behaviour_a updates the actor's countdowns, drops it when it falls below a
// fixed height, tracks its rising level and its target, and then scales the shared frame-time
// factor. It then runs the variant descriptor picked by the actor's state byte for its current
// state index, which installs a new behaviour table when that changes and runs its step. After
// that come the interval and idle timeouts, the water-driven variant change and the current state
// entry's own step function. The home reset, actor_shared_a, the damage flash, state 6 and
// path-hold flags and two hazard passes follow. The counters run on the frame-time factor, which
// this step overwrites in place halfway through.
constexpr std::uint32_t frame_time_scale = 0x80104E7C;
// Pointer table indexed by the actor's state byte; each descriptor holds an install hook, a step
// hook and three state-table words.
constexpr std::uint32_t variant_descriptors = 0x801069E8;
// Called by address on a fall-out, only for a sub-record whose first word is 1 and an object that
// is not pooled.
constexpr std::uint32_t link_and_sound_at = 0x0029AB64;

// The object's coordinate at position + 4 at or below this height, with hit points left, triggers
// fall_out.
constexpr std::uint32_t fall_out_height = 0x800FBA50;
// The rising level grows by the f64 step while below the cap; once the double sum exceeds the
// limit it is set to the cap exactly.
constexpr std::uint32_t level_cap = 0x800FBA54, level_step = 0x800FBA58, level_limit = 0x800FBA60;  // f32, f64, f64
// Lower and upper bounds passed in f12 and f14 to math_rand_range for the next state-23 interval.
constexpr std::uint32_t interval_low = 0x800FBA68, interval_high = 0x800FBA6C;

// Actor fields.
constexpr std::uint32_t short_countdown = brain::byte_11;
// Incremented each step up to 100, where it stays.
constexpr std::uint32_t step_counter = 0x0CF;            // s8
constexpr std::uint32_t hazard_timer = brain::float_d0;  // below 0: not armed
constexpr std::uint32_t flash_timer = brain::word_d4;    // f32
// While nonzero it drops by the truncated frame factor, and going below 1 clears the held flag.
constexpr std::uint32_t held_countdown = brain::byte_11d;
// Counts down except in the two pause states.
constexpr std::uint32_t attack_pause = 0x174;
constexpr std::uint32_t interval_23 = 0x178;
// idle_first drains first; idle_second drains only after idle_first has gone below zero.
constexpr std::uint32_t idle_first = 0x188, idle_second = 0x18C;
// Nonzero stops the home reset.
constexpr std::uint32_t keep_home = 0x1D4;
constexpr std::uint32_t rising_level = 0x1DC;
// The path state and index share the world reference's first two bytes.
constexpr std::uint32_t path_state = brain::world_ref;      // u8
constexpr std::uint32_t path_index = brain::world_ref + 1;  // s8, -1 none

constexpr std::uint32_t actor_flag_fallen = 0x20;
constexpr std::uint32_t actor_flag_held = 0x400000;
// Both bits are cleared when the tracked target is lost.
constexpr std::uint32_t actor_flags_hit_target = 0xC0000;

// Cleared from the object's flags when it falls out.
constexpr std::uint32_t object_flags_fallen = 0x10000 | 0x2000 | 0x100;
constexpr std::uint32_t object_flag_free_on_fall = object::flag_pooled;
constexpr std::uint32_t object_flag_home_held = 0x20000;
constexpr std::uint32_t object_flag_in_state_6 = object::flag_node_wobble;
constexpr std::uint32_t object_flags2_flash = 0x2;
// Chooses which way change_variant moves the actor.
constexpr std::uint32_t environment_water = 0x1000;  // object word +0x38

// Sub-record.
constexpr std::uint32_t sub_flag_path_hold = 0x400000;  // in word +0x04
// Enables the state-23 interval countdown.
constexpr std::uint32_t sub_flag_interval_23 = 0x40;    // in word +0x18
// Enables actor_a_timeout_check; without it the check returns 0 at once.
constexpr std::uint32_t sub_flag_idle_timeout = 0x100000;

// Variant descriptor.
constexpr std::uint32_t descriptor_install = 0x00, descriptor_step = 0x04, descriptor_tables = 0x08;

// Region record.
constexpr std::uint32_t region_flags = 0x48, region_flag_hazard = 0x80000;
// Copied as a raw word into hazard_timer when the timer is unarmed.
constexpr std::uint32_t region_interval = 0x2C;  // f32
constexpr std::uint32_t region_damage = 0x54;    // u16, units of 256 hit points
constexpr std::uint32_t region_safety = 0x58, region_flag_harmless = 0x4;

// The damage flash's own hit record: class 128 of 119 points and a push of 10.24.
constexpr std::uint32_t flash_damage = 119, flash_push_bits = 0x4123D70A, flash_class = 128;
// Object types that show the flash flag but take no flash hit.
constexpr std::uint16_t flash_immune_types[] = {600, 605};
// For this type a target with fewer than 1 hit point also counts as lost.
constexpr std::uint16_t type_fragile_target = 300;

constexpr std::int8_t state_6 = 6, state_fall_b = 61, state_hurt = 53, state_pause_a = 17, state_pause_b = 18;
constexpr std::int8_t state_corpse = 62, state_path_fixed = 3;

// Reads the shared factor, which actor_behaviour_a scales before the descriptor runs.
float factor(const std::uint8_t* rdram) { return load_f32(rdram, math::frame_time_factor); }
std::int8_t state_of(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s8(rdram, actor + brain::current_id);
}
std::int32_t hit_points(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s32(rdram, actor + brain::hit_points);
}
std::uint32_t sub_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::type_record);
}

// The states from which the interval and idle timeouts may start a new state.
bool busy_state(std::int8_t state) {
    switch (state) {
        case 4:
        case 10:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
            return true;
        default:
            return false;
    }
}

// The float at `at` less the frame-time factor, kept at least 0.
void count_down(std::uint8_t* rdram, std::uint32_t at) {
    // Clamps at zero, e.g. 0.5 less a factor of 2.0 stores 0.
    const float v = load_f32(rdram, at) - factor(rdram);
    store_f32(rdram, at, v < 0.0f ? 0.0f : v);
}

// The set bits are applied before the clear, so a bit in both masks ends up cleared.
void change_flags(std::uint8_t* rdram, std::uint32_t at, std::uint32_t set, std::uint32_t clear) {
    store_u32(rdram, at, (load_u32(rdram, at) | set) & ~clear);
}

void fall_out(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    abi::call(rdram, ctx, objlink_spawn, {obj, 1, obj});
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
    change_flags(rdram, actor + brain::flags, actor_flag_fallen, 0);
    change_flags(rdram, obj + object::flags, 0, object_flags_fallen);
    // The call by address and the free exclude each other, since one needs the pooled flag clear
    // and the other needs it set.
    if (load_s32(rdram, sub_of(rdram, obj)) == 1 &&
        (load_u32(rdram, obj + object::flags) & object_flag_free_on_fall) == 0)
        abi::call_at(rdram, ctx, link_and_sound_at, {obj, actor});
    if ((load_u32(rdram, obj + object::flags) & object_flag_free_on_fall) != 0) abi::call(rdram, ctx, obj_free, {obj});
}

void run_descriptor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    // The state index picks the state byte, and that byte picks the descriptor.
    const std::int32_t byte = load_s8(
        rdram, actor + brain::state_bytes + static_cast<std::uint32_t>(load_s8(rdram, actor + brain::state_index)));
    const std::uint32_t d = load_u32(rdram, variant_descriptors + 4 * static_cast<std::uint32_t>(byte));
    // A zero descriptor skips both install and step.
    if (d == 0) return;
    const std::int8_t index = load_s8(rdram, actor + brain::state_index);
    // An index outside 0 to 2 yields a table of 0.
    const std::uint32_t table =
        index >= 0 && index <= 2 ? load_u32(rdram, d + descriptor_tables + 4 * static_cast<std::uint32_t>(index)) : 0;
    // Install runs only when the selected table differs from the stored one; the step hook runs on
    // every call.
    if (table != load_u32(rdram, actor + brain::behaviour_table)) {
        store_u32(rdram, actor + brain::behaviour_table, table);
        const std::uint32_t install = load_u32(rdram, d + descriptor_install);
        if (install != 0) abi::call_at(rdram, ctx, install, {obj, actor});
    }
    const std::uint32_t step = load_u32(rdram, d + descriptor_step);
    if (step != 0) abi::call_at(rdram, ctx, step, {obj, actor});
}

void change_variant(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    const std::int8_t index = load_s8(rdram, actor + brain::state_index);
    const bool water = (load_u32(rdram, obj + object::mode_bits) & environment_water) != 0;
    const std::int8_t state = state_of(rdram, actor);
    // In water, index 0 heads for state 40 and index 1 for state 42, but only if the third state
    // byte is set and the actor is not already in 40 or 42.
    if ((index == 0 || index == 1) && water) {
        if (state != 40 && state != 42 && load_u8(rdram, actor + brain::state_bytes + 2) != 0)
            start_state(rdram, ctx, obj, actor, index == 1 ? 42 : 40);
    } else if (index == 2 && !water) {
        if (state != 43 && state != 44 && load_u8(rdram, actor + brain::state_bytes) != 0)
            start_state(rdram, ctx, obj, actor, 43);
    }
}

void flash(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    const float timer = load_f32(rdram, actor + flash_timer);
    // A timer at or below zero, or NaN, clears the flash bit.
    if (!(timer > 0.0f)) {
        change_flags(rdram, obj + object::flags2, 0, object_flags2_flash);
        return;
    }
    // While the timer runs, the hit below is delivered on every step, not only once.
    store_f32(rdram, actor + flash_timer, timer - factor(rdram));
    change_flags(rdram, obj + object::flags2, object_flags2_flash, 0);
    const std::uint16_t type = vexo::load_u16(rdram, obj + object::type_id);
    for (const std::uint16_t immune : flash_immune_types)
        if (type == immune) return;
    hit_calls::deliver(rdram, ctx, obj, actor, 0, flash_damage, flash_push_bits, flash_class);
}

void hazard(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, bool first) {
    const std::uint32_t region = load_u32(rdram, obj + object::floor_ref);
    // Without a floor region there is nothing to check.
    if (region == 0) return;
    const std::uint32_t r = abi::call(rdram, ctx, scene_rec136_get, {world::record, region});
    // The check needs the region's hazard flag, live hit points and no harmless bit. After the
    // first pass kills the actor, the second pass stops here.
    if ((load_u32(rdram, r + region_flags) & region_flag_hazard) == 0 || hit_points(rdram, actor) == 0 ||
        (vexo::load_u16(rdram, r + region_safety) & region_flag_harmless) != 0)
        return;
    // Only a negative timer is re-armed, so once the timer reaches 0 it stays there and the damage
    // below repeats on each pass.
    if (load_f32(rdram, actor + hazard_timer) < 0.0f)
        store_u32(rdram, actor + hazard_timer, load_u32(rdram, r + region_interval));
    count_down(rdram, actor + hazard_timer);
    // Damage lands only when the clamped countdown hits exactly 0.
    if (load_f32(rdram, actor + hazard_timer) != 0.0f || hit_points(rdram, actor) <= 0) return;
    // Unsigned subtraction read back as signed catches going below zero. For example, 1000 hit
    // points less 2 units leaves 488, while 4 units gives -24 and kills.
    const std::uint32_t left =
        static_cast<std::uint32_t>(hit_points(rdram, actor)) - 256u * vexo::load_u16(rdram, r + region_damage);
    if (static_cast<std::int32_t>(left) > 0) {
        store_u32(rdram, actor + brain::hit_points, left);
        return;
    }
    store_u32(rdram, actor + brain::hit_points, 0);
    // Only the first of the two passes spawns the link object on death.
    if (first) abi::call(rdram, ctx, objlink_spawn, {obj, 1, obj});
    start_state(rdram, ctx, obj, actor, static_cast<std::uint32_t>(state_hurt));
}

}  // namespace

// a0 object, a1 actor.
GAME_FUNCTION(actor_behaviour_a) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // A hidden object only has its shown-active bits cleared and skips the whole step.
    if ((load_u32(rdram, obj + object::flags) & object::flag_shown) == 0) {
        change_flags(rdram, obj + object::flags, 0, object::flag_shown_active);
        return;
    }

    if (load_u8(rdram, actor + held_countdown) != 0) {
        const auto left =
            static_cast<std::int8_t>(load_u8(rdram, actor + held_countdown) - math::truncate_word(factor(rdram)));
        if (left < 1) {
            store_u8(rdram, actor + held_countdown, 0);
            change_flags(rdram, actor + brain::flags, 0, actor_flag_held);
        } else {
            store_u8(rdram, actor + held_countdown, static_cast<std::uint8_t>(left));
        }
    }

    if (load_f32(rdram, obj + object::position + 4) <= load_f32(rdram, fall_out_height) && hit_points(rdram, actor) > 0)
        fall_out(rdram, ctx, obj, actor);

    const std::uint8_t countdown = load_u8(rdram, actor + short_countdown);
    if (countdown != 0) {
        // A factor that truncates to 0 or 1 still subtracts 1, and larger factors subtract their
        // truncated value.
        const auto n = static_cast<std::int8_t>(math::truncate_word(factor(rdram)));
        const auto left = static_cast<std::int8_t>(countdown - (n >= 2 ? n : 1));
        store_u8(rdram, actor + short_countdown, static_cast<std::uint8_t>(left < 1 ? 0 : left));
    } else if (abi::call(rdram, ctx, math_rand, {}) % 10000 > 9450) {
        store_u8(rdram, actor + short_countdown, 3);
    }

    abi::call(rdram, ctx, actor_held_countdown, {obj, actor});

    // Not in the hurt or second fall state; the step is added in double and compared with the f64
    // limit.
    if (state_of(rdram, actor) != state_hurt && state_of(rdram, actor) != state_fall_b &&
        load_f32(rdram, actor + rising_level) < load_f32(rdram, level_cap)) {
        const double v = static_cast<double>(load_f32(rdram, actor + rising_level)) + vexo::load_f64(rdram, level_step);
        if (v > vexo::load_f64(rdram, level_limit))
            store_u32(rdram, actor + rising_level, load_u32(rdram, level_cap));
        else
            store_f32(rdram, actor + rising_level, static_cast<float>(v));
    }

    const std::uint32_t target = load_u32(rdram, actor + brain::reference_object);
    // Only a target whose sub-record's first word is 1 is checked. Losing it clears the two
    // hit-target bits but keeps the pointer.
    if (target != 0 && load_s32(rdram, sub_of(rdram, target)) == 1) {
        const bool lost = load_s8(rdram, target + object::current_entry_id) == state_corpse ||
                          (load_u32(rdram, target + object::flags) & object::flag_entry_play) == 0 ||
                          (vexo::load_u16(rdram, obj + object::type_id) == type_fragile_target &&
                           load_s32(rdram, target + object::hit_points) < 1);
        if (lost) change_flags(rdram, actor + brain::flags, 0, actor_flags_hit_target);
    }

    const std::int8_t steps = load_s8(rdram, actor + step_counter);
    if (steps <= 99) store_u8(rdram, actor + step_counter, static_cast<std::uint8_t>(steps + 1));

    // The scaled factor is written back to the shared word, so every count_down below this line
    // uses it.
    store_f32(rdram, math::frame_time_factor, factor(rdram) * load_f32(rdram, frame_time_scale));

    run_descriptor(rdram, ctx, obj, actor);

    if (state_of(rdram, actor) != state_pause_a && state_of(rdram, actor) != state_pause_b)
        count_down(rdram, actor + attack_pause);

    // The interval counts down only for sub-records with this flag. When it runs out in a busy
    // state with hit points left, it is refilled at random and state 23 starts.
    if ((load_u32(rdram, sub_of(rdram, obj) + actor_variant::sub_link_flags) & sub_flag_interval_23) != 0) {
        count_down(rdram, actor + interval_23);
        if (hit_points(rdram, actor) != 0 && load_f32(rdram, actor + interval_23) <= 0.0f &&
            busy_state(state_of(rdram, actor))) {
            vexo::set_fpr_f32(ctx, 12, load_f32(rdram, interval_low));
            vexo::set_fpr_f32(ctx, 14, load_f32(rdram, interval_high));
            abi::call(rdram, ctx, math_rand_range, {});
            // math_rand_range returns its float in f0.
            store_f32(rdram, actor + interval_23, vexo::fpr_f32(ctx, 0));
            start_state(rdram, ctx, obj, actor, 23);
        }
    }

    // Its 0 or 1 result is not used here.
    abi::call(rdram, ctx, actor_a_timeout_check, {obj, actor});

    if (hit_points(rdram, actor) != 0) change_variant(rdram, ctx, obj, actor);

    const std::uint32_t entry = load_u32(rdram, actor + brain::current_entry);
    // Word +8 of the current state entry is that state's own step function, called with the object
    // and actor.
    if (entry != 0 && load_u32(rdram, entry + 0x08) != 0)
        abi::call_at(rdram, ctx, load_u32(rdram, entry + 0x08), {obj, actor});

    const std::int8_t index = load_s8(rdram, actor + brain::state_index);
    // When the current index's state byte is 2 and keep_home is 0, the words at creation position
    // +0 and +8 are copied into the frame start and the home-held flag is cleared. The word at +4
    // is not copied.
    if (hit_points(rdram, actor) != 0 &&
        load_s8(rdram, actor + brain::state_bytes + static_cast<std::uint32_t>(index)) == 2 &&
        load_u32(rdram, actor + keep_home) == 0) {
        store_u32(rdram, actor + brain::frame_start_position, load_u32(rdram, actor + brain::creation_position));
        store_u32(rdram, actor + brain::frame_start_position + 8,
                  load_u32(rdram, actor + brain::creation_position + 8));
        change_flags(rdram, obj + object::flags, 0, object_flag_home_held);
    }

    abi::call(rdram, ctx, actor_shared_a, {obj, actor, math::bits(0.0f)});

    flash(rdram, ctx, obj, actor);

    if (state_of(rdram, actor) == state_6)
        change_flags(rdram, obj + object::flags, object_flag_in_state_6, 0);
    else
        change_flags(rdram, obj + object::flags, 0, object_flag_in_state_6);

    // Outside state 3, with the sub-record's path-hold flag and a path index, path state 0 or 1
    // becomes 2 and 3 becomes 4; other values are left alone.
    if (state_of(rdram, actor) != state_path_fixed &&
        (load_u32(rdram, sub_of(rdram, obj) + actor_variant::sub_flags) & sub_flag_path_hold) != 0 &&
        load_s8(rdram, actor + path_index) != -1) {
        const std::uint8_t path = load_u8(rdram, actor + path_state);
        if (path == 0 || path == 1)
            store_u8(rdram, actor + path_state, 2);
        else if (path == 3)
            store_u8(rdram, actor + path_state, 4);
    }

    // Two passes mean the hazard timer drains twice per step.
    hazard(rdram, ctx, obj, actor, true);
    hazard(rdram, ctx, obj, actor, false);
}

// a0 object, a1 actor: v0 = 1 when both idle stages ran out and state 25 started.
GAME_FUNCTION(actor_a_timeout_check) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if ((load_u32(rdram, sub_of(rdram, obj) + actor_variant::sub_link_flags) & sub_flag_idle_timeout) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    // The first stage is stored unclamped; only once it goes below zero is it zeroed and the
    // second stage starts to drain.
    const float first = load_f32(rdram, actor + idle_first) - factor(rdram);
    store_f32(rdram, actor + idle_first, first);
    if (first < 0.0f) {
        store_f32(rdram, actor + idle_first, 0.0f);
        count_down(rdram, actor + idle_second);
    }
    // State 25 starts only with hit points left and only from a busy state.
    if (hit_points(rdram, actor) != 0 && load_f32(rdram, actor + idle_first) <= 0.0f &&
        load_f32(rdram, actor + idle_second) <= 0.0f && busy_state(state_of(rdram, actor))) {
        start_state(rdram, ctx, obj, actor, 25);
        vexo::return_s32(ctx, 1);
        return;
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
