// State routines of the carried object around its use: the use trigger with the rules of
// each carry type, the idle routines, the switch and entry routines, the ready routines with
// their cooldown, the release that ends a use, and the sound of types 5 and 7.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/match_records.hpp"
#include "../world/large_records.hpp"
#include "carry_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Tuning constants of the cartridge data.
constexpr std::uint32_t cooldown_after_retire = 0x800FE454;
// Loaded into float register 12 ahead of the math_rand_b call in idle_restart; the float that call
// leaves in register 0 is then tested against idle_variant_chance.
constexpr std::uint32_t chance_idle = 0x800FE458;
constexpr std::uint32_t rate_switch_step = 0x800FE45C;
constexpr std::uint32_t rate_counter_release = 0x800FE460;
// Divisors of the held time in release_rates: in mode 0 the single constant is used for both
// types, otherwise type 7 takes its own and any other type the type 5 one.
constexpr std::uint32_t release_a_type5 = 0x800FE464, release_a_type7 = 0x800FE468, release_a_single = 0x800FE46C;
constexpr std::uint32_t release_b_type5 = 0x800FE470, release_b_type7 = 0x800FE474, release_b_single = 0x800FE478;
constexpr std::uint32_t release_a_factor = 0x800FE47C;
// Doubles, compared with the float ratio widened to double; a ratio at or below the low bound or
// at or above the high bound is replaced by the matching rate.
constexpr std::uint32_t release_low = 0x800FE480, release_high = 0x800FE490;            // f64
constexpr std::uint32_t release_low_rate = 0x800FE488, release_high_rate = 0x800FE498;  // f32
constexpr std::uint32_t release_rate_type7 = 0x800FE49C;
// Starting value of type 5's second rate, which grows linearly with the held time until it reaches
// release_cap.
constexpr std::uint32_t release_base = 0x800FE4A0;  // f64
constexpr std::uint32_t release_b_factor = 0x800FE4A8;
constexpr std::uint32_t release_cap = 0x800FE4B0;  // f64
constexpr std::uint32_t ready_rate_mode = 0x800FE4C8;
constexpr std::uint32_t cooldown_rate = 0x800FE580;
constexpr std::uint32_t ready_rate = 0x800FE584;
constexpr std::uint32_t chance_idle_fx = 0x800FE5AC;
constexpr std::uint32_t chance_idle_plain = 0x800FE5FC;
constexpr std::uint32_t idle_variant_chance = 0x8010AA4C;
// gate_open refuses every use while this byte is zero, except for type 20, which skips the gate.
constexpr std::uint32_t use_enabled = match_rec::at(match_rec::flag_2e);  // u8

// take_trigger takes one from this count per use, while carry_release only checks that it is still
// at least 1, so a release never consumes it.
constexpr std::uint32_t trigger_counter = 0x240;      // s32 of the counter record
constexpr std::uint32_t controller_feedback = 0x168;  // f32 of the controller record
// When set, the idle routines do not restart the idle entry, though the idle variant in
// idle_restart can still start.
constexpr std::uint32_t keep_entry = 0x400;           // carried object flag: no idle restart
// carry_enter sets this for types 1 and 3 and clears it for every other type.
constexpr std::uint32_t shows_alternate = 0x4000000;  // carried object flag of types 1 and 3
// Only types with this flag can repeat a use from ready or carry_enter while the trigger stays
// held.
constexpr std::uint32_t repeats_use = 0x4;            // type flag
// Exclusion mask for bigrec_select_next, where bit n skips type n (ids taken mod 32); 0x2020000
// sets bits 17 and 25, so reselect never picks those types.
constexpr std::uint32_t reselect_excluded = 0x2020000;
// Types 21 to 23 can start a use only in the armed phase; carry_enter and ready put the phase back
// to ready.
constexpr std::uint32_t use_phase_ready = 1, use_phase_armed = 2;
// carry_idle_12 checks the count of this type, not of the current type.
constexpr std::uint32_t kind_type = 12;

// In these two modes a non-zero selection byte blocks any use, and carry_switch_step returns
// early, playing sound_selection only in mode 5.
constexpr std::uint32_t mode_selection_quiet = 4, mode_selection_sound = 5;
constexpr std::uint32_t sound_selection = 15027;
constexpr std::uint32_t sound_retire = 4059;
constexpr std::uint32_t sound_type5 = 3100, sound_type7 = 3750;

// Effect type ranges of the use rules, as (non-zero modes, mode 0).
struct FxRange {
    // low and high are used when the mode word is non-zero, the single pair when carry::mode_zero
    // holds.
    std::uint32_t low, high, low_single, high_single;
};
constexpr FxRange fx_placed{4019, 4019, 46, 46};
constexpr FxRange fx_placing{4018, 4018, 45, 45};
// Spans both the placing and the placed range, so carry_idle_fx waits until neither kind of effect
// is left.
constexpr FxRange fx_placed_any{4018, 4019, 45, 46};
constexpr FxRange fx_thrown{4004, 4004, 48, 50};

// Only the values 4 and 5 of this word are tested in this file.
std::uint32_t mode(const std::uint8_t* rdram) { return load_u32(rdram, play_mode::multiplayer); }

// A result of 0 means no effect in the range; every caller reads it that way.
std::uint32_t find_fx(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large, const FxRange& r) {
    const bool single = carry::mode_zero(rdram);
    return abi::call(rdram, ctx, fx_find_in_range,
                     {carry::fx_system, large, single ? r.low_single : r.low, single ? r.high_single : r.high});
}

// Retires the element before detaching it.
void retire_fx(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element) {
    abi::call(rdram, ctx, fx_element_retire, {element});
    abi::call(rdram, ctx, fx_element_detach, {element});
}

// Any non-zero result counts as having a count; carry_release also checks for exactly 1 to pick
// the last-use entry.
bool has_count(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large, std::uint32_t type) {
    return abi::call(rdram, ctx, obj_type_short, {large, type}) != 0;
}
bool current_has_count(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large) {
    return has_count(rdram, ctx, large, static_cast<std::uint32_t>(carry::current_type(rdram, large)));
}

// Writes the pending type that bigrec_select_next picks: first above, then below, then the default
// type, with the types in reselect_excluded skipped.
void reselect(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large) {
    store_u32(rdram, large + bigrec::restored_type,
              abi::call(rdram, ctx, bigrec_select_next, {large, 0, reselect_excluded}));
}

// Runs carry_try_use through the ABI; true only when it returned 1, meaning entry_use has started.
bool try_use(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried) {
    return abi::call(rdram, ctx, carry_try_use, {carried, carry::actor_of(carried)}) == 1;
}

// The trigger of a use: the buttons, or one count of the counter record.
bool take_trigger(std::uint8_t* rdram, std::uint32_t large) {
    // A player-driven record reads the held buttons and uses nothing up; an AI-driven one spends a
    // count instead, so with a counter of 2 two calls succeed and the third fails.
    if (load_u32(rdram, large + bigrec::ai_driven) == 0) return carry::trigger_held(rdram, large);
    const std::uint32_t counter = load_u32(rdram, large + bigrec::ai) + trigger_counter;
    const std::int32_t n = load_s32(rdram, counter);
    if (n < 1) return false;
    store_u32(rdram, counter, static_cast<std::uint32_t>(n - 1));
    return true;
}

// Checks in order: cooldown still running, no count for the current type, a selection in modes 4
// or 5, look lock, and use disabled.
bool gate_open(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t large) {
    if (load_f32(rdram, actor + carry::cooldown) > 0.0f) return false;
    if (!current_has_count(rdram, ctx, large)) return false;
    const std::uint32_t m = mode(rdram);
    if (carry::selection_byte(rdram, large) != 0 && (m == mode_selection_quiet || m == mode_selection_sound))
        return false;
    if (load_u32(rdram, large + bigrec::look_lock) != 0) return false;
    return vexo::load_u8(rdram, use_enabled) != 0;
}

// start lets the use go ahead if the trigger came, refuse just returns 0, and cooldown returns 0
// after setting the cooldown that follows a retire.
enum class UseRule { start, refuse, cooldown };

// The trigger has already been taken here, so for an AI-driven record a count is used up even when
// the rule refuses; some rules act on the trigger themselves, retiring or destroying something,
// and answer cooldown.
UseRule rule_of_type(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t large, bool trigger) {
    const std::int32_t type = carry::current_type(rdram, large);
    switch (type) {
        case 1:
        case 3:
            // Types 1 and 3 can be used only while the record's effect_end_flag is non-zero.
            return load_u32(rdram, large + bigrec::effect_end_flag) != 0 ? UseRule::start : UseRule::refuse;
        // A trigger while a placed effect exists retires it with a sound. While an effect is still
        // being placed the use is refused. Since carry_try_use lets type 20 past gate_open, the
        // cooldown is checked here only for starting a new use.
        case 20: {
            const std::uint32_t placed = find_fx(rdram, ctx, large, fx_placed);
            if (placed != 0 && trigger) {
                abi::call(rdram, ctx, snd_req_server_a_ex, {sound_retire});
                retire_fx(rdram, ctx, placed);
                return UseRule::cooldown;
            }
            if (find_fx(rdram, ctx, large, fx_placing) != 0) return UseRule::refuse;
            return load_f32(rdram, actor + carry::cooldown) > 0.0f ? UseRule::refuse : UseRule::start;
        }
        case 22:
        case 23: {
            // With the record's 15ac flag set, a trigger destroys the linked saved record instead
            // of starting a use.
            if (abi::call(rdram, ctx, obj_flag_15ac, {large}) != 0 && trigger) {
                abi::call(rdram, ctx, obj_destroy, {load_u32(rdram, large + bigrec::link_saved_record)});
                return UseRule::cooldown;
            }
            const std::uint32_t thrown = find_fx(rdram, ctx, large, fx_thrown);
            if (thrown != 0 && trigger) {
                retire_fx(rdram, ctx, thrown);
                return UseRule::cooldown;
            }
            // Without a retire, types 22 and 23 follow type 21's rule.
            [[fallthrough]];
        }
        case 21:
            // The use starts only in the armed phase and only while no thrown effect exists.
            return load_s32(rdram, large + bigrec::word_ee4) == static_cast<std::int32_t>(use_phase_armed) &&
                           find_fx(rdram, ctx, large, fx_thrown) == 0
                       ? UseRule::start
                       : UseRule::refuse;
        case 24:
            return load_f32(rdram, actor + carry::timer) > 0.0f ? UseRule::refuse : UseRule::start;
        // States 15, 16 and 17 refuse the use even when word_ef0 is set.
        case 25: {
            const std::int32_t state = load_s32(rdram, large + bigrec::player_state);
            return load_u32(rdram, large + bigrec::word_ef0) != 0 && state != 15 && state != 16 && state != 17
                       ? UseRule::start
                       : UseRule::refuse;
        }
        default:
            return UseRule::start;
    }
}

// The idle routines' common part: a restart of the idle entry unless the object keeps its
// entry, and now and then the idle variant.
void idle_restart(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried, std::uint32_t chance) {
    // A use that starts ends the idle work for this call.
    if (try_use(rdram, ctx, carried)) return;
    const std::uint32_t large = carry::large_of(rdram, carried);
    if ((load_u32(rdram, carried + object::flags) & keep_entry) == 0)
        carry::start_entry(rdram, ctx, carried,
                           static_cast<std::uint32_t>(carry::state_half(rdram, large, carry::state_idle_entry)));
    vexo::set_fpr_f32(ctx, 12, load_f32(rdram, chance));
    abi::call(rdram, ctx, math_rand_b, {});
    // The variant entry starts when idle_variant_chance exceeds the value returned in float
    // register 0.
    if (load_f32(rdram, idle_variant_chance) > vexo::fpr_f32(ctx, 0))
        carry::start_entry(rdram, ctx, carried, carry::entry_idle_variant);
}

bool may_repeat(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried, std::uint32_t large) {
    // try_use runs only for repeating types, because of the short-circuit, and it may start
    // entry_use itself.
    return (carry::type_flags(rdram, large) & repeats_use) != 0 && try_use(rdram, ctx, carried) &&
           current_has_count(rdram, ctx, large) && carry::trigger_held(rdram, large) &&
           carry::selection_byte(rdram, large) == 0;
}

void ready(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rate) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    // Nothing happens until the actor's animation has finished a cycle.
    if (vexo::load_u8(rdram, actor + brain::finished_count) == 0) return;
    // The count is asked before the trigger here: a use of type 20 without a count retires nothing.
    if (!(load_f32(rdram, actor + carry::cooldown) > 0.0f) && (carry::type_flags(rdram, large) & repeats_use) != 0 &&
        current_has_count(rdram, ctx, large) && try_use(rdram, ctx, carried) && carry::trigger_held(rdram, large) &&
        carry::selection_byte(rdram, large) == 0) {
        // Clearing the finished count and setting both ids to 0xFF makes the next call wait for
        // the new entry's animation to cycle.
        vexo::store_u8(rdram, actor + brain::finished_count, 0);
        vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
        vexo::store_u8(rdram, actor + brain::current_id, 0xFF);
        carry::start_entry(rdram, ctx, carried, carry::entry_use);
        // The cooldown equals the caller's rate constant times the type's use scale, so
        // carry_ready and carry_ready_mode differ only in this rate.
        store_f32(rdram, actor + carry::cooldown, load_f32(rdram, rate) * carry::use_scale(rdram, large));
        abi::call(rdram, ctx, bigrec_apply_kind, {large});
        return;
    }
    // Without a repeat the record goes back to the ready phase with its phase timer at zero.
    store_u32(rdram, large + bigrec::word_ee4, use_phase_ready);
    store_f32(rdram, large + bigrec::use_phase_time, 0.0f);
    carry::start_entry(rdram, ctx, carried, carry::entry_ready);
}

// The use rates after a use of type 5 or 7 held for the actor's time in state.
void release_rates(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t large, std::int32_t type) {
    // An AI-driven record gets the same constant for both rates, whatever its held time.
    if (load_u32(rdram, large + bigrec::ai_driven) != 0) {
        const float rate = load_f32(rdram, rate_counter_release);
        store_f32(rdram, large + bigrec::use_rate_a, rate);
        store_f32(rdram, large + bigrec::use_rate_b, rate);
        return;
    }
    const bool single = carry::mode_zero(rdram);
    const float a = load_f32(rdram, single ? release_a_single : type == 7 ? release_a_type7 : release_a_type5);
    const float b = load_f32(rdram, single ? release_b_single : type == 7 ? release_b_type7 : release_b_type5);
    const float held = load_f32(rdram, actor + brain::entry_time);
    // A held time of 2 with a times the factor equal to 4 gives r = 0.5, which stays as rate_a
    // unless it falls outside the bounds.
    const float r = held / (a * load_f32(rdram, release_a_factor));
    float rate_a = r;
    if (static_cast<double>(r) <= load_f64(rdram, release_low))
        rate_a = load_f32(rdram, release_low_rate);
    else if (static_cast<double>(r) >= load_f64(rdram, release_high))
        rate_a = load_f32(rdram, release_high_rate);
    store_f32(rdram, large + bigrec::use_rate_a, rate_a);
    // Type 7 keeps this fixed second rate; only type 5 computes its own.
    float rate_b = load_f32(rdram, release_rate_type7);
    if (type == 5) {
        const double base = load_f64(rdram, release_base);
        // base * (1 + held / (b * factor)): with base 1, held 3 and a divisor of 6 this gives 1.5,
        // and release_cap limits the result.
        const auto grown = static_cast<float>(
            base * static_cast<double>(held) / static_cast<double>(b * load_f32(rdram, release_b_factor)) + base);
        const double cap = load_f64(rdram, release_cap);
        rate_b = static_cast<double>(grown) < cap ? grown : static_cast<float>(cap);
    }
    store_f32(rdram, large + bigrec::use_rate_b, rate_b);
}

}  // namespace

namespace carry {

// Blocked while current_rec_field38 returns non-zero or the record's no_hit_time is still
// positive.
bool use_blocked(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large) {
    return abi::call(rdram, ctx, current_rec_field38, {}) != 0 || load_f32(rdram, large + bigrec::no_hit_time) > 0.0f;
}

// Resets the actor's ids and finished count and the object's use-end half before the ready entry
// starts, the same reset that ready applies before a repeat.
void force_ready(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried) {
    const std::uint32_t actor = actor_of(carried);
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    vexo::store_u8(rdram, actor + brain::current_id, 0xFF);
    vexo::store_u8(rdram, actor + brain::finished_count, 0);
    vexo::store_u16(rdram, carried + use_end_half, 0xFFFF);
    start_entry(rdram, ctx, carried, entry_ready);
}

// Fires the given effect id only when the use is not blocked; otherwise the object goes back to
// ready.
void use_or_stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried, std::uint32_t id) {
    const std::uint32_t large = large_of(rdram, carried);
    if (use_blocked(rdram, ctx, large))
        force_ready(rdram, ctx, carried);
    else
        abi::call(rdram, ctx, bigrec_fire, {large, id});
}

}  // namespace carry

// a0 carried object, a1 its actor: v0 1 when the trigger started the use (entry 4).
GAME_FUNCTION(carry_try_use) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    // Type 20 bypasses the whole gate, so it can retire its placed effect with no count left,
    // during a selection or while use is disabled.
    if (!gate_open(rdram, ctx, actor, large) && carry::current_type(rdram, large) != 20)
        return vexo::return_s32(ctx, 0);
    // Taken before the type rule so the rule can act on it; for AI-driven records this spends a
    // count.
    const bool trigger = take_trigger(rdram, large);
    switch (rule_of_type(rdram, ctx, actor, large, trigger)) {
        case UseRule::cooldown:
            // A retire or destroy also starts the fixed cooldown in place of the type's own.
            store_f32(rdram, actor + carry::cooldown, load_f32(rdram, cooldown_after_retire));
            return vexo::return_s32(ctx, 0);
        case UseRule::refuse:
            return vexo::return_s32(ctx, 0);
        case UseRule::start:
            break;
    }
    // A start rule without a trigger does nothing.
    if (!trigger) return vexo::return_s32(ctx, 0);
    carry::start_entry(rdram, ctx, carried, carry::entry_use);
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    vexo::return_s32(ctx, 1);
}

// a0 carried object, a1 its actor: a type whose kind is used up gives way to the next one.
GAME_FUNCTION(carry_idle) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t large = carry::large_of(rdram, carried);
    // A used-up type is replaced before the idle restart and any use attempt, so the use tries the
    // new pending type's rules.
    if (!current_has_count(rdram, ctx, large)) reselect(rdram, ctx, large);
    idle_restart(rdram, ctx, carried, chance_idle);
}

// The same, reselecting only once the type's placed effects are gone.
GAME_FUNCTION(carry_idle_fx) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t large = carry::large_of(rdram, carried);
    // A used-up type stays selected while any of its placing or placed effects remain.
    if (!current_has_count(rdram, ctx, large) && find_fx(rdram, ctx, large, fx_placed_any) == 0)
        reselect(rdram, ctx, large);
    idle_restart(rdram, ctx, carried, chance_idle_fx);
}

// Never reselects, even when the count is gone.
GAME_FUNCTION(carry_idle_plain) { idle_restart(rdram, ctx, vexo::arg_u32(ctx, 0), chance_idle_plain); }

// Idle that goes to the ready entry once its animation has cycled.
GAME_FUNCTION(carry_idle_b) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    if (!current_has_count(rdram, ctx, large)) reselect(rdram, ctx, large);
    if (try_use(rdram, ctx, carried)) return;
    const std::int16_t idle = carry::state_half(rdram, large, carry::state_idle_entry);
    // Idle entry 2 is never restarted here, unlike in idle_restart.
    if ((load_u32(rdram, carried + object::flags) & keep_entry) == 0 && idle != 2)
        carry::start_entry(rdram, ctx, carried, static_cast<std::uint32_t>(idle));
    // A finished cycle moves on to the ready entry even after an idle restart in the same call.
    if (vexo::load_u8(rdram, actor + brain::finished_count) != 0)
        carry::start_entry(rdram, ctx, carried, carry::entry_ready);
}

// Idle of the types that use the kind of type 12.
GAME_FUNCTION(carry_idle_12) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t large = carry::large_of(rdram, carried);
    // Returns straight after reselecting, so that call neither tries a use nor restarts the idle
    // entry.
    if (!has_count(rdram, ctx, large, kind_type)) return reselect(rdram, ctx, large);
    if (!try_use(rdram, ctx, carried) && (load_u32(rdram, carried + object::flags) & keep_entry) == 0)
        carry::start_entry(rdram, ctx, carried,
                           static_cast<std::uint32_t>(carry::state_half(rdram, large, carry::state_idle_entry)));
}

// a0 carried object, a1 its actor: routine of the switch entry.
GAME_FUNCTION(carry_switch_step) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    const bool cycled = vexo::load_u8(rdram, actor + brain::finished_count) != 0;
    // Reselects only after the switch animation has cycled.
    if (cycled && !current_has_count(rdram, ctx, large)) reselect(rdram, ctx, large);
    const std::uint32_t controller = load_u32(rdram, large + bigrec::pad);
    // The controller's feedback value is zeroed whenever a controller record is attached.
    if (controller != 0) store_f32(rdram, controller + controller_feedback, 0.0f);
    store_u32(rdram, actor + carry::word_174, 0);
    if (carry::selection_byte(rdram, large) != 0) {
        const std::uint32_t m = mode(rdram);
        if (m == mode_selection_quiet) return;
        if (m == mode_selection_sound) {
            // Mode 5 plays the selection sound on a newly pressed trigger, passing the three
            // position words and the position's address.
            if ((load_u32(rdram, large + bigrec::buttons_new) & carry::trigger_button) != 0) {
                const std::uint32_t at = large + object::position;
                abi::call(rdram, ctx, snd_req_server_a,
                          {sound_selection, load_u32(rdram, at), load_u32(rdram, at + 4), load_u32(rdram, at + 8), at,
                           0xFFFFFFFFu});
            }
            return;
        }
    }
    const std::int16_t idle = carry::state_half(rdram, large, carry::state_idle_entry);
    // Idle entries 1 and 7 never complete a switch through this routine.
    if (idle != 1 && idle != 7 && vexo::load_u8(rdram, actor + brain::finished_count) != 0) {
        carry::switch_to_pending(rdram, ctx, carried, rate_switch_step);
        carry::start_entry(rdram, ctx, carried, carry::entry_after_switch);
    }
}

// a0 carried object, a1 its actor: routine of the entry after a switch.
GAME_FUNCTION(carry_enter) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    const std::int32_t type = carry::current_type(rdram, large);
    const std::uint32_t flags = load_u32(rdram, carried + object::flags);
    // The alternate flag follows the type each time the entry runs.
    store_u32(rdram, carried + object::flags,
              type == 1 || type == 3 ? flags | shows_alternate : flags & ~shows_alternate);
    // The phase fields and spin values are reset on every call, even before the animation has
    // cycled.
    store_u32(rdram, large + bigrec::word_ee4, use_phase_ready);
    store_u32(rdram, large + bigrec::word_ef0, 0);
    store_f32(rdram, large + bigrec::use_phase_time, 0.0f);
    store_f32(rdram, actor + carry::spin_angle, 0.0f);
    store_f32(rdram, actor + carry::spin_rate, 0.0f);
    if (vexo::load_u8(rdram, actor + brain::finished_count) == 0) return;
    // A repeating type with the trigger still held goes straight back into the use, otherwise to
    // ready.
    carry::start_entry(rdram, ctx, carried,
                       may_repeat(rdram, ctx, carried, large) ? carry::entry_use : carry::entry_ready);
}

// a0 carried object, a1 its actor: once the animation has cycled, a held trigger repeats the
// use after the cooldown, else the object is ready.
GAME_FUNCTION(carry_ready) { ready(rdram, ctx, ready_rate); }
GAME_FUNCTION(carry_ready_mode) {
    // Mode 0 skips the repeat logic: once the animation cycles, the object goes straight to the
    // used entry.
    if (carry::mode_zero(rdram)) {
        const std::uint32_t carried = vexo::arg_u32(ctx, 0);
        if (vexo::load_u8(rdram, vexo::arg_u32(ctx, 1) + brain::finished_count) != 0)
            carry::start_entry(rdram, ctx, carried, carry::entry_used);
        return;
    }
    ready(rdram, ctx, ready_rate_mode);
}

// a0 carried object, a1 its actor: the cooldown of the current type, and its use applied.
GAME_FUNCTION(carry_cooldown_start) {
    const std::uint32_t large = carry::large_of(rdram, vexo::arg_u32(ctx, 0));
    // Same product as in ready, but always with cooldown_rate and with no wait for the animation.
    store_f32(rdram, vexo::arg_u32(ctx, 1) + carry::cooldown,
              load_f32(rdram, cooldown_rate) * carry::use_scale(rdram, large));
    abi::call(rdram, ctx, bigrec_apply_kind, {large});
}

// a0 carried object, a1 its actor: a released trigger ends the use.
GAME_FUNCTION(carry_release) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    const std::int32_t type = carry::current_type(rdram, large);
    // Type 6 ends its use at once, held trigger or not.
    if (type != 6) {
        const bool held = load_u32(rdram, large + bigrec::ai_driven) == 0
                              ? carry::trigger_held(rdram, large)
                              : load_s32(rdram, load_u32(rdram, large + bigrec::ai) + trigger_counter) >= 1;
        if (held) return;
    }
    // The kind is applied before the block check, so a blocked release still applies it.
    abi::call(rdram, ctx, bigrec_apply_kind, {large});
    // A blocked release skips the rates and goes to ready with the ids reset.
    if (carry::use_blocked(rdram, ctx, large)) return carry::force_ready(rdram, ctx, carried);
    if (type == 5 || type == 7) release_rates(rdram, actor, large, type);
    const auto count =
        static_cast<std::int32_t>(abi::call(rdram, ctx, obj_type_short, {large, static_cast<std::uint32_t>(type)}));
    // A count of exactly 1 picks the last-use entry; any other value picks the plain used entry.
    carry::start_entry(rdram, ctx, carried, count == 1 ? carry::entry_used_last : carry::entry_used);
}

// a0 carried object: the use sound of types 5 and 7.
GAME_FUNCTION(carry_type_sound) {
    const std::int32_t type = carry::current_type(rdram, carry::large_of(rdram, vexo::arg_u32(ctx, 0)));
    // Types other than 5 and 7 play nothing.
    if (type == 5)
        abi::call(rdram, ctx, snd_req_server_a_ex, {sound_type5});
    else if (type == 7)
        abi::call(rdram, ctx, snd_req_server_a_ex, {sound_type7});
}

// a0 carried object, a1 its actor, a2 effect id.
GAME_FUNCTION(carry_use_or_stop) { carry::use_or_stop(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2)); }

}  // namespace game
