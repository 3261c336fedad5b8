// Accessors of the navigation graph: element addressing in its arrays, the sight table, the
// goal list of a search, the link lookups, the per-node graph entries and their search states.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "nav_graph_elements.hpp"
#include "nav_graph_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;

constexpr std::uint8_t two_way_kinds[] = {1, 4, 7};
// A link stored the other way round is still found for these kinds.
constexpr std::uint8_t found_backwards_kinds[] = {1, 4, 6, 7};
constexpr std::uint32_t random_weight_base = 5;
constexpr std::uint32_t random_weight_spread = 5;

template <std::size_t N>
bool one_of(std::uint8_t kind, const std::uint8_t (&kinds)[N]) {
    for (std::uint8_t k : kinds) {
        if (kind == k) return true;
    }
    return false;
}

std::int32_t entry_state(const std::uint8_t* rdram, std::uint32_t entry) {
    return vexo::load_s32(rdram, entry + ng::entry::state);
}

}  // namespace

// a0 address of the array's header word, a1 index: v0 the element.
GAME_FUNCTION(objb_array_elem) {
    const std::uint32_t array = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0));
    vexo::return_s32(ctx, static_cast<std::int32_t>(ng::element(rdram, array, vexo::arg_u32(ctx, 1))));
}

// The same for the array named by the holder's word +8.
GAME_FUNCTION(objb_array_elem_at8) {
    const std::uint32_t array = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + ng::links);
    vexo::return_s32(ctx, static_cast<std::int32_t>(ng::element(rdram, array, vexo::arg_u32(ctx, 1))));
}

// a0 graph, a1 node: v0 the node's graph entry.
GAME_FUNCTION(objb_entry80_addr) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(ng::entry_at(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1))));
}

// a0 graph, a1 row node, a2 column node: v0 the first byte of that pair's element, nonzero
// when the column node is seen from the row node. A pair outside the graph is not seen.
GAME_FUNCTION(objb_table_byte) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::int32_t row = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::int32_t column = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    if (!ng::has_node(rdram, graph, row) || !ng::has_node(rdram, graph, column)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t table = vexo::load_u32(rdram, graph + ng::sight_table);
    const std::uint32_t pair = static_cast<std::uint32_t>(row) * vexo::load_u32(rdram, graph + ng::node_count) +
                               static_cast<std::uint32_t>(column);
    vexo::return_s32(ctx, vexo::load_u8(rdram, ng::element(rdram, table, pair)));
}

// a0 graph: empties the goal list. The entries' goal marks go with the next search reset.
GAME_FUNCTION(objb_list_clear) { vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + ng::goal_count, 0); }

// a0 graph, a1 node: adds a goal and marks its entry; v0 1. A full list changes nothing (v0
// the count times 4), and neither does a node outside the graph (v0 0), whose entry would lie
// past the entry array.
GAME_FUNCTION(objb_list_append) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::int32_t node = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::int32_t count = vexo::load_s32(rdram, graph + ng::goal_count);
    if (count > static_cast<std::int32_t>(ng::goal_capacity) - 1) {
        vexo::return_s32(ctx, count * 4);
        return;
    }
    if (!ng::has_node(rdram, graph, node)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_u32(rdram, graph + ng::goals + 4 * static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(node));
    vexo::store_u32(rdram, graph + ng::goal_count, static_cast<std::uint32_t>(count + 1));
    vexo::store_u32(rdram, ng::entry_at(rdram, graph, static_cast<std::uint32_t>(node)) + ng::entry::is_goal, 1);
    vexo::return_s32(ctx, 1);
}

// a0 link: v0 1 when the link may be walked both ways.
GAME_FUNCTION(objb_link_two_way) {
    vexo::return_s32(ctx, one_of(vexo::load_u8(rdram, vexo::arg_u32(ctx, 0) + ng::link::kind), two_way_kinds) ? 1 : 0);
}

// a0 entry, a1 node: sets up the node's graph entry at level set-up, with random weights
// for the nodes flagged for them (drawn in order, and only for those).
GAME_FUNCTION(objb_entry_init) {
    const std::uint32_t entry = vexo::arg_u32(ctx, 0);
    const std::uint32_t node = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, entry + ng::entry::node, node);
    vexo::store_u32(rdram, entry + ng::entry::reset_value, vexo::load_u32(rdram, ng::constants::entry_setup_value));
    vexo::store_u32(rdram, entry + ng::entry::reset_word, 0xFFFFFFFFu);
    vexo::store_u32(rdram, entry + ng::entry::prev, 0);
    vexo::store_u32(rdram, entry + ng::entry::next, 0);
    const std::uint16_t flags = ng::has_node(rdram, ng::holder, static_cast<std::int32_t>(node))
                                    ? vexo::load_u16(rdram, ng::node_at(rdram, ng::holder, node) + ng::node::flags)
                                    : 0;
    if ((flags & ng::node::preset_scale) != 0) {
        vexo::store_u32(rdram, entry + ng::entry::scale, vexo::load_u32(rdram, ng::constants::preset_scale));
    }
    for (std::uint32_t at = ng::entry::item_binding; at < ng::entry::size; at += 4)
        vexo::store_u32(rdram, entry + at, 0);
    auto draw_weight = [&] {
        const std::uint32_t r = abi::call(rdram, ctx, math_rand, {});
        return random_weight_base + r % random_weight_spread;
    };
    if ((flags & ng::node::weighted) != 0) vexo::store_u32(rdram, entry + ng::entry::weight, draw_weight());
    if ((flags & ng::node::weighted_second) != 0)
        vexo::store_u32(rdram, entry + ng::entry::weight_second, draw_weight());
}

// a0 graph, a1 node A, a2 node B: v0 the index of the link that leads from A to B, or of one
// from B to A that may be walked back; -1 when none. Slots naming no link are passed over.
GAME_FUNCTION(objb_find_link) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::int32_t a = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::int32_t b = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    if (!ng::has_node(rdram, graph, a)) {
        vexo::return_s32(ctx, -1);
        return;
    }
    const std::uint32_t slots = ng::node_at(rdram, graph, static_cast<std::uint32_t>(a)) + ng::node::link_slots;
    for (std::uint32_t k = 0; k < ng::node::link_slot_count; ++k) {
        const std::uint16_t slot = vexo::load_u16(rdram, slots + 2 * k);
        if (slot == 0 || !ng::has_link(rdram, graph, slot - 1)) continue;
        const std::uint32_t e = slot - 1u;
        const std::uint32_t link = ng::link_at(rdram, graph, e);
        const std::int32_t from = vexo::load_u16(rdram, link + ng::link::node_a);
        const std::int32_t to = vexo::load_u16(rdram, link + ng::link::node_b);
        if ((from == a && to == b) ||
            (to == a && from == b && one_of(vexo::load_u8(rdram, link + ng::link::kind), found_backwards_kinds))) {
            vexo::return_s32(ctx, static_cast<std::int32_t>(e));
            return;
        }
    }
    vexo::return_s32(ctx, -1);
}

// a0 graph: clears the search words of every entry before a new search.
GAME_FUNCTION(objb_search_reset) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t reset_value = vexo::load_u32(rdram, ng::constants::reset_value);
    for (std::uint32_t e = vexo::load_u32(rdram, graph + ng::entries); e != 0;
         e = vexo::load_u32(rdram, e + ng::entry::next)) {
        vexo::store_u32(rdram, e + ng::entry::reset_value, reset_value);
        vexo::store_u32(rdram, e + ng::entry::reset_word, 0xFFFFFFFFu);
        for (std::uint32_t w = 0; w < ng::entry::search_word_count; ++w) {
            vexo::store_u32(rdram, e + ng::entry::search_words + 4 * w, 0);
        }
    }
    vexo::store_u32(rdram, graph + ng::last_result, 0xFFFFFFFFu);
    vexo::store_u32(rdram, graph + ng::reset_value, vexo::load_u32(rdram, ng::constants::reset_holder));
}

GAME_FUNCTION(objb_entry_set_open) {
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + ng::entry::state, ng::entry::state_open);
    vexo::return_s32(ctx, ng::entry::state_open);
}

GAME_FUNCTION(objb_entry_set_closed) {
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + ng::entry::state, ng::entry::state_closed);
    vexo::return_s32(ctx, ng::entry::state_closed);
}

GAME_FUNCTION(objb_entry_set_none) {
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 0) + ng::entry::state, ng::entry::state_none);
}

GAME_FUNCTION(objb_entry_is_open) {
    vexo::return_s32(ctx, entry_state(rdram, vexo::arg_u32(ctx, 0)) == ng::entry::state_open ? 1 : 0);
}

GAME_FUNCTION(objb_entry_is_closed) {
    vexo::return_s32(ctx, entry_state(rdram, vexo::arg_u32(ctx, 0)) == ng::entry::state_closed ? 1 : 0);
}

// a0 graph: v0 1 when some entry is open.
GAME_FUNCTION(objb_any_open) {
    for (std::uint32_t e = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + ng::entries); e != 0;
         e = vexo::load_u32(rdram, e + ng::entry::next)) {
        if (entry_state(rdram, e) == ng::entry::state_open) {
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

// a0 graph: v0 the open entry of least total, taken out of the open set (the earlier one on a
// tie), or 0 when none is open.
GAME_FUNCTION(objb_open_take_best) {
    const float sentinel = vexo::load_f32(rdram, ng::constants::take_best_sentinel);
    float best = sentinel;
    std::uint32_t taken = 0;
    for (std::uint32_t e = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + ng::entries); e != 0;
         e = vexo::load_u32(rdram, e + ng::entry::next)) {
        if (entry_state(rdram, e) != ng::entry::state_open) continue;
        const float total = vexo::load_f32(rdram, e + ng::entry::total);
        if (best > total || best == sentinel) {
            taken = e;
            best = total;
        }
    }
    if (taken != 0) vexo::store_u32(rdram, taken + ng::entry::state, ng::entry::state_none);
    vexo::return_s32(ctx, static_cast<std::int32_t>(taken));
}

}  // namespace game
