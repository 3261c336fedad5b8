// The toggle object: two states kept across levels by its persistent bit (set: on, state 0;
// clear: off, state 1). While on, its step routine watches for the player within range and
// sends event 6; while off, its twin sends event 7. Link handlers switch it from other
// objects, and a deadline can switch it off again after a while.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s16;
using vexo::load_s8;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Every exported handler reads the object from argument 0 and the actor record from argument 1.
// Setup installs the state table and frame routine, and start picks the on or off state from the
// world query. Each step routine runs range_test on the current animation; when it passes, it
// sends its event and writes the persistent bit through world_obj_bit_write. Switch handlers
// funnel into switch_to, which removes the object's draw marks and, unless the world is in play
// state 4, sends the event and sets flag_switched. The deadline is an f32 in brain::word_64,
// measured against brain::entry_time.
constexpr std::uint32_t state_table = 0x801091F0;
constexpr std::uint32_t step_handler = 0x002AC9BC;

// Sub-record parameters.
constexpr std::uint32_t sub_group = 0x10;  // s16, 401 to 415 reports to a group
constexpr std::uint32_t sub_flags = 0x18;
constexpr std::uint32_t sub_flag_deadline = 0x1;
constexpr std::uint32_t sub_deadline = 0x1C;   // f32
constexpr std::uint32_t sub_on_range = 0x20;   // s8, -1 disables
constexpr std::uint32_t sub_off_range = 0x21;  // s8, -1 disables
constexpr std::int8_t range_disabled = -1;
constexpr std::int16_t first_group = 401;
constexpr std::int16_t last_group = 415;

// Actor type area.
constexpr std::uint32_t trigger_mode = 0x1A8;  // 1 blocks the on trigger, 0 the off trigger
constexpr std::uint32_t found_off = 0x1AC;
constexpr std::uint32_t link_switched = 0x1B0;
constexpr std::uint32_t deadline = brain::word_64;  // f32
constexpr std::int32_t blocks_on = 1;
constexpr std::int32_t blocks_off = 0;

// Values read from game memory. The f32 words scale the signed range bytes. Each f64 word is the
// no-deadline value for one reader, compared against the stored f32 after widening it to double.
constexpr std::uint32_t on_range_unit = 0x800FC5F0;         // f32
constexpr std::uint32_t offer_no_deadline = 0x800FC5F8;     // f64
constexpr std::uint32_t step_no_deadline = 0x800FC600;      // f64
constexpr std::uint32_t off_range_unit = 0x800FC608;        // f32
constexpr std::uint32_t callback_no_deadline = 0x800FC610;  // f64

constexpr std::uint32_t event_on = 6;
constexpr std::uint32_t event_off = 7;
constexpr std::uint32_t state_on = 0;
constexpr std::uint32_t state_off = 1;
constexpr std::uint32_t links_on = 0x4000;
constexpr std::uint32_t links_off = 0x8000;
constexpr std::uint32_t mark_lists = 0x8015B168;
constexpr std::int32_t world_mode_quiet = 4;
// Set by switch_to after its event, except in the quiet world.
constexpr std::uint32_t flag_switched = object::flag_count_entries;  // 0x8000000

// The object's type record pointer leads to the sub-record holding the range, group and deadline
// parameters.
std::uint32_t sub_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::type_record);
}

// The object is both sender and receiver. Its position goes across as three raw words, followed by
// a zero float and 0.
void send_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t event) {
    abi::call(rdram, ctx, evt_send_one,
              {obj, obj, event, load_u32(rdram, obj + object::position), load_u32(rdram, obj + object::position + 4),
               load_u32(rdram, obj + object::position + 8), math::bits(0.0f), 0});
}

// Stores value as the object's persistent bit in world::record, which start later reads back
// through world_obj_query_b.
void write_bit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t value) {
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, value});
}

void start_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t state) {
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, state});
}

// Asks whether the current animation has run at least the fraction range of its length. An object
// with one animation entry passes at once. The animation index must match both the actor's and the
// playing one, and a nonzero finished count without blending passes. Otherwise a blend with a
// length under 3 compares blend time against range × blend length, and anything else compares
// animation time against range × length. Example: range 0.5 on a 20-frame animation passes once
// the time reaches 10.
bool range_test(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t actor, float range) {
    if (vexo::load_u8(rdram, obj + object::anim_entry_count) == 1) return true;
    const std::int16_t index = load_s16(rdram, obj + object::anim_index);
    if (index != load_s8(rdram, actor + brain::anim_index)) return false;
    if (load_s16(rdram, obj + object::anim_playing) != index) return false;
    const bool blending = (load_u32(rdram, obj + object::flags) & object::flag_blending) != 0;
    if (vexo::load_u8(rdram, actor + brain::finished_count) != 0 && !blending) return true;
    const std::int16_t length = load_s16(rdram, obj + object::anim_length);
    if (length < 3 && blending)
        return load_f32(rdram, obj + object::blend_time) >=
               range * static_cast<float>(load_s16(rdram, obj + object::blend_length));
    return load_f32(rdram, obj + object::anim_time) >= range * static_cast<float>(length);
}

// A real deadline replaces none or a shorter one; the no-deadline value always clears it.
void offer_deadline(std::uint8_t* rdram, std::uint32_t actor, float value, double none) {
    const float current = load_f32(rdram, actor + deadline);
    if (static_cast<double>(value) == none || value > current) {
        // When no deadline was set, entry_time restarts at 0 so the new deadline counts from now.
        // Example: current none, value 3.0 stores 0 and 3.0; current 5.0, value 3.0 changes
        // nothing.
        if (static_cast<double>(current) == none) store_f32(rdram, actor + brain::entry_time, 0.0f);
        store_f32(rdram, actor + deadline, value);
    }
}

// Play state 4 suppresses the event and flag in switch_to.
bool quiet_world(const std::uint8_t* rdram) {
    return vexo::load_s32(rdram, world::record + world::play_state) == world_mode_quiet;
}

void switch_to(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, bool on) {
    // Only the off path clears the bit and spawns the off links here; actor_toggle_switch_on does
    // its own before calling in.
    if (!on) {
        write_bit(rdram, ctx, obj, 0);
        abi::call(rdram, ctx, objlink_spawn, {obj, links_off, obj});
    }
    abi::call(rdram, ctx, draw3d_mark_remove_owner, {mark_lists, obj});
    // Draw marks are removed even in the quiet world; only the event and flag are skipped.
    if (quiet_world(rdram)) return;
    send_event(rdram, ctx, obj, on ? event_on : event_off);
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | flag_switched);
}

}  // namespace

// Step routine for the on state. It fires the on trigger, offers the sub-record deadline, switches
// to the off state when the deadline is reached, and reports to a group cell.
GAME_FUNCTION(actor_toggle_on_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t sub = sub_of(rdram, obj);
    const std::int8_t range = load_s8(rdram, sub + sub_on_range);
    // Trigger mode 1 blocks this trigger, and a range byte of -1 disables it. The range becomes a
    // fraction by multiplying by the on unit.
    if (vexo::load_s32(rdram, actor + trigger_mode) != blocks_on && range != range_disabled &&
        range_test(rdram, obj, actor, static_cast<float>(range) * load_f32(rdram, on_range_unit))) {
        send_event(rdram, ctx, obj, event_on);
        write_bit(rdram, ctx, obj, 1);
    }
    const bool finished = vexo::load_u8(rdram, actor + brain::finished_count) != 0;
    // The sub-record deadline is offered only while the finished count is nonzero and sub flag 1
    // is set. offer_deadline keeps the larger of the current and offered values, so repeating the
    // offer each finished step does not push the deadline out.
    if ((load_u32(rdram, sub + sub_flags) & sub_flag_deadline) != 0 && finished)
        offer_deadline(rdram, actor, load_f32(rdram, sub + sub_deadline), load_f64(rdram, offer_no_deadline));
    const float due = load_f32(rdram, actor + deadline);
    // Compared as doubles against this reader's own no-deadline value. State 1 starts once
    // entry_time reaches the stored deadline.
    if (static_cast<double>(due) != load_f64(rdram, step_no_deadline) &&
        load_f32(rdram, actor + brain::entry_time) >= due)
        start_state(rdram, ctx, obj, actor, state_off);
    const std::int16_t group = load_s16(rdram, sub + sub_group);
    // Groups 401 to 415 map to cells 0 to 14. The cell call repeats on every step while the
    // finished count is nonzero and no blend is running.
    if (group >= first_group && group <= last_group && vexo::load_u8(rdram, actor + brain::finished_count) != 0 &&
        (load_u32(rdram, obj + object::flags) & object::flag_blending) == 0)
        abi::call(rdram, ctx, cell_switch_on, {obj, static_cast<std::uint32_t>(group - first_group)});
}

GAME_FUNCTION(actor_toggle_off_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int8_t range = load_s8(rdram, sub_of(rdram, obj) + sub_off_range);
    // Trigger mode 0 blocks this trigger, and a range byte of -1 disables it; either case returns
    // before testing the animation.
    if (vexo::load_s32(rdram, actor + trigger_mode) == blocks_off || range == range_disabled) return;
    if (!range_test(rdram, obj, actor, static_cast<float>(range) * load_f32(rdram, off_range_unit))) return;
    send_event(rdram, ctx, obj, event_off);
    write_bit(rdram, ctx, obj, 0);
}

// Argument 0 is unused; the actor alone receives the state table and the step handler address.
GAME_FUNCTION(actor_toggle_setup) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + brain::behaviour_table, state_table);
    store_u32(rdram, actor + brain::frame_routine, step_handler);
}

GAME_FUNCTION(actor_toggle_start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // All ones matches neither blocks_on (1) nor blocks_off (0), so both triggers start armed.
    store_u32(rdram, actor + trigger_mode, 0xFFFFFFFFu);
    store_u32(rdram, actor + link_switched, 0);
    // A stored bit of 1 starts the object on. Any other answer starts it off and sets found_off to
    // 1.
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) == 1) {
        start_state(rdram, ctx, obj, actor, state_on);
        store_u32(rdram, actor + found_off, 0);
    } else {
        start_state(rdram, ctx, obj, actor, state_off);
        store_u32(rdram, actor + found_off, 1);
    }
}

GAME_FUNCTION(actor_toggle_switch_on) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    write_bit(rdram, ctx, obj, 1);
    abi::call(rdram, ctx, objlink_spawn, {obj, links_on, obj});
    // Word 0 is 0.0f, written directly rather than through offer_deadline.
    store_u32(rdram, actor + deadline, 0);
    switch_to(rdram, ctx, obj, true);
}

GAME_FUNCTION(actor_toggle_switch_off) { switch_to(rdram, ctx, vexo::arg_u32(ctx, 0), false); }

// Link handlers only change state and set link_switched. They send no event and leave the
// persistent bit alone.
GAME_FUNCTION(actor_toggle_link_on) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    start_state(rdram, ctx, vexo::arg_u32(ctx, 0), actor, state_on);
    store_u32(rdram, actor + link_switched, 1);
}

GAME_FUNCTION(actor_toggle_link_off) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    start_state(rdram, ctx, vexo::arg_u32(ctx, 0), actor, state_off);
    store_u32(rdram, actor + link_switched, 1);
}

// Fire handlers send the event and write the bit without starting a state.
GAME_FUNCTION(actor_toggle_fire_on) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    send_event(rdram, ctx, obj, event_on);
    write_bit(rdram, ctx, obj, 1);
}

GAME_FUNCTION(actor_toggle_fire_off) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    send_event(rdram, ctx, obj, event_off);
    write_bit(rdram, ctx, obj, 0);
}

GAME_FUNCTION(actor_toggle_set_deadline) {
    // The float in argument 2 goes through offer_deadline, using the callback's own no-deadline
    // value.
    offer_deadline(rdram, vexo::arg_u32(ctx, 1), math::float_arg(ctx, 2), load_f64(rdram, callback_no_deadline));
}

GAME_FUNCTION(actor_range_test) {
    // Returns 1 or 0 from range_test for the object, actor and float fraction in arguments 0 to 2.
    vexo::return_s32(ctx,
                     range_test(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), math::float_arg(ctx, 2)) ? 1 : 0);
}

}  // namespace game
