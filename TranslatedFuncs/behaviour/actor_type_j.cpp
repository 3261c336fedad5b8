// Type J, whose step keeps two display bytes of the object in step with its state, and the
// small state routines beside it: they ask the world for the object's persistent bit, start
// state 0 or 1, build the object's links, switch scene records and set or clear its flags.

#include <cstdint>

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {
namespace {

using actor_step::start_state;
using vexo::load_u32;
using vexo::store_u32;

// Reached by game address: re-types a large record from its selection.
constexpr std::uint32_t bigrec_retype_at = 0x002D3C0C;

// Installed by the set-up as the actor's behaviour table; the step handler calls the routine at
// offset 8 of its current entry.
constexpr std::uint32_t state_table = 0x801090F0;
constexpr std::uint32_t step_handler = 0x002ABF58;

// Type area (actor offsets).
constexpr std::uint32_t return_request = 0x164;  // not 0: go back to state 0 after a cycle
constexpr std::uint32_t action_done = 0x168;     // the one-time action has run

// Sub-record fields.
constexpr std::uint32_t sub_flag_frame_hook = 0x1;
// When set, the shown-active flag is cleared at the end of a one-shot cycle and when links are set
// outside play.
constexpr std::uint32_t sub_flag_clear_shown = 0x2;
constexpr std::uint32_t sub_signal_24 = type_record::trigger_word_a;   // s16
constexpr std::uint32_t sub_signal_2c = type_record::kind_radius;      // s16 here
constexpr std::uint32_t sub_display_idle = type_record::variant_idle;  // u8 x2, state 0
constexpr std::uint32_t sub_display_busy = type_record::variant_busy;  // u8 x2, other states

// Objects whose sub-record key is 410 also drive cell switch record 9.
constexpr std::int16_t switching_type = 410;
constexpr std::uint32_t switch_record = 9;
// 0x200000 links go with writing the world bit as 0; 0x80000 links go with writing it as 1.
constexpr std::uint32_t link_kind_cleared = 0x200000, link_kind_set = 0x80000;
constexpr std::uint32_t mark_lists = 0x8015B168;

constexpr std::uint16_t type_one_shot = 1614, type_shown_clear = 1612, type_counted_clear = 1611;
// Its word is handed to table_word_at to find the large record that the one-shot routine re-types.
constexpr std::uint32_t selected_entry = match_rec::at(match_rec::word_40);
// The large record's selection pointer sits at 0x6D8, and the use counter at 0xDC inside the
// pointed-to block.
constexpr std::uint32_t bigrec_selection = 0x6D8;
constexpr std::uint32_t selection_uses = 0xDC;

// strcmp returning non-zero means the two names differ.
constexpr std::uint32_t level_name = 0x800FC5D0, current_name = 0x8015A92C;
// Same address as active_object in type I; its entry id is tested by obj_st_name_test.
constexpr std::uint32_t named_object = 0x80104DF0;
constexpr std::uint32_t flag_pair_a = 0x80104F74, flag_pair_b = 0x80104F7C;

constexpr std::uint32_t flag_frame_hook = object::flag_rides_platforms;
constexpr std::uint32_t flags_unswitchable = object::flag_blending | object::flag_hidden;

std::uint32_t sub_record(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::type_record);
}

void change_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t set, std::uint32_t clear) {
    // Set bits are applied before clear bits, so a bit in both masks ends up cleared.
    store_u32(rdram, obj + object::flags, (load_u32(rdram, obj + object::flags) | set) & ~clear);
}

bool is_switching(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_s16(rdram, sub_record(rdram, obj) + type_record::key) == switching_type;
}

bool cycle_done(const std::uint8_t* rdram, std::uint32_t actor) {
    // Non-zero once the actor's current state has run to its end.
    return vexo::load_u8(rdram, actor + brain::finished_count) != 0;
}

void scene_query(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t on) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Passes the object's first halfword, its kind id and the on value to scene_flag0_set.
    abi::call(rdram, ctx, scene_flag0_set,
              {world::record, vexo::load_u16(rdram, obj), vexo::load_u16(rdram, obj + object::kind_id), on});
}

}  // namespace

GAME_FUNCTION(actor_type_init_j) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + brain::behaviour_table, state_table);
    store_u32(rdram, actor + brain::frame_routine, step_handler);
    // Clears the type-area word, the return request and the one-time action mark.
    for (const std::uint32_t word : {brain::type_area, return_request, action_done}) store_u32(rdram, actor + word, 0);
    const bool hook = (load_u32(rdram, sub_record(rdram, obj) + type_record::kind_flags) & sub_flag_frame_hook) != 0;
    // The object's frame-hook flag mirrors bit 0x1 of its sub-record kind flags: set when the bit
    // is set, cleared otherwise.
    change_flags(rdram, obj, hook ? flag_frame_hook : 0, hook ? 0 : flag_frame_hook);
}

// Runs the state's per-step routine, then shows the display bytes of state 0 or of any
// other state; byte +6 marks the step in which the first of them changed.
GAME_FUNCTION(actor_j_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Cleared at the start of each step, so it reads 1 only on the step where the first display
    // byte changed.
    if (vexo::load_u8(rdram, obj + object::byte_06) != 0) vexo::store_u8(rdram, obj + object::byte_06, 0);
    const std::uint32_t entry = load_u32(rdram, actor + brain::current_entry);
    if (entry != 0) {
        const std::uint32_t routine = load_u32(rdram, entry + 8);
        // The routine address is mapped to a native function before the call; an entry or routine
        // of 0 is skipped.
        if (routine != 0) abi::call(rdram, ctx, vexo::lookup_function(routine), {obj, actor});
    }
    const std::uint8_t before = vexo::load_u8(rdram, obj + object::type_byte_12);
    const std::uint32_t sub = sub_record(rdram, obj);
    // State id 0 shows the idle pair; any other id shows the busy pair.
    const std::uint32_t shown =
        vexo::load_s8(rdram, actor + brain::current_id) != 0 ? sub_display_busy : sub_display_idle;
    const std::uint8_t first = vexo::load_u8(rdram, sub + shown);
    vexo::store_u8(rdram, obj + object::type_byte_12, first);
    vexo::store_u8(rdram, obj + object::type_byte_16, vexo::load_u8(rdram, sub + shown + 1));
    // Only a change of the first byte asks res_set_sync_frames for one frame and sets byte +6.
    if (first != before) {
        abi::call(rdram, ctx, res_set_sync_frames, {1});
        vexo::store_u8(rdram, obj + object::byte_06, 1);
    }
}

GAME_FUNCTION(obj_st_from_world_bit) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // A world answer of exactly 1 starts state 1 and clears type-specific flags; any other answer
    // starts state 0.
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) == 1) {
        start_state(rdram, ctx, obj, actor, 1);
        const std::uint16_t type = vexo::load_u16(rdram, obj + object::type_id);
        if (type == type_shown_clear) change_flags(rdram, obj, 0, object::flag_shown_active);
        if (type == type_counted_clear || type == type_one_shot)
            change_flags(rdram, obj, 0, object::flag_count_entries);
    } else {
        start_state(rdram, ctx, obj, actor, 0);
    }
    // Switching objects set switch record 9 to 1 whichever state was started.
    if (is_switching(rdram, obj)) abi::call(rdram, ctx, cell_switch_set, {obj, switch_record, 1});
}

GAME_FUNCTION(obj_st_signal_24) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::int16_t h = vexo::load_s16(rdram, sub_record(rdram, obj) + sub_signal_24);
    // Shown when the signal is non-zero, hidden when zero; the signal is also returned to the
    // caller.
    change_flags(rdram, obj, h != 0 ? object::flag_shown : 0, h != 0 ? 0 : object::flag_shown);
    vexo::return_s32(ctx, h);
}

GAME_FUNCTION(obj_st_link_200000) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, 0});
    abi::call(rdram, ctx, objlink_spawn, {obj, link_kind_cleared, obj});
    // Reset so that the one-shot action of type 1614 can run again.
    store_u32(rdram, actor + action_done, 0);
}

GAME_FUNCTION(obj_st_scene_on) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Switches on only for switching objects whose cycle is done and that are neither blending nor
    // hidden.
    if (is_switching(rdram, obj) && cycle_done(rdram, vexo::arg_u32(ctx, 1)) &&
        (load_u32(rdram, obj + object::flags) & flags_unswitchable) == 0)
        abi::call(rdram, ctx, cell_switch_set, {obj, switch_record, 1});
}

GAME_FUNCTION(obj_st_signal_2c) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::int16_t h = vexo::load_s16(rdram, sub_record(rdram, obj) + sub_signal_2c);
    // Non-zero: syncs one frame and sets shown. Zero: clears shown_active, a different flag from
    // the one set.
    if (h != 0) {
        abi::call(rdram, ctx, res_set_sync_frames, {1});
        change_flags(rdram, obj, object::flag_shown, 0);
    } else {
        change_flags(rdram, obj, 0, object::flag_shown_active);
    }
    vexo::return_s32(ctx, h);
}

GAME_FUNCTION(obj_st_links_80000) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, 1});
    abi::call(rdram, ctx, objlink_spawn, {obj, link_kind_set, obj});
    abi::call(rdram, ctx, draw3d_mark_remove_owner, {mark_lists, obj});
    const std::uint32_t sub = sub_record(rdram, obj);
    // The flag changes below apply only when the world is not in its play state.
    if (vexo::load_s32(rdram, world::record + world::play_state) != world::state_play) {
        change_flags(rdram, obj, object::flag_count_entries, 0);
        if ((load_u32(rdram, sub + type_record::kind_flags) & sub_flag_clear_shown) != 0)
            change_flags(rdram, obj, 0, object::flag_shown_active);
        // The signal is read unsigned here; the test against zero gives the same answer as the
        // signed read.
        if (vexo::load_u16(rdram, sub + sub_signal_2c) == 0) change_flags(rdram, obj, 0, object::flag_entry_play);
    }
    // Switching objects turn switch record 9 off, the reverse of obj_st_from_world_bit.
    if (is_switching(rdram, obj)) abi::call(rdram, ctx, cell_switch_set, {obj, switch_record, 0});
}

// Object type 1614 re-types the selected large record once, on the step its state changed.
GAME_FUNCTION(obj_st_one_shot_1614) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // A held id that differs from the current id marks the step on which the state changed.
    if (vexo::load_u16(rdram, obj + object::type_id) == type_one_shot &&
        vexo::load_s8(rdram, actor + brain::held_id) != vexo::load_s8(rdram, actor + brain::current_id)) {
        const std::uint32_t record = abi::call(rdram, ctx, table_word_at, {load_u32(rdram, selected_entry)});
        // action_done stops repeats until obj_st_link_200000 clears it.
        if (record != 0 && load_u32(rdram, actor + action_done) == 0) {
            abi::call_at(rdram, ctx, bigrec_retype_at, {record});
            const std::uint32_t uses = load_u32(rdram, record + bigrec_selection) + selection_uses;
            // Adds one to the use counter of the record's selection.
            store_u32(rdram, uses, load_u32(rdram, uses) + 1);
            store_u32(rdram, actor + action_done, 1);
        }
    }
    // The flag clearing and the return to state 0 wait until the state's cycle is done.
    if (!cycle_done(rdram, actor)) return;
    if ((load_u32(rdram, sub_record(rdram, obj) + type_record::kind_flags) & sub_flag_clear_shown) != 0)
        change_flags(rdram, obj, 0, object::flag_shown_active);
    if (load_u32(rdram, actor + return_request) != 0) start_state(rdram, ctx, obj, actor, 0);
}

GAME_FUNCTION(obj_st_name_test) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // State 1 starts when the level names differ, or otherwise when the named object exists with a
    // non-zero entry id.
    bool starts = abi::call(rdram, ctx, strcmp, {level_name, current_name}) != 0;
    if (!starts) {
        const std::uint32_t named = load_u32(rdram, named_object);
        starts = named != 0 && vexo::load_s8(rdram, named + object::current_entry_id) != 0;
    }
    if (starts) start_state(rdram, ctx, obj, actor, 1);
}

GAME_FUNCTION(obj_st_query_on) { scene_query(rdram, ctx, 1); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(obj_st_to0) {
    start_state(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), 0);
}

GAME_FUNCTION(obj_st_query_off) { scene_query(rdram, ctx, 0); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(obj_st_flag_pair) {
    // Sets both globals to 1 with no condition.
    store_u32(rdram, flag_pair_a, 1);
    store_u32(rdram, flag_pair_b, 1);
}

}  // namespace game
