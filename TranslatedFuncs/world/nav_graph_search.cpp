// Path search over the navigation graph: a best-first search over the graph entries with a
// path cost and an estimate per entry (squared distances throughout), the test of which links
// the mover may take, the entry points that set up a search, and the reader of the path found.

#include <cmath>
#include <cstdint>

#include "../player/computer_player_record.hpp"
#include "../support/abi.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "nav_graph_elements.hpp"
#include "nav_graph_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;
using world_calls::call_f0;

constexpr std::uint8_t closed_kinds[] = {10, 11};
constexpr std::uint8_t special_kinds[] = {4, 5, 6, 8, 9};
constexpr std::uint8_t two_way_kinds[] = {1, 4, 7};
constexpr std::uint8_t free_kind = 9;                        // a step over it costs no distance
constexpr std::uint32_t mover_takes_every_link = 0x300000;   // bits of the mover's word +0x114
constexpr std::uint32_t mover_in_three_dimensions = 0x3000;  // bits of the mover's word +0x38
constexpr std::int8_t restricted_node_state = 1;
constexpr std::uint32_t list_bytes = 4 * ng::neighbour_capacity;

template <std::size_t N>
bool one_of(std::uint8_t kind, const std::uint8_t (&kinds)[N]) {
    for (std::uint8_t k : kinds) {
        if (kind == k) return true;
    }
    return false;
}

std::uint32_t first_entry(const std::uint8_t* rdram, std::uint32_t graph) {
    return vexo::load_u32(rdram, graph + ng::entries);
}
std::uint32_t next_entry(const std::uint8_t* rdram, std::uint32_t entry) {
    return vexo::load_u32(rdram, entry + ng::entry::next);
}
std::uint32_t entry_node(const std::uint8_t* rdram, std::uint32_t entry) {
    return vexo::load_u32(rdram, entry + ng::entry::node);
}
float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// The node's position, for math_vec3_dist_sq.
std::uint32_t position_of(const std::uint8_t* rdram, std::uint32_t graph, std::uint32_t node) {
    return ng::node_at(rdram, graph, node) + ng::node::position;
}

// Two 64-word lists on the game stack, set to -1, with the neighbours of `node` listed into
// them as path_node_neighbours lists them.
class NeighbourLists {
public:
    NeighbourLists(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t graph, std::uint32_t node)
        : rdram_(rdram), frame_(ctx, 2 * list_bytes) {
        for (std::uint32_t i = 0; i < 2 * ng::neighbour_capacity; ++i)
            vexo::store_u32(rdram, frame_.at(4 * i), 0xFFFFFFFFu);
        count_ = static_cast<std::int32_t>(
            abi::call(rdram, ctx, path_node_neighbours, {graph, node, frame_.at(0), frame_.at(list_bytes)}));
        if (count_ > static_cast<std::int32_t>(ng::neighbour_capacity)) count_ = ng::neighbour_capacity;
    }
    std::int32_t count() const { return count_; }
    std::uint32_t node(std::int32_t i) const {
        return vexo::load_u32(rdram_, frame_.at(4 * static_cast<std::uint32_t>(i)));
    }
    std::uint32_t link(std::int32_t i) const {
        return vexo::load_u32(rdram_, frame_.at(list_bytes + 4 * static_cast<std::uint32_t>(i)));
    }

private:
    std::uint8_t* rdram_;
    abi::StackFrame frame_;
    std::int32_t count_;
};

}  // namespace

// a0 graph, a1 entry: f0 the least squared distance to a goal from the entry's node, or from
// the far end of a free link leaving it.
GAME_FUNCTION(objb_path_estimate) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t node = entry_node(rdram, vexo::arg_u32(ctx, 1));
    const float start = f32(rdram, ng::constants::estimate_start);
    float best = start;
    auto toward_goals = [&](std::uint32_t from, float unset) {
        for (std::int32_t i = 0; i < vexo::load_s32(rdram, graph + ng::goal_count); ++i) {
            const auto goal = vexo::load_s32(rdram, graph + ng::goals + 4 * static_cast<std::uint32_t>(i));
            if (goal == -1 || !ng::has_node(rdram, graph, goal)) continue;
            const float d =
                call_f0(rdram, ctx, math_vec3_dist_sq,
                        {position_of(rdram, graph, from), position_of(rdram, graph, static_cast<std::uint32_t>(goal))});
            if (d < best || best == unset) best = d;
        }
    };
    if (ng::has_node(rdram, graph, node)) {
        toward_goals(node, start);
        const NeighbourLists around(rdram, ctx, graph, node);
        const float link_unset = f32(rdram, ng::constants::estimate_link_start);
        for (std::int32_t i = 0; i < around.count(); ++i) {
            const std::uint32_t link = ng::link_at(rdram, graph, around.link(i));
            if (vexo::load_u8(rdram, link + ng::link::kind) != free_kind) continue;
            if (vexo::load_u16(rdram, link + ng::link::node_a) != node) continue;
            toward_goals(vexo::load_u16(rdram, link + ng::link::node_b), link_unset);
        }
    }
    vexo::set_fpr_f32(ctx, 0, best);
}

// a0 graph, a1 link, a2 entry stepped from, a3 entry stepped to: v0 1 when the graph's mover
// may take the link in that direction.
GAME_FUNCTION(objb_link_usable) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t link = vexo::arg_u32(ctx, 1);
    const std::uint32_t from = vexo::arg_u32(ctx, 2);
    const std::uint32_t to = vexo::arg_u32(ctx, 3);
    const std::uint32_t mover = vexo::load_u32(rdram, graph + ng::mover);
    const std::uint8_t kind = vexo::load_u8(rdram, link + ng::link::kind);
    auto result = [&](bool usable) { vexo::return_s32(ctx, usable ? 1 : 0); };
    if (one_of(kind, closed_kinds)) return result(false);
    if ((vexo::load_u32(rdram, mover + bigrec::obj_flags) & mover_takes_every_link) == 0) {
        if (one_of(kind, special_kinds)) return result(false);
        const std::uint32_t node = entry_node(rdram, to);
        const std::uint16_t flags = ng::has_node(rdram, graph, node)
                                        ? vexo::load_u16(rdram, ng::node_at(rdram, graph, node) + ng::node::flags)
                                        : 0;
        if ((vexo::load_u32(rdram, mover + bigrec::move_flags) & mover_in_three_dimensions) != 0) {
            if ((flags & (ng::node::restrict_a | ng::node::restrict_b)) == 0 &&
                abi::call(rdram, ctx, obj_kind1_flag8, {mover}) == 0) {
                return result(false);
            }
        } else {
            if ((flags & ng::node::restrict_b) != 0 && abi::call(rdram, ctx, obj_kind1_check_184, {mover}) == 0) {
                return result(false);
            }
            if ((flags & ng::node::restrict_a) != 0) {
                const auto state =
                    static_cast<std::int8_t>(abi::call(rdram, ctx, actor_get_b187, {mover, mover + bigrec::obj_state}));
                if (abi::call(rdram, ctx, obj_kind1_check_184, {mover}) == 0 && state != restricted_node_state) {
                    return result(false);
                }
            }
        }
    }
    if (one_of(kind, two_way_kinds)) return result(true);
    result(vexo::load_u16(rdram, link + ng::link::node_a) == entry_node(rdram, from));
}

// a0 graph, a1 start entry: v0 1 when a goal was reached (its node in found_node), else 0.
GAME_FUNCTION(objb_path_search) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t start = vexo::arg_u32(ctx, 1);
    auto estimate = [&](std::uint32_t entry) { return call_f0(rdram, ctx, objb_path_estimate, {graph, entry}); };
    vexo::store_f32(rdram, start + ng::entry::cost, 0.0f);
    const float start_estimate = estimate(start);
    vexo::store_f32(rdram, start + ng::entry::estimate, start_estimate);
    vexo::store_f32(rdram, start + ng::entry::total, start_estimate + 0.0f);
    vexo::store_u32(rdram, start + ng::entry::parent, 0);
    vexo::store_u32(rdram, start + ng::entry::state, ng::entry::state_open);

    const float best_start = f32(rdram, ng::constants::open_best);
    const float sentinel = f32(rdram, ng::constants::open_sentinel);
    const float surcharge = f32(rdram, ng::constants::costly_surcharge);
    std::uint32_t previous = 0;
    for (;;) {
        if (previous != 0) vexo::store_u32(rdram, previous + ng::entry::state, ng::entry::state_closed);
        // The open set is a scan of the list: the least total wins, the earlier of equals.
        float best = best_start;
        std::uint32_t taken = 0;
        for (std::uint32_t e = first_entry(rdram, graph); e != 0; e = next_entry(rdram, e)) {
            if (vexo::load_s32(rdram, e + ng::entry::state) != ng::entry::state_open) continue;
            const float total = f32(rdram, e + ng::entry::total);
            if (best > total || best == sentinel) {
                taken = e;
                best = total;
            }
        }
        if (taken == 0) {
            vexo::return_s32(ctx, 0);
            return;
        }
        vexo::store_u32(rdram, taken + ng::entry::state, ng::entry::state_none);
        previous = taken;
        const std::uint32_t node = entry_node(rdram, taken);
        if (vexo::load_u32(rdram, taken + ng::entry::is_goal) != 0) {
            vexo::store_u32(rdram, graph + ng::found_node, node);
            vexo::return_s32(ctx, 1);
            return;
        }
        if (!ng::has_node(rdram, graph, node)) continue;

        const NeighbourLists around(rdram, ctx, graph, node);
        const float cost = f32(rdram, taken + ng::entry::cost);
        for (std::int32_t i = 0; i < around.count(); ++i) {
            const std::uint32_t neighbour = around.node(i);
            const std::uint32_t next = ng::entry_at(rdram, graph, neighbour);
            // A link from a node to itself never shortens a path; following it would make the
            // entry its own parent, and the path behind it a loop.
            if (next == taken) continue;
            const std::uint32_t link = ng::link_at(rdram, graph, around.link(i));
            if (abi::call(rdram, ctx, objb_link_usable, {graph, link, taken, next}) == 0) continue;
            const float distance =
                vexo::load_u8(rdram, link + ng::link::kind) == free_kind
                    ? 0.0f
                    : call_f0(rdram, ctx, math_vec3_dist_sq,
                              {position_of(rdram, graph, neighbour), position_of(rdram, graph, node)});
            const float extra = f32(rdram, next + ng::entry::extra_cost);
            float step = extra * extra + distance;
            if ((vexo::load_u16(rdram, ng::node_at(rdram, graph, neighbour) + ng::node::flags) & ng::node::costly) !=
                0) {
                step += surcharge;
            }
            if (step < 0.0f) step = 0.0f;
            const float reached = cost + step;
            // A node placed at no number (a patched level) gives no cost: entered, it would be
            // reopened by every neighbour for ever, as no cost compares below it.
            if (std::isnan(reached)) continue;
            const std::int32_t state = vexo::load_s32(rdram, next + ng::entry::state);
            const bool known = state == ng::entry::state_open || state == ng::entry::state_closed;
            if (known && reached >= f32(rdram, next + ng::entry::cost)) continue;
            vexo::store_u32(rdram, next + ng::entry::parent, taken);
            vexo::store_f32(rdram, next + ng::entry::cost, reached);
            const float next_estimate = estimate(next);
            vexo::store_f32(rdram, next + ng::entry::estimate, next_estimate);
            vexo::store_f32(rdram, next + ng::entry::total, reached + next_estimate);
            vexo::store_u32(rdram, next + ng::entry::state, ng::entry::state_open);
        }
    }
}

// a0 graph, a1 start node, a2 mover: v0 as objb_path_search, from the start node's entry. A
// start outside the graph reaches nothing.
GAME_FUNCTION(objb_path_from) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const auto start = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, graph + ng::mover, vexo::arg_u32(ctx, 2));
    if (!ng::has_node(rdram, graph, start)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              abi::call(rdram, ctx, objb_path_search,
                                        {graph, ng::entry_at(rdram, graph, static_cast<std::uint32_t>(start))})));
}

// a0 graph, a1 start node, a2 goal node, a3 mover: a search toward one goal.
GAME_FUNCTION(objb_path_between) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t start = vexo::arg_u32(ctx, 1);
    const std::uint32_t goal = vexo::arg_u32(ctx, 2);
    const std::uint32_t mover = vexo::arg_u32(ctx, 3);
    abi::call(rdram, ctx, objb_search_reset, {graph});
    abi::call(rdram, ctx, objb_list_clear, {graph});
    abi::call(rdram, ctx, objb_list_append, {graph, goal});
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, objb_path_from, {graph, start, mover})));
}

// a0 graph, a1 start node, a2 node Z, a3 computer-player record: searches toward the nodes
// from which Z is seen (Z itself among the goals); v0 found_node.
GAME_FUNCTION(objb_path_to_sight) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t start = vexo::arg_u32(ctx, 1);
    const auto seen = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t record = vexo::arg_u32(ctx, 3);

    const std::uint32_t reset_value = vexo::load_u32(rdram, ng::constants::sight_reset_value);
    for (std::uint32_t e = first_entry(rdram, graph); e != 0; e = next_entry(rdram, e)) {
        vexo::store_u32(rdram, e + ng::entry::reset_value, reset_value);
        vexo::store_u32(rdram, e + ng::entry::reset_word, 0xFFFFFFFFu);
        for (std::uint32_t w = 0; w < ng::entry::search_word_count; ++w) {
            vexo::store_u32(rdram, e + ng::entry::search_words + 4 * w, 0);
        }
    }
    vexo::store_u32(rdram, graph + ng::last_result, 0xFFFFFFFFu);
    vexo::store_u32(rdram, graph + ng::reset_value, vexo::load_u32(rdram, ng::constants::sight_reset_holder));

    abi::call(rdram, ctx, objb_list_clear, {graph});
    abi::call(rdram, ctx, objb_lists_walk, {record});
    abi::call(rdram, ctx, objb_list_append, {graph, static_cast<std::uint32_t>(seen)});
    auto add_seeing_nodes = [&](std::uint16_t excluded_flags) {
        bool added = false;
        for (std::int32_t i = 0; i < vexo::load_s32(rdram, graph + ng::node_count); ++i) {
            if (i == seen) continue;
            const auto node = static_cast<std::uint32_t>(i);
            if (abi::call(rdram, ctx, objb_table_byte, {graph, node, static_cast<std::uint32_t>(seen)}) == 0) continue;
            if ((vexo::load_u16(rdram, ng::node_at(rdram, graph, node) + ng::node::flags) & excluded_flags) != 0)
                continue;
            abi::call(rdram, ctx, objb_list_append, {graph, node});
            added = true;
        }
        return added;
    };
    // Nodes a mover may be barred from count only when no other node sees Z.
    if (!add_seeing_nodes(ng::node::costly | ng::node::restrict_a | ng::node::restrict_b))
        add_seeing_nodes(ng::node::costly);

    vexo::store_u32(rdram, graph + ng::mover, vexo::load_u32(rdram, record + objb::owner));
    if (ng::has_node(rdram, graph, static_cast<std::int32_t>(start))) {
        abi::call(rdram, ctx, objb_path_search, {graph, ng::entry_at(rdram, graph, start)});
    }
    const std::uint32_t found = vexo::load_u32(rdram, graph + ng::found_node);
    vexo::store_u32(rdram, graph + ng::last_result, found);
    vexo::return_s32(ctx, static_cast<std::int32_t>(found));
}

// a0 graph, a1 word list W, a2 n: W = the first n nodes of the path to found_node after the
// start node (the start itself only when it is the goal), -1 past the path's end. A
// found_node outside the graph (no search has succeeded) leaves W all -1; the walk back
// over the parents stops after as many steps as the graph has nodes.
GAME_FUNCTION(objb_path_read) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t list = vexo::arg_u32(ctx, 1);
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    for (std::int32_t i = 0; i < n; ++i) vexo::store_u32(rdram, list + 4 * static_cast<std::uint32_t>(i), 0xFFFFFFFFu);
    const auto found = vexo::load_s32(rdram, graph + ng::found_node);
    if (n < 1 || !ng::has_node(rdram, graph, found)) return;
    std::uint32_t entry = ng::entry_at(rdram, graph, static_cast<std::uint32_t>(found));
    if (vexo::load_u32(rdram, entry + ng::entry::parent) == 0) {
        vexo::store_u32(rdram, list, entry_node(rdram, entry));
        return;
    }
    const std::int32_t steps = vexo::load_s32(rdram, graph + ng::node_count);
    for (std::int32_t step = 0; step < steps; ++step) {
        for (std::int32_t i = n - 1; i > 0; --i) {
            const std::uint32_t at = list + 4 * static_cast<std::uint32_t>(i);
            vexo::store_u32(rdram, at, vexo::load_u32(rdram, at - 4));
        }
        vexo::store_u32(rdram, list, entry_node(rdram, entry));
        entry = vexo::load_u32(rdram, entry + ng::entry::parent);
        if (vexo::load_u32(rdram, entry + ng::entry::parent) == 0) return;
    }
}

}  // namespace game
