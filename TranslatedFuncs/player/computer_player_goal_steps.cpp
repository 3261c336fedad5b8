// Step functions of the computer player's states that set where its owner goes: the node
// nearest to an item object of a mode record, or a planned path to one of a set of goal nodes
// (the seek list, or the nodes of free code-1614 objects), the one the path search reaches. Two
// more add goal nodes to the graph's goal list by item code or by object code.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_elements.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/world_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;
using vexo::load_s32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;

void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

// The item records of the modes: the centre record and the two side records.
constexpr std::uint32_t centre_record = 0x801251C0;
constexpr std::uint32_t side_record_a = 0x801251E4;
constexpr std::uint32_t side_record_b = 0x80125204;
constexpr std::uint32_t item_object = 0x0C;    // ptr, 0 none
constexpr std::uint32_t second_object = 0x10;  // ptr

constexpr std::uint32_t plan_misses = 0x801098A0;  // s32: plans in a row without a free object
constexpr std::uint16_t free_object_code = 1614;
constexpr std::uint32_t path_words = 4;
constexpr std::uint32_t item_code_words = 30;
constexpr std::int32_t no_node = -1;

std::uint32_t owner_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, record + objb::owner);
}

std::uint32_t own_side_record(const std::uint8_t* rdram, std::uint32_t record) {
    const std::uint32_t sel = load_u32(rdram, owner_of(rdram, record) + bigrec::sel);
    return load_u8(rdram, sel + player_slot::side) != 0 ? side_record_b : side_record_a;
}

std::uint32_t other_side_record(const std::uint8_t* rdram, std::uint32_t record) {
    return own_side_record(rdram, record) == side_record_b ? side_record_a : side_record_b;
}

// goal_node = the node nearest to the object, -1 without one.
void aim_at_object(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object) {
    store_s32(rdram, record + objb::goal_node, no_node);
    if (object == 0) return;
    const std::uint32_t node = abi::call(rdram, ctx, path_nearest_node, {ng::holder, object + object::position});
    vexo::store_u32(rdram, record + objb::goal_node, node);
}

void start_goal_list(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, objb_search_reset, {ng::holder});
    abi::call(rdram, ctx, objb_list_clear, {ng::holder});
}

void append_goal(std::uint8_t* rdram, MipsContext* ctx, std::int32_t node) {
    abi::call(rdram, ctx, objb_list_append, {ng::holder, static_cast<std::uint32_t>(node)});
}

// Searches from the record's node for its owner; the reached goal ends in found_node.
std::int32_t search_from_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    store_s32(rdram, ng::holder + ng::found_node, no_node);
    abi::call(rdram, ctx, objb_path_from,
              {ng::holder, load_u32(rdram, record + objb::cur_node), owner_of(rdram, record)});
    return load_s32(rdram, ng::holder + ng::found_node);
}

void read_path(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    abi::call(rdram, ctx, objb_path_read, {ng::holder, record + objb::path, path_words});
}

// Appends the node of every free code-1614 object of the world's object table; the count.
std::int32_t append_free_objects(std::uint8_t* rdram, MipsContext* ctx) {
    std::int32_t appended = 0;
    const std::int32_t objects = load_s32(rdram, world::record + world::active_count);
    for (std::int32_t i = 0; i < objects; ++i) {
        const std::uint32_t obj =
            load_u32(rdram, world::record + world::active_list + 4 * static_cast<std::uint32_t>(i));
        if (obj == 0) continue;
        if (load_u16(rdram, obj + object::type_id) != free_object_code) continue;
        if (load_u8(rdram, obj + object::current_entry_id) != 0) continue;
        const std::int32_t node = load_s32(rdram, obj + object::code1614_node);
        if (node < 0) continue;
        append_goal(rdram, ctx, node);
        ++appended;
    }
    return appended;
}

}  // namespace

// a0 record: goal_node = the node of the own side's item (-1 none); v0 1.
GAME_FUNCTION(objb_step_goal_own_item) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    aim_at_object(rdram, ctx, record, load_u32(rdram, own_side_record(rdram, record) + item_object));
    vexo::return_s32(ctx, 1);
}

// a0 record: goal_node = the node of the other side's item (-1 none); v0 1.
GAME_FUNCTION(objb_step_goal_other_item) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    aim_at_object(rdram, ctx, record, load_u32(rdram, other_side_record(rdram, record) + item_object));
    vexo::return_s32(ctx, 1);
}

// a0 record: goal_node = the node of the other side's second object, taken only while that side
// has its item; v0 1.
GAME_FUNCTION(objb_step_goal_other_alt) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t other = other_side_record(rdram, record);
    const std::uint32_t object = load_u32(rdram, other + item_object) != 0 ? load_u32(rdram, other + second_object) : 0;
    aim_at_object(rdram, ctx, record, object);
    vexo::return_s32(ctx, 1);
}

// a0 record: goal_node = the node of the centre item (-1 none); v0 1.
GAME_FUNCTION(objb_step_goal_center_item) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    aim_at_object(rdram, ctx, record, load_u32(rdram, centre_record + item_object));
    vexo::return_s32(ctx, 1);
}

// a0 record: plans a path to the nearest reachable node of the seek list, once per goal object:
// a set goal_obj keeps the earlier plan; an empty list or no reachable node clears the list.
// v0 1.
GAME_FUNCTION(objb_step_plan_idlist) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (load_u32(rdram, record + objb::goal_obj) != 0) {
        vexo::return_s32(ctx, 1);
        return;
    }
    const std::int32_t count = load_s32(rdram, record + objb::idlist_count);
    if (count <= 0) {
        abi::call(rdram, ctx, objb_lists_clear, {record});
        vexo::return_s32(ctx, 1);
        return;
    }
    start_goal_list(rdram, ctx);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t node = load_s32(rdram, record + objb::idlist + 4 * static_cast<std::uint32_t>(i));
        if (node >= 0) append_goal(rdram, ctx, node);
    }
    const std::int32_t found = search_from_record(rdram, ctx, record);
    if (found == no_node) {
        abi::call(rdram, ctx, objb_lists_clear, {record});
    } else {
        store_s32(rdram, record + objb::goal_node, found);
        const std::uint32_t entry =
            abi::call(rdram, ctx, objb_entry80_addr, {ng::holder, static_cast<std::uint32_t>(found)});
        vexo::store_u32(rdram, record + objb::goal_obj, load_u32(rdram, entry + ng::entry::item_binding));
        read_path(rdram, ctx, record);
    }
    vexo::return_s32(ctx, 1);
}

// a0 record: plans a path to the nearest free code-1614 object; v0 0 when there is none (the
// shared miss count rises), else 1, also when none of them is reachable.
GAME_FUNCTION(objb_step_plan_1614) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    start_goal_list(rdram, ctx);
    if (append_free_objects(rdram, ctx) == 0) {
        store_s32(rdram, ng::holder + ng::found_node, no_node);
        store_s32(rdram, plan_misses, load_s32(rdram, plan_misses) + 1);
        vexo::return_s32(ctx, 0);
        return;
    }
    store_s32(rdram, plan_misses, 0);
    const std::int32_t found = search_from_record(rdram, ctx, record);
    if (found != no_node) {
        store_s32(rdram, record + objb::goal_node, found);
        read_path(rdram, ctx, record);
    }
    vexo::return_s32(ctx, 1);
}

// v0 the number of free code-1614 objects whose nodes were appended to the goal list.
GAME_FUNCTION(objb_goals_add_1614) { vexo::return_s32(ctx, append_free_objects(rdram, ctx)); }

// a0 the address of 30 item codes: appends every item node whose code is listed, once per
// matching word, while its bound item record's word +0x2E0 is non-zero. An item node without a
// bound record (a code the binding keeps unbound, or a level whose binding did not run) is
// skipped: there is no record to read. v0 the number appended.
GAME_FUNCTION(objb_goals_add_items) {
    const std::uint32_t codes = vexo::arg_u32(ctx, 0);
    std::int32_t appended = 0;
    for (std::uint32_t e = load_u32(rdram, ng::holder + ng::entries); e != 0;
         e = load_u32(rdram, e + ng::entry::next)) {
        const std::int32_t node = load_s32(rdram, e + ng::entry::node);
        if (!ng::has_node(rdram, ng::holder, node)) continue;
        const std::uint32_t at = ng::node_at(rdram, ng::holder, static_cast<std::uint32_t>(node));
        if ((load_u16(rdram, at + ng::node::flags) & ng::node::item) == 0) continue;
        const std::uint32_t item_record = load_u32(rdram, e + ng::entry::item_binding);
        if (item_record == 0) continue;
        const std::uint32_t code = load_u16(rdram, at + ng::node::item_code);
        for (std::uint32_t i = 0; i < item_code_words; ++i) {
            if (load_u32(rdram, codes + 4 * i) != code) continue;
            if (load_u32(rdram, item_record + object::kind3_available) == 0) continue;
            append_goal(rdram, ctx, node);
            ++appended;
        }
    }
    vexo::return_s32(ctx, appended);
}

}  // namespace game
