// The value items of the set-up options screen. Four step a game-state word with auto-repeat:
// a single press wraps round the ends, a held direction stops at them. The mode item steps the
// selected mode and plays its sound once the choice settles; the preset item steps the option
// preset, keeping the player's own set (the last preset) when it is left.

#include <bit>
#include <cstdint>

#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "menu_screen_records.hpp"
#include "menu_screen_steps.hpp"
#include "repeat_steps.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace md = game_state::mode_data;
namespace ms = menu_screen;
using ms::call;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_s8;
using vexo::load_u32;

// Each of the four auto-repeat handlers passes its message through repeat_item. That helper feeds
// create, tick, focus and left/right messages to the shared repeat machinery, and it hands back a
// Step only when a step-up or step-down message arrives. The handler then gets the next value from
// its next_ helper, stores it, and plays the change sound if a watched word moved. The limit and
// time items share store_paired, so stepping one of them off never leaves both off. The mode item
// counts down a float delay in its local data on ticks, and the preset item saves and restores the
// player's own option block around the preset defaults.
constexpr std::uint32_t repeat_size = 8;
// Entries run from 1 to 25. next_entry wraps between these two ends on a single press and stops at
// them when the direction is held.
constexpr std::int32_t entry_first = 1;
constexpr std::int32_t entry_last = 25;
// Extra minutes: 11 stands between 0 and 1 in the order the item steps through.
constexpr std::int32_t extra_last = 10;
// Stepping up therefore runs 0, 11, 1, 2, ..., 10. A single press past 10 returns to 0, while a
// held step stays at 10.
constexpr std::int32_t extra_between = 11;
// Presets run from 1 to 18. The last one has its options saved and restored rather than filled
// from defaults.
constexpr std::int32_t preset_custom = 18;
// The value the hidden button combination forces. Minutes store it as is, and the limit rounds it
// down to a multiple of the mode's step.
constexpr std::int32_t most_value = 9999;
// A limit or time kind equal to this lets a step below the minimum, or a single press past the
// maximum, reach 0 (off). A kind of 0 makes the item inactive instead.
constexpr std::int32_t kind_may_be_off = 1;

// Handler addresses that the items hand to ui_defer_call.
constexpr std::uint32_t open_entry_select = 0x004195C8;
constexpr std::uint32_t open_mode_select = 0x00419570;
constexpr std::uint32_t open_preset_screen = 0x004197DC;
constexpr std::uint32_t open_preset_counted = 0x00419A60;
// Where the limit item divides by the mode's step.
constexpr std::uint32_t limit_division = 0x00437C08;

// Game data floats.
constexpr std::uint32_t mode_sound_first_delay = 0x800F7858;
// Both are read as floats into the mode item's local word. The first is read on activate, and this
// one after each mode change, postponing the mode's sound.
constexpr std::uint32_t mode_sound_delay = 0x800F785C;

using screen_helpers::bits;

// Writes a signed value through the unsigned store, keeping its bit pattern.
void store_s32(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u32(rdram, addr, static_cast<std::uint32_t>(value));
}

// Looks up the record of the selected mode. The limit and time items read their kind, bounds, step
// and defaults from it.
std::uint32_t mode_record(std::uint8_t* rdram, MipsContext* ctx) {
    return call(rdram, ctx, find_record48, {load_u32(rdram, gs::state_selected_mode)});
}

// True only when the first pad's button word equals the combination exactly, so holding one extra
// button defeats it.
bool hidden_combination_held(const std::uint8_t* rdram) {
    return load_u32(rdram, ms::first_pad_buttons) == ms::setup_max_combination;
}

void sound_change(std::uint8_t* rdram, MipsContext* ctx) { call(rdram, ctx, ui_play_sound_516, {}); }

// A step of an auto-repeat item: up or down, and whether it wraps (a single press) or stops.
struct Step {
    // Set for the step-up message, clear for step-down.
    bool up;
    // Set when the step message's third argument is nonzero, which the items treat as a single
    // press.
    bool wrap;
};

// The messages the four auto-repeat items share; returns the step of a message 27 or 28.
bool repeat_item(std::uint8_t* rdram, MipsContext* ctx, Step& step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // The item's 8 bytes of local data hold the repeat state that ui_input_repeat and repeat_steps
    // work on. The same block is fetched on every message.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, repeat_size});
    if (msg == uimsg::create) {
        // Cleared on create, before ui_zero8, so the repeat state starts from zero.
        call(rdram, ctx, memset, {local, 0, repeat_size});
        call(rdram, ctx, ui_zero8, {local});
    } else if (msg == uimsg::tick) {
        const std::uint32_t buttons = call(rdram, ctx, ui_active_buttons, {});
        // The word at a2 is passed as the tick's time, along with the active buttons and obj.
        call(rdram, ctx, ui_input_repeat, {local, load_u32(rdram, a2), buttons, obj, 0});
    } else if (msg == uimsg::focus_lost) {
        repeat_steps::stop(rdram, ctx, local);
    } else if (msg == uimsg::navigate_left || msg == uimsg::navigate_right) {
        // Left and right are turned into the step-up and step-down messages; the value itself is
        // never changed here.
        repeat_steps::step(rdram, ctx, obj, msg, ms::msg_step_up, ms::msg_step_down, 1, local);
    } else if (msg == ms::msg_step_up || msg == ms::msg_step_down) {
        // step is written only on this path. Every other message returns false and leaves the
        // caller's zeroed Step untouched.
        step = {msg == ms::msg_step_up, a2 != 0};
        return true;
    }
    return false;
}

// Example: from 25 up, a single press gives 26 and wraps to 1, while a held step clamps to 25.
// From 1 down, a single press gives 25 and a held step stays at 1.
std::int32_t next_entry(std::int32_t v, Step step) {
    const std::int32_t n = v + (step.up ? 1 : -1);
    if (step.wrap) return n < entry_first ? entry_last : n > entry_last ? entry_first : n;
    return n < entry_first + 1 ? entry_first : n > entry_last ? entry_last : n;
}

// The limit's next value; `most` stands for the hidden combination's value.
std::int32_t next_limit(std::uint8_t* rdram, std::uint32_t rec, Step step) {
    const std::int32_t kind = load_s32(rdram, rec + md::limit_kind);
    const std::int32_t s = load_s8(rdram, rec + md::limit_step);
    // Example: with a step of 5, 9999 / 5 = 1999, so the result is 9995 and stays on the step's
    // grid.
    if (hidden_combination_held(rdram)) return abi::div_s32(most_value, s, limit_division).quotient * s;
    const std::int32_t v = load_s32(rdram, gs::state_mode_limit);
    const std::int32_t min = load_s8(rdram, rec + md::limit_min);
    const std::int32_t max = load_s16(rdram, rec + md::limit_max);
    const std::int32_t l = step.up ? s : -s;
    // A value of 0 means off. Up goes to the minimum, a single press down wraps to the maximum,
    // and a held step down stays off.
    if (v == 0) return step.up ? min : step.wrap ? max : 0;
    if (v > min) {
        // Inside the range, and going down from anywhere above min, the value moves by one step.
        if (v < max || !step.up) return v + l;
        // At or past max going up, a single press leaves to off (kind 1) or to min, and a held
        // step stays at max. Example: min 5, max 50, step 5, kind 1, v 50, single press up gives
        // 0.
        return step.wrap ? (kind == kind_may_be_off ? 0 : min) : max;
    }
    if (step.up) return v + l;
    // At or below min going down, kind 1 goes off. Otherwise a single press wraps to max and a
    // held step stays at min.
    return kind == kind_may_be_off ? 0 : step.wrap ? max : min;
}

// The same walk as next_limit, but with a step of one and no hidden combination; the minutes
// handler applies that combination itself.
std::int32_t next_minutes(std::uint8_t* rdram, std::uint32_t rec, Step step) {
    const std::int32_t kind = load_s32(rdram, rec + md::time_kind);
    const std::int32_t v = load_s32(rdram, gs::state_mode_minutes);
    const std::int32_t min = load_s8(rdram, rec + md::time_min);
    const std::int32_t max = load_s8(rdram, rec + md::time_max);
    if (v == 0) return step.up ? min : step.wrap ? max : 0;
    if (v > min) {
        if (v < max || !step.up) return v + (step.up ? 1 : -1);
        return step.wrap ? (kind == kind_may_be_off ? 0 : min) : max;
    }
    if (step.up) return v + 1;
    return kind == kind_may_be_off ? 0 : step.wrap ? max : min;
}

// Example of single presses up: 0, 11, 1, 2, ..., 10, 0. Going down reverses the order, and 0 goes
// to 10 on a single press but stays 0 when held.
std::int32_t next_extra(std::int32_t v, Step step) {
    if (step.up) {
        if (v == 0) return extra_between;
        if (v == extra_between) return 1;
        if (v == extra_last) return step.wrap ? 0 : extra_last;
        return v + 1;
    }
    if (v == 0) return step.wrap ? extra_last : 0;
    if (v == extra_between) return 0;
    if (v == 1) return extra_between;
    return v - 1;
}

// Stores a limit or time value; switching one off switches the other on when it is off too.
void store_paired(std::uint8_t* rdram, std::uint32_t word, std::int32_t value, std::uint32_t other,
                  std::int32_t other_default) {
    store_s32(rdram, word, value);
    // Example: the limit is stepped to 0 while the minutes are already 0, so the minutes take the
    // mode's default. This path never leaves both words at 0.
    if (value == 0 && load_s32(rdram, other) == 0) store_s32(rdram, other, other_default);
}

// Compares both words with their values from before the step, so the sound also plays when only
// the partner was switched on.
bool paired_words_changed(const std::uint8_t* rdram, std::int32_t limit, std::int32_t minutes) {
    return load_s32(rdram, gs::state_mode_limit) != limit || load_s32(rdram, gs::state_mode_minutes) != minutes;
}

void set_inactive(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, bool inactive) {
    call(rdram, ctx, ui_obj_set_inactive, {obj, inactive ? 1u : 0u});
}

// Copies the options block one 32-bit word at a time.
void copy_options(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t i = 0; i < gs::mode_options::size; i += 4)
        vexo::store_u32(rdram, to + i, load_u32(rdram, from + i));
}

}  // namespace

GAME_FUNCTION(scr_entry_value_handler) {
    Step step{};
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (repeat_item(rdram, ctx, step)) {
        const std::int32_t v = load_s32(rdram, gs::state_entry_current);
        const std::int32_t n = next_entry(v, step);
        store_s32(rdram, gs::state_entry_current, n);
        // No sound plays when a held step stops at an end and the value stays the same.
        if (n != v) sound_change(rdram, ctx);
    } else if (msg == uimsg::action_b) {
        // action_b clears the confirmed and chosen entry words before the entry selection is
        // deferred.
        store_s32(rdram, gs::state_entry_confirmed, 0);
        store_s32(rdram, gs::state_entry_chosen, 0);
        call(rdram, ctx, ui_defer_and_drop, {0});
        call(rdram, ctx, ui_defer_call, {open_entry_select});
    }
    // Every message returns 0.
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_limit_value_handler) {
    Step step{};
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const bool stepping = repeat_item(rdram, ctx, step);
    // Layout and step messages both need the mode record; a limit kind of 0 means the mode has no
    // limit.
    if (msg == uimsg::layout || stepping) {
        const std::uint32_t rec = mode_record(rdram, ctx);
        const bool off = load_s32(rdram, rec + md::limit_kind) == 0;
        if (msg == uimsg::layout) {
            // The item is greyed out on layout. Steps are ignored while the kind is 0.
            set_inactive(rdram, ctx, obj, off);
        } else if (!off) {
            // Both words are read before the store, so paired_words_changed can see a change to
            // either one.
            const std::int32_t limit = load_s32(rdram, gs::state_mode_limit);
            const std::int32_t minutes = load_s32(rdram, gs::state_mode_minutes);
            // store_paired may switch the minutes on with the mode's default when the limit goes
            // off.
            store_paired(rdram, gs::state_mode_limit, next_limit(rdram, rec, step), gs::state_mode_minutes,
                         load_s8(rdram, rec + md::default_minutes));
            if (paired_words_changed(rdram, limit, minutes)) sound_change(rdram, ctx);
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_minutes_value_handler) {
    Step step{};
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const bool stepping = repeat_item(rdram, ctx, step);
    if (msg == uimsg::layout || stepping) {
        const std::uint32_t rec = mode_record(rdram, ctx);
        const bool off = load_s32(rdram, rec + md::time_kind) == 0;
        if (msg == uimsg::layout) {
            set_inactive(rdram, ctx, obj, off);
        } else if (!off) {
            const std::int32_t limit = load_s32(rdram, gs::state_mode_limit);
            const std::int32_t minutes = load_s32(rdram, gs::state_mode_minutes);
            // The hidden combination sets the minutes to 9999 directly, bypassing both the range
            // walk and the pairing rule.
            if (hidden_combination_held(rdram))
                store_s32(rdram, gs::state_mode_minutes, most_value);
            else
                store_paired(rdram, gs::state_mode_minutes, next_minutes(rdram, rec, step), gs::state_mode_limit,
                             load_s16(rdram, rec + md::default_limit));
            if (paired_words_changed(rdram, limit, minutes)) sound_change(rdram, ctx);
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_extra_minutes_value_handler) {
    Step step{};
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (repeat_item(rdram, ctx, step)) {
        const std::int32_t v = load_s32(rdram, gs::state_extra_minutes);
        const std::int32_t n = next_extra(v, step);
        store_s32(rdram, gs::state_extra_minutes, n);
        if (n != v) sound_change(rdram, ctx);
    } else if (msg == uimsg::layout) {
        const std::uint32_t rec = mode_record(rdram, ctx);
        // Offered only when the mode's extra_time byte is set and the minutes are above 0.
        const bool offered =
            vexo::load_u8(rdram, rec + md::extra_time) != 0 && load_s32(rdram, gs::state_mode_minutes) > 0;
        set_inactive(rdram, ctx, obj, !offered);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_mode_value_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // Four bytes of local data hold a float countdown to the mode's sound.
    const std::uint32_t delay = call(rdram, ctx, obj_local_data, {obj, 4});
    if (msg == uimsg::activate) {
        vexo::store_f32(rdram, delay, vexo::load_f32(rdram, mode_sound_first_delay));
    } else if (msg == uimsg::tick) {
        float left = vexo::load_f32(rdram, delay);
        // Counts down only while positive. The sound therefore starts once, when the countdown
        // crosses to 0, and not again until a new delay is stored.
        if (left > 0.0f) {
            // The word at a2 is read as a float elapsed time.
            left -= vexo::load_f32(rdram, a2);
            vexo::store_f32(rdram, delay, left);
            if (left <= 0.0f) {
                // The sound comes from the record of gs::state_mode, which is looked up when the
                // countdown ends.
                const std::uint32_t rec = call(rdram, ctx, find_record48, {load_u32(rdram, gs::state_mode)});
                call(rdram, ctx, snd_req_stream_start, {load_u32(rdram, rec + md::sound), bits(1.0f), 0xFFFFFFFFu});
            }
        }
    } else if (msg == uimsg::action_b) {
        call(rdram, ctx, ui_defer_and_drop, {0});
        call(rdram, ctx, ui_defer_call, {open_mode_select});
    } else if (msg == uimsg::navigate_left || msg == uimsg::navigate_right) {
        // Example with a mode_count of 4: left from 1 gives 0, which wraps to 4, and right from 4
        // gives 5, which wraps to 1.
        std::int32_t n = load_s32(rdram, gs::state_selected_mode) + (msg == uimsg::navigate_right ? 1 : -1);
        if (n < 1) n = gs::mode_count;
        if (n > gs::mode_count) n = 1;
        call(rdram, ctx, s1_select_record48, {static_cast<std::uint32_t>(n), 1});
        // Every change restarts the delay. While the player keeps pressing, only the click plays,
        // and the mode's own sound waits until the choice settles.
        vexo::store_f32(rdram, delay, vexo::load_f32(rdram, mode_sound_delay));
        sound_change(rdram, ctx);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_preset_value_handler) {
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t kind_word = gs::state_mode_options + gs::mode_options::kind;
    if (msg == uimsg::action_b) {
        const std::uint32_t position = call(rdram, ctx, ui_call_list_position, {});
        // The queue is set one before the current list position, and then the two screens are
        // deferred in this order.
        call(rdram, ctx, ui_queue_set_pos, {position - 1});
        call(rdram, ctx, ui_defer_call, {open_preset_screen});
        call(rdram, ctx, ui_defer_call, {open_preset_counted});
    } else if (msg == uimsg::navigate_left || msg == uimsg::navigate_right) {
        const std::int32_t h = load_s32(rdram, kind_word);
        std::int32_t n = h + (msg == uimsg::navigate_right ? 1 : -1);
        // Presets wrap: left from 1 gives 18, and right from 18 gives 1.
        if (n <= 0) n = preset_custom;
        if (n > preset_custom) n = 1;
        // Leaving the custom preset saves the current block first, before the new preset
        // overwrites it.
        if (h == preset_custom) copy_options(rdram, gs::state_mode_options_saved, gs::state_mode_options);
        // Entering custom restores the saved block; any other preset is filled from its defaults.
        if (n == preset_custom)
            copy_options(rdram, gs::state_mode_options, gs::state_mode_options_saved);
        else
            call(rdram, ctx, state_mode_options_defaults, {gs::state_mode_options, static_cast<std::uint32_t>(n)});
        // The kind word is stored after the block is filled, so it ends as n whatever the copy or
        // the defaults put there.
        store_s32(rdram, kind_word, n);
        sound_change(rdram, ctx);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
