// Geometric queries over the navigation graph (and any record of its shape: an element array
// whose elements start with a position, and a count): the nearest node at or below a point,
// the farthest node, a trial sweep toward a node, and the step that moves an object's current
// node on to its next one.

#include <cstdint>

#include "../support/abi.hpp"
#include "brain_records.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "nav_graph_elements.hpp"
#include "nav_graph_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;
using world_calls::bits;

// Sweep query records of the collision sweep; word +0 marks the one in use.
constexpr std::uint32_t query_flag8 = 0x80126F60;
constexpr std::uint32_t query_flag1 = 0x80126F80;
constexpr std::uint32_t query_checked = 0x80126FA0;
constexpr std::uint32_t query_plain = 0x80126FC0;
constexpr std::uint32_t query_in_use = 0x4000;
constexpr std::uint32_t saved_object_bytes = 0x50;
constexpr std::uint8_t class_character = 1;
constexpr std::uint32_t takes_every_link = 0x300000;         // bits of the object's word +0x114
constexpr std::uint32_t moves_in_three_dimensions = 0x3000;  // bits of the object's word +0x38

struct Point {
    float x, y, z;
};

Point load_point(const std::uint8_t* rdram, std::uint32_t at) {
    return {vexo::load_f32(rdram, at), vexo::load_f32(rdram, at + 4), vexo::load_f32(rdram, at + 8)};
}

float distance_sq(const Point& a, const Point& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

float distance_sq_flat(const Point& a, const Point& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

}  // namespace

// a0 a record of the graph's shape, a1 a point: v0 the nearest element whose height is not
// above the point's, else the nearest element; -1 when there are none.
GAME_FUNCTION(objb_nearest_node_below) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const Point point = load_point(rdram, vexo::arg_u32(ctx, 1));
    std::int32_t nearest = -1;
    float nearest_distance = 0.0f;
    std::int32_t below = -1;
    float below_distance = 0.0f;
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, set + ng::node_count); ++i) {
        const Point p = load_point(rdram, ng::node_at(rdram, set, static_cast<std::uint32_t>(i)) + ng::node::position);
        const float d = distance_sq(point, p);
        if (nearest == -1 || d < nearest_distance) {
            nearest = i;
            nearest_distance = d;
        }
        if (point.y >= p.y && (below == -1 || d < below_distance)) {
            below = i;
            below_distance = d;
        }
    }
    vexo::return_s32(ctx, below != -1 ? below : nearest);
}

// a0 a record of the graph's shape, a1 a point: v0 the farthest element (the lower index on a
// tie), -1 when there are none.
GAME_FUNCTION(objb_farthest_node) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const Point point = load_point(rdram, vexo::arg_u32(ctx, 1));
    std::int32_t farthest = -1;
    float farthest_distance = 0.0f;
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, set + ng::node_count); ++i) {
        const float d = distance_sq(
            point, load_point(rdram, ng::node_at(rdram, set, static_cast<std::uint32_t>(i)) + ng::node::position));
        if (farthest == -1 || d > farthest_distance) {
            farthest = i;
            farthest_distance = d;
        }
    }
    vexo::return_s32(ctx, farthest);
}

// a0 graph, a1 object, a2 node: v0 1 when a trial sweep of the object toward a point above
// the node meets nothing, else 0. The object's leading fields are put back as they were. A
// node outside the graph is not reachable.
GAME_FUNCTION(objb_node_line_clear) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const auto node = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    if (!ng::has_node(rdram, graph, node)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    Point target = load_point(rdram, ng::node_at(rdram, graph, static_cast<std::uint32_t>(node)) + ng::node::position);
    target.y += vexo::load_f32(rdram, ng::constants::line_clear_raise);

    std::uint32_t query = query_plain;
    if (vexo::load_u8(rdram, obj + object::record_class) != class_character ||
        (vexo::load_u32(rdram, obj + object::flags) & takes_every_link) == 0) {
        const bool flag1 = abi::call(rdram, ctx, obj_kind1_flag1, {obj}) != 0;
        if (abi::call(rdram, ctx, obj_kind1_check_184, {obj}) != 0) {
            query = abi::call(rdram, ctx, obj_kind1_flag8, {obj}) != 0 ? query_flag8 : query_checked;
        } else {
            query = flag1 ? query_flag1 : query_plain;
        }
    }
    vexo::store_u32(rdram, query, query_in_use);

    std::uint32_t saved[saved_object_bytes / 4];
    for (std::uint32_t i = 0; i < saved_object_bytes / 4; ++i) saved[i] = vexo::load_u32(rdram, obj + 4 * i);
    const std::uint32_t passes =
        abi::call(rdram, ctx, s0_float_1237, {obj, bits(target.x), bits(target.y), bits(target.z), query});
    for (std::uint32_t i = 0; i < saved_object_bytes / 4; ++i) vexo::store_u32(rdram, obj + 4 * i, saved[i]);

    vexo::store_u32(rdram, query, 0);
    vexo::return_s32(ctx, passes == 0 ? 1 : 0);
}

// a0 graph, a1 object, a2 node-track record: moves the current node on to the next node once
// the object is near both and nearer the next. Heights count for objects that move in three
// dimensions, and toward a next node that is a use node. Nodes outside the graph (a record
// left from another level) move nothing.
GAME_FUNCTION(objb_node_advance) {
    const std::uint32_t graph = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t track = vexo::arg_u32(ctx, 2);
    if (vexo::load_s32(rdram, graph + ng::node_count) == 0) return;
    const std::int32_t current = vexo::load_s16(rdram, track + brain::current_node);
    const std::int32_t next = vexo::load_s16(rdram, track + brain::next_node);
    if (next == -1 || !ng::has_node(rdram, graph, current) || !ng::has_node(rdram, graph, next)) return;

    const Point at = load_point(rdram, obj + object::position);
    const bool three_dimensions = (vexo::load_u32(rdram, obj + object::mode_bits) & moves_in_three_dimensions) != 0;
    const std::uint32_t current_node = ng::node_at(rdram, graph, static_cast<std::uint32_t>(current));
    const std::uint32_t next_node = ng::node_at(rdram, graph, static_cast<std::uint32_t>(next));
    const Point a = load_point(rdram, current_node + ng::node::position);
    const Point b = load_point(rdram, next_node + ng::node::position);
    const float to_current = three_dimensions ? distance_sq(a, at) : distance_sq_flat(a, at);
    const bool next_in_three_dimensions =
        three_dimensions || (vexo::load_u16(rdram, next_node + ng::node::flags) & ng::node::use) != 0;
    const float to_next = next_in_three_dimensions ? distance_sq(b, at) : distance_sq_flat(b, at);

    if (to_next < to_current && to_current < vexo::load_f32(rdram, ng::constants::advance_near_current) &&
        to_next < vexo::load_f32(rdram, ng::constants::advance_near_next)) {
        vexo::store_u16(rdram, track + brain::node_112, static_cast<std::uint16_t>(current));
        vexo::store_u16(rdram, track + brain::current_node, static_cast<std::uint16_t>(next));
    }
}

}  // namespace game
