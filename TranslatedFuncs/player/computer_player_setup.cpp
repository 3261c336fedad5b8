// Attaching and presetting a computer-player record, and its state machine: the current
// state is one 32-byte entry of a chain of state tables (cartridge data), chosen by id;
// entering a state runs the entry's enter function.

#include <cstdint>
#include <optional>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// The state table every record starts from, and the state it enters there.
constexpr std::uint32_t initial_entry_table = 0x80109EC0;
constexpr std::int32_t initial_state = 3;
constexpr std::uint32_t kind21_time_start = 0x800FC780;  // f32

constexpr std::int32_t initial_goal_node = 11;
constexpr std::uint32_t link6_count_unset = 0xFFFF;
constexpr std::uint32_t candidate_slots = 6;
constexpr std::uint32_t path_slots = 4;

// The tables are cartridge data: a list without its end mark or a parent chain that loops
// back would walk forever. No table the game holds comes near these counts; a walk that
// reaches one ends as for an id that no table holds.
constexpr std::uint32_t max_entries_per_table = 256;
constexpr std::uint32_t max_tables_in_chain = 64;

constexpr std::uint32_t s32_bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The entry of `id` in the chain from `table`: the first match of a table wins, and a child's
// entry hides a parent's entry of the same id.
std::optional<std::uint32_t> find_state_entry(const std::uint8_t* rdram, std::uint32_t table, std::int32_t id) {
    namespace st = objb::state_table;
    for (std::uint32_t tables = 0; table != 0 && tables < max_tables_in_chain; ++tables) {
        std::uint32_t entry = table + st::entries;
        for (std::uint32_t i = 0; i < max_entries_per_table; ++i, entry += st::entry_size) {
            const std::int32_t entry_id = load_s32(rdram, entry + st::entry_id);
            if (entry_id == st::end_id) break;
            if (entry_id == id) return entry;
        }
        table = load_u32(rdram, table + st::parent);
    }
    return std::nullopt;
}

void preset_nodes_and_path(std::uint8_t* rdram, std::uint32_t r) {
    store_u32(rdram, r + objb::goal_node, s32_bits(initial_goal_node));
    store_u32(rdram, r + objb::target_node, s32_bits(-1));
    for (std::uint32_t i = 0; i < 3; ++i) store_f32(rdram, r + objb::steer_point + 4 * i, 0.0f);
    for (std::uint32_t i = path_slots; i-- > 0;) store_u32(rdram, r + objb::path + 4 * i, s32_bits(-1));

    store_u32(rdram, r + objb::link6_count, link6_count_unset);
    store_u32(rdram, r + objb::planned_goal, s32_bits(-1));
    store_u32(rdram, r + objb::step_index, 0);
    store_u32(rdram, r + objb::link6_total, 0);
    store_u32(rdram, r + objb::cand_count, 1);
    store_u32(rdram, r + objb::cand, 0);
    store_u32(rdram, r + objb::target, 0);
    store_u32(rdram, r + objb::provoker, 0);
    store_u32(rdram, r + objb::goal_locked, 0);
}

void preset_candidates(std::uint8_t* rdram, std::uint32_t r) {
    store_u32(rdram, r + objb::route_index, s32_bits(-1));
    store_u32(rdram, r + objb::route_pos, 0);
    for (std::uint32_t i = 0; i < candidate_slots; ++i) {
        store_u32(rdram, r + objb::cand + 4 * i, 0);
        store_u32(rdram, r + objb::cand_aware + 4 * i, 0);
        store_u32(rdram, r + objb::cand_dist + 4 * i, 0);
    }
}

void preset_aim(std::uint8_t* rdram, std::uint32_t r) {
    store_f32(rdram, r + objb::drift, 0.0f);
    store_u32(rdram, r + objb::trigger, 0);
    store_u32(rdram, r + objb::burst_flag, 0);
    for (std::uint32_t i = 3; i-- > 0;) store_f32(rdram, r + objb::target_point + 4 * i, 0.0f);
    for (const std::uint32_t field :
         {objb::aim_elev_copy, objb::aim_elev, objb::aim_pitch_copy, objb::aim_pitch, objb::timer_a, objb::timer_b})
        store_f32(rdram, r + field, 0.0f);
    store_u32(rdram, r + objb::kind21_time, load_u32(rdram, kind21_time_start));
}

void preset_counters(std::uint8_t* rdram, std::uint32_t r) {
    store_u32(rdram, r + objb::los_count, 0);
    store_u32(rdram, r + objb::los_clear, 0);
    store_u32(rdram, r + objb::press_count, s32_bits(-1));
    store_u32(rdram, r + objb::aggressor_timer, 0);
    store_u32(rdram, r + objb::aggressor, 0);
    store_u32(rdram, r + objb::strafe_count, 0);
    store_u32(rdram, r + objb::trigger_pause, s32_bits(-2));
    store_u32(rdram, r + objb::trigger_delay, 0);
    store_u32(rdram, r + objb::trigger_count, 0);
    store_u32(rdram, r + objb::strafe_side, 0);
    store_u32(rdram, r + objb::near_range_sq, 0);
    store_u32(rdram, r + objb::far_range_sq, 0);
    store_u32(rdram, r + objb::link8_index, s32_bits(-1));
}

}  // namespace

// a0 record, a1 player record: the record drives that player record from now on.
GAME_FUNCTION(objb_record_attach) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    store_u32(rdram, r + objb::owner, owner);
    abi::call(rdram, ctx, objb_record_init, {r});
    // The base skill is the selection record's; a record without one keeps the preset 0.
    const std::uint32_t sel = load_u32(rdram, owner + bigrec::sel);
    if (sel != 0) store_u32(rdram, r + objb::skill, load_u32(rdram, sel + player_slot::base_skill));
}

// a0 record (its owner already set): every field preset and state 3 entered. The enter
// function of state 3 runs before the aim, trigger and counter presets, so those end with
// the preset values whatever it wrote.
GAME_FUNCTION(objb_record_init) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    store_u32(rdram, r + objb::cur_node, s32_bits(-1));
    store_u32(rdram, r + objb::prev_node, s32_bits(-1));
    store_f32(rdram, r + objb::skill, 0.0f);
    abi::call(rdram, ctx, objb_stuck_check_reset, {r});
    preset_nodes_and_path(rdram, r);
    abi::call(rdram, ctx, objb_lists_clear, {r});
    preset_candidates(rdram, r);
    store_u32(rdram, r + objb::goal_reached, 0);
    abi::call(rdram, ctx, objb_set_entry_table, {r, initial_entry_table});
    abi::call(rdram, ctx, objb_find_entry, {r, s32_bits(initial_state)});
    preset_aim(rdram, r);
    abi::call(rdram, ctx, objb_sector_reset, {r});
    abi::call(rdram, ctx, objb_reset_318, {r});
    abi::call(rdram, ctx, objb_flags_clear, {r});
    preset_counters(rdram, r);
}

// a0 record, a1 state table address.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_set_entry_table) {
    store_u32(rdram, vexo::arg_u32(ctx, 0) + objb::entry_table, vexo::arg_u32(ctx, 1));
}

// a0 record, a1 state id: v0 1 when the id's entry became current (its enter function run),
// 0 when no table of the chain holds it; state_id takes the id either way.
GAME_FUNCTION(objb_find_entry) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::int32_t id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    store_u32(rdram, r + objb::state_id, s32_bits(id));
    const std::optional<std::uint32_t> entry = find_state_entry(rdram, load_u32(rdram, r + objb::entry_table), id);
    if (!entry) {
        vexo::return_s32(ctx, 0);
        return;
    }
    store_u32(rdram, r + objb::cur_entry, *entry);
    if (const std::uint32_t enter = load_u32(rdram, *entry + objb::state_table::entry_enter); enter != 0)
        abi::call_at(rdram, ctx, enter, {load_u32(rdram, r + objb::owner), 0});
    vexo::return_s32(ctx, 1);
}

// a0 record: the seek list and the goal object emptied.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_lists_clear) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    store_u32(rdram, r + objb::idlist_count, 0);
    store_u32(rdram, r + objb::goal_obj, 0);
}

// a0 record: path planning back to its default costs; v0 = 1.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_reset_318) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    store_u32(rdram, r + objb::cost_occupied, 0);
    store_u32(rdram, r + objb::cost_weights, 0);
    store_u32(rdram, r + objb::cost_items, 1);
    vexo::return_s32(ctx, 1);
}

// a0 record: the steering flags cleared.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_flags_clear) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    for (const std::uint32_t flag :
         {objb::no_goal, objb::climb_link, objb::special_link8, objb::special_link4, objb::hold})
        store_u32(rdram, r + flag, 0);
}

// a0 record: the path queue emptied.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_path_clear) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    for (std::uint32_t i = 0; i < path_slots; ++i) store_u32(rdram, r + objb::path + 4 * i, s32_bits(-1));
}

// a0 record: v0 the address of the owner's position.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_data_ptr) {
    vexo::return_s32(ctx,
                     static_cast<std::int32_t>(load_u32(rdram, vexo::arg_u32(ctx, 0) + objb::owner) + bigrec::pos));
}

// Called by the per-frame update in one owner state; does nothing.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_noop) {}

}  // namespace game
