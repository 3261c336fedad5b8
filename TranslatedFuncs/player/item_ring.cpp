// The item ring: held open by one of two buttons, its eight slots filled from a template
// table of the button's set, a slot chosen by pointing the stick at it, and a quick tap
// stepping the player's kind instead.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "item_ring_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;
namespace rr = ring_record;

// A nonzero word here makes multiplayer() true, which picks the multiplayer template tables, opens
// the ring in one step and changes the range arguments of the effect search in ring_open.
constexpr std::uint32_t game_mode = game_state::state_mode;
// Read as an unsigned frame count: ring_open stamps it into open_tick and quick_tap measures the
// tap window from it.
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t effect_list = 0x8013F838;

// Template tables (words holding their addresses) by set and mode.
constexpr std::uint32_t set_a_multiplayer = 0x800FD590;
constexpr std::uint32_t set_a_single = 0x800FD594;
constexpr std::uint32_t set_b_multiplayer = 0x800FD598;
constexpr std::uint32_t set_b_single = 0x800FD59C;
// ring_open spaces the slots by the open step of its set, while every refill through ring_fill
// uses fill_step, so slot angles can change once the button is held past the first step.
constexpr std::uint32_t set_a_open_step = 0x800FD618;     // f64, angle between slots
constexpr std::uint32_t set_b_open_step = 0x800FD620;     // f64
constexpr std::uint32_t fill_step = 0x800FD6C8;           // f64
// ring_init lays the slots at negative multiples of this step, the opposite sign from fill.
constexpr std::uint32_t init_step = 0x800FD698;           // f64
constexpr std::uint32_t slot_scale_default = 0x8010A280;  // f32

// In a multiplayer mode ring_step_opening copies this word straight into progress instead of
// adding a rate.
constexpr std::uint32_t open_progress_multiplayer = 0x800FD628;  // f32
// ring_step_opening's rate is open_rate_base minus this times the speed byte, held at
// open_rate_least or above.
constexpr std::uint32_t open_rate_per_speed = 0x800FD638;        // f32
constexpr std::uint32_t open_rate_base = 0x800FD63C;             // f32
constexpr std::uint32_t open_rate_least = 0x800FD640;            // f32
// Progress at or above this completes opening; the stored progress is then replaced by
// open_progress_full.
constexpr std::uint32_t open_complete = 0x800FD648;              // f64
constexpr std::uint32_t open_progress_full = 0x800FD650;         // f32
constexpr std::uint32_t close_rate = 0x800FD670;                 // f64
constexpr std::uint32_t close_complete = 0x800FD678;             // f64
// While the ring is not closed after its state step, the clock grows by dt times this each step.
constexpr std::uint32_t clock_rate = 0x800FD680;                 // f32
// ring_update closes with close_rate and close_complete; the ring_step_closing entry closes with
// this pair instead.
constexpr std::uint32_t close_rate_alone = 0x800FD6D8;           // f64
constexpr std::uint32_t close_complete_alone = 0x800FD6E0;       // f64

// ring_open tests set A first, but refill_and_track tests set B first when both buttons are held.
constexpr std::uint32_t button_set_a = 0x8000;
constexpr std::uint32_t button_set_b = 0x4000;
// Word offset inside the pad record that the player record points to; both set buttons are bits of
// it.
constexpr std::uint32_t pad_buttons = 0xB0;
constexpr std::uint32_t pad_stick_x = 0xC6;  // s8
constexpr std::uint32_t pad_stick_y = 0xC7;  // s8, up positive

// quick_tap accepts a release when fewer than this many frames passed since open_tick: with
// open_tick 100 a release at frame 109 counts and one at frame 110 does not.
constexpr std::uint32_t tap_frames = 10;
constexpr std::uint32_t kinds_left_out = 0x2000000;  // kind 25
// ring_open does nothing for a player whose current kind is one of these while fx_find_in_range
// finds an effect.
constexpr std::int32_t kind_blocks_ring_a = 22, kind_blocks_ring_b = 23;
// Compared with x*x + y*y of the stick bytes: the point (50, 30) gives 3400 and reads as no
// direction, while (60, 0) gives 3600 and does not.
constexpr std::int32_t stick_dead_zone_sq = 3600;  // radius 60
// A stick whose |x| and |y| differ by at least this snaps to the nearer axis; below it the point
// counts as a diagonal.
constexpr std::int32_t axis_margin = 56;

// Frame-time factor that scales every timer and rate in this file.
float dt(const std::uint8_t* rdram) { return load_f32(rdram, math::frame_time_factor); }

bool multiplayer(const std::uint8_t* rdram) { return load_u32(rdram, game_mode) != 0; }

// The pad record address is read from the player record on each call, then the button word inside
// it.
std::uint32_t buttons(const std::uint8_t* rdram, std::uint32_t player) {
    return load_u32(rdram, load_u32(rdram, player + bigrec::pad) + pad_buttons);
}

std::uint32_t set_a_table(const std::uint8_t* rdram) {
    return load_u32(rdram, multiplayer(rdram) ? set_a_multiplayer : set_a_single);
}

std::uint32_t set_b_table(const std::uint8_t* rdram) {
    return load_u32(rdram, multiplayer(rdram) ? set_b_multiplayer : set_b_single);
}

// The player's ring speed from its control settings entry.
std::uint32_t speed_byte(const std::uint8_t* rdram, std::uint32_t player) {
    // The control entry index is a signed byte of the selection record; it picks an entry of
    // control_entry_size bytes in the control settings table.
    const std::int8_t entry = vexo::load_s8(rdram, load_u32(rdram, player + bigrec::sel) + player_slot::control_entry);
    return vexo::load_u8(rdram, player_slot::control_settings + player_slot::control_ring_speed +
                                    static_cast<std::uint32_t>(entry) * player_slot::control_entry_size);
}

// Copies the template's value, image and select words into each of the eight slots and resets
// scale, index and enabled; slot i's angle is i times the f64 at step_at, so slot 3 sits three
// steps round.
void fill(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ring, std::uint32_t player, std::uint32_t table,
          std::uint32_t step_at) {
    // Every fill drops the current selection; only a new stick direction accepted by a slot sets
    // it again.
    store_u32(rdram, ring + rr::selected, static_cast<std::uint32_t>(-1));
    const double step = load_f64(rdram, step_at);
    for (std::uint32_t i = 0; i < rr::slot_count; ++i) {
        const std::uint32_t slot = rr::slot(ring, i);
        const std::uint32_t entry = table + rr::slot_size * i;
        store_u32(rdram, slot + rr::slot_value, load_u32(rdram, entry + rr::slot_value));
        store_u32(rdram, slot + rr::slot_image, load_u32(rdram, entry + rr::slot_image));
        // The default scale is copied as a raw word.
        store_u32(rdram, slot + rr::slot_scale, load_u32(rdram, slot_scale_default));
        store_u32(rdram, slot + rr::slot_index, i);
        store_u32(rdram, slot + rr::slot_select, load_u32(rdram, entry + rr::slot_select));
        store_f32(rdram, slot + rr::slot_angle, static_cast<float>(static_cast<double>(i) * step));
        store_u32(rdram, slot + rr::slot_enabled, 1);
        // The template's init function runs after the slot's fields are written, so it sees them
        // and can override them; it gets the slot and player addresses.
        if (const std::uint32_t init = load_u32(rdram, entry + rr::template_init); init != 0)
            abi::call_at(rdram, ctx, init, {slot, player});
    }
}

// Refills the slots from the table of the set whose button is held (set B first) and
// selects the slot the stick newly points at.
void refill_and_track(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ring, std::uint32_t player) {
    // With a set button held the slots are refilled on every call, which clears the selection and
    // resets the slot angles to fill_step spacing.
    const std::uint32_t held = buttons(rdram, player);
    if ((held & button_set_b) != 0)
        abi::call(rdram, ctx, ring_fill, {ring, player, set_b_table(rdram)});
    else if ((held & button_set_a) != 0)
        abi::call(rdram, ctx, ring_fill, {ring, player, set_a_table(rdram)});

    // direction is -1 or a slot index from 0 to 7.
    const auto direction = static_cast<std::int32_t>(abi::call(rdram, ctx, ring_stick_direction, {player}));
    // Forgetting the last direction lets the same direction select again once the stick comes back
    // out of the dead zone.
    if (direction == -1) {
        store_u32(rdram, ring + rr::last_direction, static_cast<std::uint32_t>(-1));
        return;
    }
    // Only a change of direction asks the slot, so holding the stick on one slot calls its select
    // function once.
    if (direction != load_s32(rdram, ring + rr::last_direction)) {
        const std::uint32_t slot = rr::slot(ring, static_cast<std::uint32_t>(direction));
        // A zero answer, which includes a disabled slot or one without a function, leaves selected
        // and chosen as they were.
        if (abi::call(rdram, ctx, ring_slot_select, {slot, player}) != 0) {
            store_u32(rdram, ring + rr::selected, static_cast<std::uint32_t>(direction));
            // Setting chosen stops a later release from counting as a quick tap.
            store_u32(rdram, ring + rr::chosen, 1);
        }
    }
    // Stored whether or not the slot accepted, so a refused slot is not asked again until the
    // stick moves off it.
    store_u32(rdram, ring + rr::last_direction, static_cast<std::uint32_t>(direction));
}

// A release of the set's button soon after opening, before any slot was chosen.
bool quick_tap(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ring, std::uint32_t player) {
    // All three must hold: the set's button is up, no slot accepted a choice since ring_open
    // cleared chosen, and the unsigned frame difference since open_tick is below tap_frames, which
    // still comes out right when the counter wraps.
    return abi::call(rdram, ctx, ring_button_released, {ring, player}) == 1 &&
           load_s32(rdram, ring + rr::chosen) == 0 &&
           load_u32(rdram, frame_counter) - load_u32(rdram, ring + rr::open_tick) < tap_frames;
}

// The quick tap steps the requested kind forward on set A, back on set B, unless the kind
// timer runs.
void tap_action(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ring, std::uint32_t player) {
    // While the player's kind timer runs the tap changes nothing, but the callers still reset or
    // close the ring.
    if (load_f32(rdram, player + bigrec::kind_time) > 0.0f) return;
    // Set 1 is set A, which asks for the next kind with argument 1; set 0 is set B, which asks for
    // the previous kind. Both pass kinds_left_out as the mask.
    const std::uint32_t kind = load_s32(rdram, ring + rr::set) != 0
                                   ? abi::call(rdram, ctx, bigrec_select_next, {player, 1, kinds_left_out})
                                   : abi::call(rdram, ctx, bigrec_select_prev, {player, kinds_left_out});
    // The chosen kind goes to restored_type, not to the current kind.
    store_u32(rdram, player + bigrec::restored_type, kind);
}

// State 1: times the hold, and either treats an early release as a tap or opens the ring once the
// hold is long enough.
void step_held(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ring, std::uint32_t player) {
    // With a speed byte of 2 the ring opens when hold_time reaches 3.0 frame-time units, so a
    // larger byte needs a longer hold.
    const std::uint32_t speed = speed_byte(rdram, player);
    store_f32(rdram, ring + rr::hold_time, load_f32(rdram, ring + rr::hold_time) + dt(rdram));
    if (quick_tap(rdram, ctx, ring, player)) {
        tap_action(rdram, ctx, ring, player);
        // obj_reset_slot returns the ring to closed with hold time, selection and progress
        // cleared, and ring_update's closed check after the handler then frees the look lock in
        // the same step.
        abi::call(rdram, ctx, obj_reset_slot, {ring});
    } else if (load_f32(rdram, ring + rr::hold_time) >= static_cast<float>(speed + 1)) {
        store_u32(rdram, ring + rr::state, rr::state_opening);
        store_f32(rdram, ring + rr::hold_time, 0.0f);
        // look_lock makes player_read_mouse_look return early, so the stick works the ring instead
        // of the view; ring_update clears it once the ring is closed.
        store_u32(rdram, player + bigrec::look_lock, 1);
    }
}

// Progress falls by the f64 at rate_at times dt, computed in double and stored as float. The
// reloaded float is compared with the f64 at complete_at, and at or below it progress snaps to 0
// and the ring closes. From 1.0 with a rate of 2 and a dt of 0.25, progress falls to 0.5.
void step_closing(std::uint8_t* rdram, std::uint32_t ring, std::uint32_t rate_at, std::uint32_t complete_at) {
    const double progress = static_cast<double>(load_f32(rdram, ring + rr::progress)) -
                            load_f64(rdram, rate_at) * static_cast<double>(dt(rdram));
    store_f32(rdram, ring + rr::progress, static_cast<float>(progress));
    if (static_cast<double>(load_f32(rdram, ring + rr::progress)) <= load_f64(rdram, complete_at)) {
        store_f32(rdram, ring + rr::progress, 0.0f);
        store_u32(rdram, ring + rr::state, rr::state_closed);
    }
}

}  // namespace

// a0 ring record, a1 player record: one step of the ring.
GAME_FUNCTION(ring_update) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    // If any of the three game checks answers nonzero, the whole step is skipped, including the
    // clock and the look-lock release.
    if (abi::call(rdram, ctx, current_rec_field38, {}) != 0 || abi::call(rdram, ctx, float_helper_1257, {}) != 0 ||
        abi::call(rdram, ctx, obj_flag_15ac, {player}) != 0)
        return;

    // One handler per state; an unknown state does nothing but still reaches the clock below.
    switch (load_s32(rdram, ring + rr::state)) {
        case rr::state_closed:
            abi::call(rdram, ctx, ring_open, {ring, player});
            break;
        case rr::state_held:
            step_held(rdram, ctx, ring, player);
            break;
        case rr::state_opening:
            abi::call(rdram, ctx, ring_step_opening, {ring, player});
            break;
        case rr::state_open:
            abi::call(rdram, ctx, ring_step_open, {ring, player});
            break;
        case rr::state_closing:
            // ring_update closes with close_rate and close_complete, while the ring_step_closing
            // entry uses the _alone constants.
            step_closing(rdram, ring, close_rate, close_complete);
            break;
        default:
            break;
    }

    // The state is read after the handler, so a ring that closed this step stops its clock and
    // frees the look lock at once.
    if (load_s32(rdram, ring + rr::state) != rr::state_closed)
        store_f32(rdram, ring + rr::clock, load_f32(rdram, ring + rr::clock) + dt(rdram) * load_f32(rdram, clock_rate));
    else
        store_u32(rdram, player + bigrec::look_lock, 0);
}

// State 0: a held set button fills the ring and starts the hold.
GAME_FUNCTION(ring_open) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    const std::uint32_t held = buttons(rdram, player);
    const bool mp = multiplayer(rdram);
    // The range arguments differ by mode; the effect found only matters together with the player's
    // current kind.
    const std::uint32_t effect =
        abi::call(rdram, ctx, fx_find_in_range, {effect_list, player, mp ? 4004u : 48u, mp ? 4004u : 50u});
    const std::int32_t kind = load_s32(rdram, player + bigrec::cur_kind);
    if (effect != 0 && (kind == kind_blocks_ring_a || kind == kind_blocks_ring_b)) return;

    std::uint32_t table, step, set;
    // Set A wins when both buttons are held; with neither held the ring stays closed and is tried
    // again next step.
    if ((held & button_set_a) != 0) {
        table = set_a_table(rdram);
        step = set_a_open_step;
        set = 1;
    } else if ((held & button_set_b) != 0) {
        table = set_b_table(rdram);
        step = set_b_open_step;
        set = 0;
    } else {
        return;
    }
    // The opening fill spaces the slots by the set's open step; later refills use fill_step.
    fill(rdram, ctx, ring, player, table, step);
    store_u32(rdram, ring + rr::set, set);
    store_u32(rdram, ring + rr::state, rr::state_held);
    store_f32(rdram, ring + rr::hold_time, 0.0f);
    // Clearing chosen and stamping open_tick restart the quick-tap window for this opening.
    store_u32(rdram, ring + rr::chosen, 0);
    store_u32(rdram, ring + rr::open_tick, load_u32(rdram, frame_counter));
}

// State 2: the ring opens at the player's speed (at once in a multiplayer mode).
GAME_FUNCTION(ring_step_opening) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    // In a multiplayer mode progress jumps to a fixed value in one step, so completion depends
    // only on how that value compares with open_complete.
    if (multiplayer(rdram)) {
        store_u32(rdram, ring + rr::progress, load_u32(rdram, open_progress_multiplayer));
    } else {
        const auto speed = static_cast<float>(speed_byte(rdram, player));
        // With, say, a base of 3, a per-speed rate of 0.5 and a least of 1, speed 2 gives a rate
        // of 2.0, while speed 6 gives 0, which is raised to 1. Progress then adds dt times the
        // rate.
        float rate = load_f32(rdram, open_rate_base) - load_f32(rdram, open_rate_per_speed) * speed;
        if (const float least = load_f32(rdram, open_rate_least); rate < least) rate = least;
        store_f32(rdram, ring + rr::progress, load_f32(rdram, ring + rr::progress) + dt(rdram) * rate);
    }
    // Completion changes the state before the tap test below, so an opening ring can still turn to
    // closing in the same step.
    if (static_cast<double>(load_f32(rdram, ring + rr::progress)) >= load_f64(rdram, open_complete)) {
        store_u32(rdram, ring + rr::state, rr::state_open);
        store_u32(rdram, ring + rr::progress, load_u32(rdram, open_progress_full));
    }
    // Slots follow the stick while opening as well as when open.
    refill_and_track(rdram, ctx, ring, player);
    // Unlike step_held, a tap here closes through state 4 instead of resetting, so progress winds
    // down.
    if (quick_tap(rdram, ctx, ring, player)) {
        tap_action(rdram, ctx, ring, player);
        store_u32(rdram, ring + rr::state, rr::state_closing);
    }
}

// State 3: open until the set's button is let go.
GAME_FUNCTION(ring_step_open) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    refill_and_track(rdram, ctx, ring, player);
    const std::uint32_t held = buttons(rdram, player);
    const bool set_a = load_s32(rdram, ring + rr::set) != 0;
    // set_a is the stored set, so only the button that opened the ring keeps it open; releasing
    // the other button has no effect.
    if ((set_a && (held & button_set_a) == 0) || (!set_a && (held & button_set_b) == 0)) {
        store_u32(rdram, ring + rr::state, rr::state_closing);
        // Closing drops the selection and frees the view before the ring is fully closed.
        store_u32(rdram, ring + rr::selected, static_cast<std::uint32_t>(-1));
        store_u32(rdram, player + bigrec::look_lock, 0);
    }
}

// a0 player record: the eight-way direction of the stick, clockwise from up, or -1 inside
// the dead zone.
GAME_FUNCTION(ring_stick_direction) {
    // The stick bytes are signed, so each square is at most 16384 and the sum stays well inside
    // int32.
    const std::uint32_t pad = load_u32(rdram, vexo::arg_u32(ctx, 0) + bigrec::pad);
    const std::int32_t x = vexo::load_s8(rdram, pad + pad_stick_x);
    const std::int32_t y = vexo::load_s8(rdram, pad + pad_stick_y);
    if (x * x + y * y < stick_dead_zone_sq) return vexo::return_s32(ctx, -1);
    const std::int32_t ax = x < 0 ? -x : x;
    const std::int32_t ay = y < 0 ? -y : y;
    // For example, (70, 10) differs by 60 and snaps to right (2), while (40, 50) differs by 10 and
    // stays diagonal. A zero coordinate always counts as an axis.
    const bool axis = (ay > ax ? ay - ax : ax - ay) >= axis_margin || x == 0 || y == 0;
    if (axis) {
        // On the axis branch, a tie between |x| and |y| goes to up or down.
        if (ay >= ax) return vexo::return_s32(ctx, y > 0 ? 0 : 4);
        return vexo::return_s32(ctx, x > 0 ? 2 : 6);
    }
    // Same signs give up-right (1) or down-left (5); opposite signs give up-left (7) when y is
    // positive, else down-right (3). (40, 50) gives 1.
    if (x * y > 0) return vexo::return_s32(ctx, x > 0 ? 1 : 5);
    vexo::return_s32(ctx, y > 0 ? 7 : 3);
}

// a0 ring record: the values of a player record's new ring.
GAME_FUNCTION(ring_init) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    // The state, hold time, progress and word_0c are zeroed as raw words, which for the float
    // fields is 0.0f.
    for (const std::uint32_t at : {rr::state, rr::hold_time, rr::progress, rr::word_0c}) store_u32(rdram, ring + at, 0);
    store_f32(rdram, ring + rr::clock, 0.0f);
    store_u32(rdram, ring + rr::selected, static_cast<std::uint32_t>(-1));
    store_u32(rdram, ring + rr::chosen, 0);
    store_u32(rdram, ring + rr::word_140, 0);
    store_u32(rdram, ring + rr::word_144, 0);
    store_u32(rdram, ring + rr::last_direction, static_cast<std::uint32_t>(-1));
    const double step = load_f64(rdram, init_step);
    for (std::uint32_t i = 0; i < rr::slot_count; ++i) {
        const std::uint32_t slot = rr::slot(ring, i);
        store_u32(rdram, slot + rr::slot_scale, load_u32(rdram, slot_scale_default));
        // Slot i starts at -i times init_step, the opposite sign from fill's angles; the other
        // slot fields wait for the first fill.
        store_f32(rdram, slot + rr::slot_angle, static_cast<float>(-(static_cast<double>(i) * step)));
    }
    store_u32(rdram, ring + rr::special_counter, 0);
}

// a0 ring record: closed at once from any state; v0 = -1.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(obj_reset_slot) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    store_u32(rdram, ring + rr::state, rr::state_closed);
    store_u32(rdram, ring + rr::hold_time, 0);
    store_u32(rdram, ring + rr::selected, static_cast<std::uint32_t>(-1));
    store_u32(rdram, ring + rr::progress, 0);
    vexo::return_s32(ctx, -1);
}

// a0 slot, a1 player record: the slot's select function's answer, 0 for a disabled slot or
// one without a function.
GAME_FUNCTION(ring_slot_select) {
    const std::uint32_t slot = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    const std::uint32_t select = load_u32(rdram, slot + rr::slot_select);
    // The slot is checked before any call, so a disabled slot's select function never runs.
    if (load_u32(rdram, slot + rr::slot_enabled) == 0 || select == 0) return vexo::return_s32(ctx, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call_at(rdram, ctx, select, {slot, player})));
}

// Lets game code run the refill and stick tracking with a0 as the ring and a1 as the player
// record.
GAME_FUNCTION(ring_track) { refill_and_track(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 ring, a1 player record, a2 template table.
GAME_FUNCTION(ring_fill) {
    // Every refill through this entry uses fill_step for the slot angles.
    fill(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), fill_step);
}

// v0 = 1 when the button of the ring's set is not held.
GAME_FUNCTION(ring_button_released) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    // Set 1 watches button_set_a and set 0 watches button_set_b.
    const std::uint32_t bit = load_s32(rdram, ring + rr::set) != 0 ? button_set_a : button_set_b;
    vexo::return_s32(ctx, (buttons(rdram, vexo::arg_u32(ctx, 1)) & bit) == 0 ? 1 : 0);
}

// a0 ring, a1 player record: v0 = 1 after applying a quick tap's kind step, 0 when there was no
// tap; the ring's state is left to the caller.
GAME_FUNCTION(ring_tap_check) {
    const std::uint32_t ring = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    if (!quick_tap(rdram, ctx, ring, player)) return vexo::return_s32(ctx, 0);
    tap_action(rdram, ctx, ring, player);
    vexo::return_s32(ctx, 1);
}

// Runs state 1 on its own for game code, with a0 as the ring and a1 as the player record.
GAME_FUNCTION(ring_step_held) { step_held(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// Closes with the _alone rate and threshold instead of ring_update's pair.
GAME_FUNCTION(ring_step_closing) { step_closing(rdram, vexo::arg_u32(ctx, 0), close_rate_alone, close_complete_alone); }

}  // namespace game
