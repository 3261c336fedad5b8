// Queries over the navigation graph: the node nearest to a point, and the neighbours of a
// node with the links that reach them.

#include <cstdint>

#include "game/functions.hpp"
#include "nav_graph_elements.hpp"
#include "nav_graph_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;

float squared_distance(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    const float dx = vexo::load_f32(rdram, a) - vexo::load_f32(rdram, b);
    const float dy = vexo::load_f32(rdram, a + 4) - vexo::load_f32(rdram, b + 4);
    const float dz = vexo::load_f32(rdram, a + 8) - vexo::load_f32(rdram, b + 8);
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// a0 a record of the graph's shape (element array, count), a1 a point: v0 the index of the
// element nearest to it, the lower index on a tie; -1 when there are none.
GAME_FUNCTION(path_nearest_node) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t point = vexo::arg_u32(ctx, 1);
    std::int32_t best = -1;
    float best_distance = 0.0f;
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, set + ng::node_count); ++i) {
        const float d = squared_distance(rdram, point, ng::node_at(rdram, set, static_cast<std::uint32_t>(i)));
        if (best == -1 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    vexo::return_s32(ctx, best);
}

// a0 the graph, a1 a node, a2 and a3 word lists: lists, in the order of the node's link
// slots, each neighbour (a2) beside the link that reaches it (a3); v0 the count. A link
// whose two ends are the node is listed twice. At most two words per slot are written. A
// slot naming no link of the graph, or a link with an end outside it, lists nothing.
GAME_FUNCTION(path_node_neighbours) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const auto node = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t neighbours = vexo::arg_u32(ctx, 2);
    const std::uint32_t links = vexo::arg_u32(ctx, 3);
    std::uint32_t count = 0;
    if (!ng::has_node(rdram, graph, node)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t slots = ng::node_at(rdram, graph, static_cast<std::uint32_t>(node)) + ng::node::link_slots;
    auto append = [&](std::uint32_t neighbour, std::uint32_t link) {
        vexo::store_u32(rdram, neighbours + 4 * count, neighbour);
        vexo::store_u32(rdram, links + 4 * count, link);
        ++count;
    };
    for (std::uint32_t k = 0; k < ng::node::link_slot_count; ++k) {
        const std::uint16_t slot = vexo::load_u16(rdram, slots + 2 * k);
        if (slot == 0 || !ng::has_link(rdram, graph, slot - 1)) continue;
        const std::uint32_t e = slot - 1u;
        const std::uint32_t link = ng::link_at(rdram, graph, e);
        const std::int32_t a = vexo::load_u16(rdram, link + ng::link::node_a);
        const std::int32_t b = vexo::load_u16(rdram, link + ng::link::node_b);
        if (!ng::has_node(rdram, graph, a) || !ng::has_node(rdram, graph, b)) continue;
        if (a == node) append(static_cast<std::uint32_t>(b), e);
        if (b == node) append(static_cast<std::uint32_t>(a), e);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(count));
}

}  // namespace game
