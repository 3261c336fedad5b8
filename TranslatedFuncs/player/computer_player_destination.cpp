// Where a computer player heads next: a random node, a random node flagged for it, the
// neighbour farthest from its target, or the neighbour the fewest opponents see. Each writes
// the record's goal_node; the path following leads the owner there.

#include "computer_player_destination.hpp"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/player_slot_records.hpp"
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
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;

// The game mode word; in mode 3 the pick sometimes takes the node farthest from the owner.
constexpr std::uint32_t pick_mode = 0x801660F4;
constexpr std::int32_t farthest_pick_mode = 3;
constexpr std::uint32_t farthest_percent = 30;  // draws 0..30 of 100 take the farthest node
constexpr std::uint32_t percent = 100;
constexpr int draw_tries = 10;
constexpr std::int32_t fallback_node = 1;

// Cartridge data: the squared distance a node must exceed to count as away from the target.
constexpr std::uint32_t away_threshold = 0x800FCD70;

constexpr std::uint16_t flag_flagged = 0x0800;  // preferred by objb_choose_flagged_node
constexpr std::uint32_t flagged_capacity = 32;
constexpr std::uint8_t away_link_kinds[] = {1, 2, 7};

constexpr std::uint32_t random_pick_break = 0x002BDDD0;
constexpr std::uint32_t flagged_pick_break = 0x002BD5F8;

bool away_kind(std::uint8_t kind) {
    for (const std::uint8_t k : away_link_kinds)
        if (kind == k) return true;
    return false;
}

std::uint32_t s32_bits(std::int32_t v) { return static_cast<std::uint32_t>(v); }

std::int32_t node_count(const std::uint8_t* rdram) { return load_s32(rdram, ng::holder + ng::node_count); }

std::uint32_t node_address(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t node) {
    return abi::call(rdram, ctx, objb_array_elem, {ng::holder, node});
}

std::uint16_t node_flags(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t node) {
    return load_u16(rdram, node_address(rdram, ctx, node) + ng::node::flags);
}

void set_goal(std::uint8_t* rdram, std::uint32_t record, std::int32_t node) {
    store_u32(rdram, record + objb::picked_node, s32_bits(node));
    store_u32(rdram, record + objb::goal_node, s32_bits(node));
}

float dist_sq(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    abi::call(rdram, ctx, math_vec3_dist_sq, {a, b});
    return vexo::fpr_f32(ctx, 0);
}

// The graph node a player record stands at, as its computer-player record keeps it. A player
// without one (a record of 0) stands at no node, which sees nothing and is seen by nothing.
std::int32_t node_of_player(const std::uint8_t* rdram, std::uint32_t player) {
    const std::uint32_t ai = load_u32(rdram, player + bigrec::ai);
    return ai != 0 ? load_s32(rdram, ai + objb::cur_node) : -1;
}

bool sees(std::uint8_t* rdram, MipsContext* ctx, std::int32_t from, std::uint32_t to) {
    return abi::call(rdram, ctx, objb_table_byte, {ng::holder, s32_bits(from), to}) != 0;
}

// The current node's neighbours and the links that reach them, in two lists on the game stack
// that path_node_neighbours fills.
class Neighbours {
public:
    Neighbours(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record)
        : rdram_(rdram), frame_(ctx, 2 * list_bytes) {
        for (std::uint32_t i = 0; i < 2 * ng::neighbour_capacity; ++i) store_u32(rdram, frame_.at(4 * i), 0xFFFFFFFFu);
        const std::uint32_t n =
            abi::call(rdram, ctx, path_node_neighbours,
                      {ng::holder, load_u32(rdram, record + objb::cur_node), frame_.at(0), frame_.at(list_bytes)});
        count_ = n < ng::neighbour_capacity ? n : ng::neighbour_capacity;
    }
    std::uint32_t count() const { return count_; }
    std::uint32_t node(std::uint32_t k) const { return load_u32(rdram_, frame_.at(4 * k)); }
    std::uint32_t link(std::uint32_t k) const { return load_u32(rdram_, frame_.at(list_bytes + 4 * k)); }

private:
    static constexpr std::uint32_t list_bytes = 4 * ng::neighbour_capacity;
    std::uint8_t* rdram_;
    abi::StackFrame frame_;
    std::uint32_t count_ = 0;
};

}  // namespace

namespace objb_destination {

void random_pick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t break_address) {
    if (load_s32(rdram, pick_mode) == farthest_pick_mode &&
        abi::call(rdram, ctx, math_rand, {}) % percent <= farthest_percent) {
        const std::uint32_t owner = load_u32(rdram, record + objb::owner);
        set_goal(
            rdram, record,
            static_cast<std::int32_t>(abi::call(rdram, ctx, objb_farthest_node, {ng::holder, owner + bigrec::pos})));
        return;
    }
    std::int32_t chosen = fallback_node;
    if (node_count(rdram) >= 2) {
        const std::int32_t old = load_s32(rdram, record + objb::picked_node);
        for (int draw = 0; draw < draw_tries; ++draw) {
            const std::int32_t count = node_count(rdram);
            const auto drawn = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
            const std::int32_t m = abi::div_s32(drawn, count, break_address).remainder;
            if (m < 0 || m >= count) continue;
            const std::uint16_t flags = node_flags(rdram, ctx, static_cast<std::uint32_t>(m));
            if ((flags & ng::node::costly) == 0 && m != old) {
                chosen = m;
                break;
            }
        }
    }
    set_goal(rdram, record, chosen);
}

}  // namespace objb_destination

// a0 record: a random node into picked_node and goal_node.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_choose_random_node) {
    objb_destination::random_pick(rdram, ctx, vexo::arg_u32(ctx, 0), random_pick_break);
}

// a0 record: a random one of the nodes flagged 0x800, else the random pick. The list holds the
// first 32 flagged nodes; a graph that flags more leaves the rest out rather than writing past
// the list.
GAME_FUNCTION(objb_choose_flagged_node) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    std::int32_t flagged[flagged_capacity];
    std::uint32_t n = 0;
    for (std::int32_t i = 0; i < node_count(rdram) && n < flagged_capacity; ++i) {
        if ((node_flags(rdram, ctx, static_cast<std::uint32_t>(i)) & flag_flagged) != 0) flagged[n++] = i;
    }
    if (n == 0) {
        objb_destination::random_pick(rdram, ctx, r, flagged_pick_break);
        return;
    }
    const auto drawn = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
    set_goal(rdram, r, flagged[abi::div_s32(drawn, static_cast<std::int32_t>(n), flagged_pick_break).remainder]);
}

// a0 record: goal_node = the neighbour reached by a link of kind 1, 2 or 7, in sight of the
// target's node, that lies farthest from the target beyond the threshold; -1 when none does.
GAME_FUNCTION(objb_choose_node_away) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    abi::StackFrame position(ctx, 12);
    std::int32_t target_node = -1;
    // A record without a target has nothing to move away from: no neighbour qualifies.
    const std::uint32_t target = load_u32(rdram, r + objb::target);
    const std::uint32_t target_player = target != 0 ? load_u32(rdram, target + bigrec::self) : 0;
    if (target_player != 0) {
        target_node = node_of_player(rdram, target_player);
        for (std::uint32_t i = 0; i < 3; ++i)
            store_u32(rdram, position.at(4 * i), load_u32(rdram, target_player + bigrec::pos + 4 * i));
    }
    const Neighbours around(rdram, ctx, r);
    std::int32_t best = -1;
    float best_distance = load_f32(rdram, away_threshold);
    for (std::uint32_t k = 0; k < around.count() && target_player != 0; ++k) {
        const std::uint32_t link = abi::call(rdram, ctx, objb_array_elem_at8, {ng::holder, around.link(k)});
        const std::uint8_t kind = load_u8(rdram, link + ng::link::kind);
        if (!away_kind(kind) || !sees(rdram, ctx, target_node, around.node(k))) continue;
        const float d =
            dist_sq(rdram, ctx, position.at(0), node_address(rdram, ctx, around.node(k)) + ng::node::position);
        if (d > best_distance) {
            best_distance = d;
            best = static_cast<std::int32_t>(around.node(k));
        }
    }
    store_u32(rdram, r + objb::goal_node, s32_bits(best));
}

// a0 record: goal_node = the neighbour without flag 0x400 that the fewest opponents see from
// their nodes, the one farthest from them all (summed squared distances) among equals, the
// earlier one in list order on a full tie; -1 when no neighbour qualifies.
GAME_FUNCTION(objb_choose_node_least_seen) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t own_slot = load_u32(rdram, load_u32(rdram, r + objb::owner) + bigrec::sel);
    const std::uint8_t own_team = load_u8(rdram, own_slot + player_slot::group);
    std::vector<std::uint32_t> opponents;
    for (std::uint32_t j = 1; j <= player_slot::count; ++j) {
        const std::uint32_t slot = player_slot::at(j - 1);
        if (load_u8(rdram, slot + player_slot::active) != 0 && load_u8(rdram, slot + player_slot::group) != own_team)
            opponents.push_back(abi::call(rdram, ctx, table_word_at, {j}));
    }

    const Neighbours around(rdram, ctx, r);
    std::int32_t best = -1;
    std::uint32_t best_seen = 0;
    float best_sum = 0.0f;
    for (std::uint32_t k = 0; k < around.count(); ++k) {
        const std::uint32_t node = around.node(k);
        const std::uint32_t at = node_address(rdram, ctx, node);
        if ((load_u16(rdram, at + ng::node::flags) & ng::node::costly) != 0) continue;
        std::uint32_t seen = 0;
        float sum = 0.0f;
        for (const std::uint32_t q : opponents) {
            if (sees(rdram, ctx, node_of_player(rdram, q), node)) ++seen;
            sum += dist_sq(rdram, ctx, q + bigrec::pos, at + ng::node::position);
        }
        if (best == -1 || seen < best_seen || (seen == best_seen && sum > best_sum)) {
            best = static_cast<std::int32_t>(node);
            best_seen = seen;
            best_sum = sum;
        }
    }
    store_u32(rdram, r + objb::goal_node, s32_bits(best));
}

}  // namespace game
