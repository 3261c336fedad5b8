// Depth-limited search for a node from which a link of a given kind leads away, preferring
// the one reached with the least sum of squared step lengths. All of its state lives in the
// frames of the calls: lists of neighbours and the running sums, whose addresses the deeper
// calls receive.

#include <cstdint>
#include <cstring>

#include "../support/abi.hpp"
#include "../world/nav_graph_elements.hpp"
#include "../world/nav_graph_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;

// Cartridge data: the starting best sums of the entry and of each step.
constexpr std::uint32_t entry_best = ng::constants::link_kind_best;
constexpr std::uint32_t step_best = ng::constants::link_kind_step_best;

// Frame of one call: the neighbour list, the link list beside it, then the running sum.
constexpr std::uint32_t frame_neighbours = 0;
constexpr std::uint32_t frame_links = 4 * ng::neighbour_capacity;
constexpr std::uint32_t frame_sum = 8 * ng::neighbour_capacity;
constexpr std::uint32_t frame_size = frame_sum + 8;

std::uint32_t float_bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A link of the kind leads away from the node: some link of the array starts at it.
bool has_kind_link(const std::uint8_t* rdram, std::uint32_t graph, std::int32_t node, std::uint8_t kind) {
    const std::int32_t count = vexo::load_s32(rdram, graph + ng::link_count);
    for (std::int32_t e = 0; e < count; ++e) {
        const std::uint32_t link = ng::link_at(rdram, graph, static_cast<std::uint32_t>(e));
        if (vexo::load_u16(rdram, link + ng::link::node_a) == node &&
            vexo::load_u8(rdram, link + ng::link::kind) == kind)
            return true;
    }
    return false;
}

float squared_distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t graph, std::int32_t a, std::int32_t b) {
    abi::call(rdram, ctx, math_vec3_dist_sq,
              {ng::node_at(rdram, graph, static_cast<std::uint32_t>(a)),
               ng::node_at(rdram, graph, static_cast<std::uint32_t>(b))});
    return vexo::fpr_f32(ctx, 0);
}

// Lists the neighbours of a node into the frame; 0 for a node outside the graph.
std::uint32_t list_neighbours(std::uint8_t* rdram, MipsContext* ctx, const abi::StackFrame& frame, std::uint32_t graph,
                              std::int32_t node) {
    return abi::call(rdram, ctx, path_node_neighbours,
                     {graph, static_cast<std::uint32_t>(node), frame.at(frame_neighbours), frame.at(frame_links)});
}

}  // namespace

// a0 graph, a1 start node S, a2 link kind (low byte), a3 depth D: v0 S when a link of the
// kind leads away from it, else the node found through S's neighbours, or -1.
GAME_FUNCTION(objb_find_link_kind) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const auto start = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t kind = vexo::arg_u32(ctx, 2) & 0xFF;
    const auto depth = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    if (!ng::has_node(rdram, graph, start)) {
        vexo::return_s32(ctx, -1);
        return;
    }
    if (has_kind_link(rdram, graph, start, static_cast<std::uint8_t>(kind))) {
        vexo::return_s32(ctx, start);
        return;
    }
    abi::StackFrame frame(ctx, frame_size);
    const std::uint32_t count = list_neighbours(rdram, ctx, frame, graph, start);
    float best = vexo::load_f32(rdram, entry_best);
    std::int32_t result = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto neighbour = vexo::load_s32(rdram, frame.at(frame_neighbours + 4 * i));
        vexo::store_f32(rdram, frame.at(frame_sum), squared_distance(rdram, ctx, graph, start, neighbour));
        const auto found = static_cast<std::int32_t>(
            abi::call(rdram, ctx, objb_find_link_kind_step,
                      {graph, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(neighbour), kind,
                       static_cast<std::uint32_t>(depth - 1), frame.at(frame_sum), float_bits(best)}));
        // A later neighbour that succeeds replaces the result, even over a larger sum.
        if (found != -1) {
            best = vexo::load_f32(rdram, frame.at(frame_sum));
            result = found;
        }
    }
    vexo::return_s32(ctx, result);
}

// a0 graph, a1 node P, a2 node Q, a3 kind; stack: depth, address of the caller's sum, bound
// (float). v0 Q when a link of the kind leads away from it; else, while depth is left, the
// best node found through the neighbours of P, whose sum (when below the bound) goes back
// into the caller's. A depth below 0 is spent as well, so the recursion always ends.
GAME_FUNCTION(objb_find_link_kind_step) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const auto from = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const auto node = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t kind = vexo::arg_u32(ctx, 3) & 0xFF;
    const auto depth = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t caller_sum = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t bound_bits = vexo::stack_arg_u32(rdram, ctx, 2);
    float bound;
    std::memcpy(&bound, &bound_bits, sizeof bound);

    if (ng::has_node(rdram, graph, node) && has_kind_link(rdram, graph, node, static_cast<std::uint8_t>(kind))) {
        vexo::return_s32(ctx, node);
        return;
    }
    if (depth <= 0 || !ng::has_node(rdram, graph, from)) {
        vexo::return_s32(ctx, -1);
        return;
    }
    abi::StackFrame frame(ctx, frame_size);
    const std::uint32_t count = list_neighbours(rdram, ctx, frame, graph, from);
    float best = vexo::load_f32(rdram, step_best);
    std::int32_t result = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto next = vexo::load_s32(rdram, frame.at(frame_neighbours + 4 * i));
        if (next == from) continue;
        const float sum = vexo::load_f32(rdram, caller_sum) + squared_distance(rdram, ctx, graph, from, next);
        vexo::store_f32(rdram, frame.at(frame_sum), sum);
        if (!(sum < bound)) continue;
        const auto found = static_cast<std::int32_t>(
            abi::call(rdram, ctx, objb_find_link_kind_step,
                      {graph, static_cast<std::uint32_t>(node), static_cast<std::uint32_t>(next), kind,
                       static_cast<std::uint32_t>(depth - 1), frame.at(frame_sum), bound_bits}));
        const float reached = vexo::load_f32(rdram, frame.at(frame_sum));
        if (found != -1 && reached < best) {
            best = reached;
            result = found;
        }
    }
    if (best < bound) vexo::store_f32(rdram, caller_sum, best);
    vexo::return_s32(ctx, result);
}

}  // namespace game
