// Path planning of a computer-player record: when the queue of next nodes must be planned
// again, the node costs raised before the search (occupied, weighted and item nodes), the
// search toward the goal node and the read-back of the first four path nodes; and the choice
// of a goal node from which the target's node is seen.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_elements.hpp"
#include "../world/nav_graph_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Cartridge data: the cost of a node a candidate stands on, the factor of the random node
// weights and the cost of an item node.
constexpr std::uint32_t occupied_cost = 0x800FCAE0;
constexpr std::uint32_t weight_factor = 0x800FCAE4;
constexpr std::uint32_t item_cost = 0x800FCAE8;

constexpr std::int32_t weight_scale = 30;
constexpr std::uint32_t path_length = 4;
constexpr std::uint32_t cand_slots = 6;
constexpr std::uint32_t candidate_player = 0x1E8;  // a candidate record's player record

// Heads of the three object lists that objb_lists_walk follows, linked through +0x1F8.
constexpr std::uint32_t walked_lists[] = {0x8014FC60, 0x8014FC74, 0x8014FC88};
constexpr std::uint32_t walked_next = 0x1F8;
// A list patched into a ring would never end; no list of the game is anywhere near this long.
constexpr std::uint32_t walk_step_limit = 0x10000;

std::int32_t field(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t offset) {
    return load_s32(rdram, record + offset);
}

std::uint32_t u32_of(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The queue still starts at or next to the owner's node and holds at least two nodes.
bool queue_still_good(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    const std::int32_t first = field(rdram, record, objb::path);
    const std::int32_t second = field(rdram, record, objb::path + 4);
    if (field(rdram, record, objb::goal_node) != field(rdram, record, objb::planned_goal)) return false;
    if (first == -1 || second == -1) return false;
    const std::int32_t cur = field(rdram, record, objb::cur_node);
    if (first == cur) return true;
    return static_cast<std::int32_t>(abi::call(rdram, ctx, objb_find_link, {ng::holder, u32_of(cur), u32_of(first)})) !=
           -1;
}

void replan(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    const std::int32_t goal = field(rdram, record, objb::goal_node);
    if (goal == -1 || goal == field(rdram, record, objb::cur_node)) return;
    if (queue_still_good(rdram, ctx, record)) return;

    abi::call(rdram, ctx, objb_search_reset, {ng::holder});
    if (field(rdram, record, objb::cost_occupied) != 0) abi::call(rdram, ctx, objb_cost_occupied, {record});
    if (field(rdram, record, objb::cost_weights) != 0) abi::call(rdram, ctx, objb_cost_weights, {record});
    if (field(rdram, record, objb::cost_items) != 0) abi::call(rdram, ctx, objb_cost_items, {record});
    abi::call(rdram, ctx, objb_lists_walk, {record});
    abi::call(rdram, ctx, objb_list_clear, {ng::holder});
    abi::call(rdram, ctx, objb_list_append, {ng::holder, u32_of(goal)});
    store_u32(rdram, ng::holder + ng::found_node, 0xFFFFFFFFu);
    abi::call(rdram, ctx, objb_path_from,
              {ng::holder, u32_of(field(rdram, record, objb::cur_node)), load_u32(rdram, record + objb::owner)});
    // An unreachable goal keeps the old queue; it is still remembered as planned.
    if (load_s32(rdram, ng::holder + ng::found_node) != -1)
        abi::call(rdram, ctx, objb_path_read, {ng::holder, record + objb::path, path_length});
    store_u32(rdram, record + objb::link6_count, 0);
    store_u32(rdram, record + objb::link6_node, 0xFFFFFFFFu);
    store_u32(rdram, record + objb::planned_goal, u32_of(goal));
}

}  // namespace

// a0 the record: plans its path queue again when its goal changed, the queue holds fewer
// than two nodes or no longer starts at or next to its node. v0 1.
GAME_FUNCTION(objb_path_replan) {
    replan(rdram, ctx, vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, 1);
}

// a0 the record: the node each candidate character stands on costs the occupied cost (set,
// not added, so two candidates on one node cost it once). An empty slot, a candidate without
// a player or computer-player record, or one at no node of the graph adds nothing.
GAME_FUNCTION(objb_cost_occupied) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    for (std::uint32_t i = 0; i < cand_slots; ++i) {
        const std::uint32_t candidate = load_u32(rdram, record + objb::cand + 4 * i);
        if (candidate == 0) continue;
        const std::uint32_t player = load_u32(rdram, candidate + candidate_player);
        if (player == 0) continue;
        const std::uint32_t controller = load_u32(rdram, player + bigrec::ai);
        if (controller == 0) continue;
        const std::int32_t node = field(rdram, controller, objb::cur_node);
        if (!ng::has_node(rdram, ng::holder, node)) continue;
        const std::uint32_t entry = abi::call(rdram, ctx, objb_entry80_addr, {ng::holder, u32_of(node)});
        store_f32(rdram, entry + ng::entry::extra_cost, load_f32(rdram, occupied_cost));
    }
}

// Every entry's extra cost grows by its random weight times 30 times the weight factor.
GAME_FUNCTION(objb_cost_weights) {
    for (std::uint32_t e = load_u32(rdram, ng::holder + ng::entries); e != 0;
         e = load_u32(rdram, e + ng::entry::next)) {
        const float weighted = static_cast<float>(field(rdram, e, ng::entry::weight) * weight_scale);
        store_f32(rdram, e + ng::entry::extra_cost,
                  load_f32(rdram, e + ng::entry::extra_cost) + weighted * load_f32(rdram, weight_factor));
    }
}

// Item nodes whose code is in one of the four item groups cost the item cost more. An entry
// naming no node of the graph is passed over.
GAME_FUNCTION(objb_cost_items) {
    constexpr MipsFunction item_groups[] = {objb_code_in_1720_1724, objb_code_in_2250_2255, objb_code_in_2100_2120,
                                            objb_code_in_set_3032};
    for (std::uint32_t e = load_u32(rdram, ng::holder + ng::entries); e != 0;
         e = load_u32(rdram, e + ng::entry::next)) {
        const std::int32_t n = field(rdram, e, ng::entry::node);
        if (!ng::has_node(rdram, ng::holder, n)) continue;
        const std::uint32_t node = abi::call(rdram, ctx, objb_array_elem, {ng::holder, u32_of(n)});
        if ((vexo::load_u16(rdram, node + ng::node::flags) & ng::node::item) == 0) continue;
        const std::uint32_t code = vexo::load_u16(rdram, node + ng::node::item_code);
        for (const MipsFunction group : item_groups) {
            if (abi::call(rdram, ctx, group, {code}) != 0) {
                store_f32(rdram, e + ng::entry::extra_cost,
                          load_f32(rdram, e + ng::entry::extra_cost) + load_f32(rdram, item_cost));
                break;
            }
        }
    }
}

// Follows the three object lists to their ends; it changes nothing and gives nothing back.
GAME_FUNCTION(objb_lists_walk) {
    for (const std::uint32_t head : walked_lists) {
        std::uint32_t element = load_u32(rdram, head);
        for (std::uint32_t steps = 0; element != 0 && steps < walk_step_limit; ++steps)
            element = load_u32(rdram, element + walked_next);
    }
}

// a0 the record: when the target's node is not seen from the owner's node, the goal becomes a
// node from which it is. v0 1.
GAME_FUNCTION(objb_goal_for_sight) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t target = field(rdram, record, objb::target_node);
    const std::int32_t cur = field(rdram, record, objb::cur_node);
    if (target != -1 && target != cur &&
        abi::call(rdram, ctx, objb_table_byte, {ng::holder, u32_of(cur), u32_of(target)}) == 0) {
        const std::uint32_t goal =
            abi::call(rdram, ctx, objb_path_to_sight, {ng::holder, u32_of(cur), u32_of(target), record});
        store_u32(rdram, record + objb::goal_node, goal);
    }
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(objb_code_in_1720_1724) {
    const std::uint32_t code = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, code - 1720u <= 4u ? 1 : 0);
}

GAME_FUNCTION(objb_code_in_2100_2120) {
    const std::uint32_t code = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, code - 2100u <= 20u ? 1 : 0);
}

GAME_FUNCTION(objb_code_in_2250_2255) {
    const std::uint32_t code = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, code - 2250u <= 5u ? 1 : 0);
}

GAME_FUNCTION(objb_code_in_set_3032) {
    const std::uint32_t code = vexo::arg_u32(ctx, 0);
    const bool member = code == 1724 || code == 3032 || (code >= 3035 && code <= 3038);
    vexo::return_s32(ctx, member ? 1 : 0);
}

}  // namespace game
