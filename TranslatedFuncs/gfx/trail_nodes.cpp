// Trail nodes: taking them from the free-node list, adding one from a matrix, releasing
// them, and the texture coordinate v along a trail.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/two_way_list_records.hpp"
#include "game/functions.hpp"
#include "trail_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

inline constexpr std::uint32_t node_matrix_scale = 0x800F1EE0;  // f32: scale flag factor
inline constexpr std::uint32_t absolute_v_scale = 0x800F1EE4;   // f32

// Euclidean distance between the positions of nodes a and b, with the square root taken by the
// game's own sqrtf routine through ctx.
float distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    const math::Vec3 p = math::load_vec3(rdram, a + trail::node_position);
    const math::Vec3 q = math::load_vec3(rdram, b + trail::node_position);
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    const float dz = p.z - q.z;
    return math::call_sqrtf(rdram, ctx, dx * dx + dy * dy + dz * dz);
}

// Rewrites v from the head (oldest) forward: each node gets the summed length of the segments
// before it over the total, so segment lengths 2 and 3 (total 5) give v 0, 0.4 and 1.0.
void normalise_v(std::uint8_t* rdram, std::uint32_t element) {
    const float total = vexo::load_f32(rdram, element + trail::total_length);
    float run = 0.0f;
    for (std::uint32_t n = vexo::load_u32(rdram, element + trail::nodes_head); n != 0;
         n = vexo::load_u32(rdram, n + trail::node_next)) {
        // A running length of zero writes 0 without dividing, which covers the head and any nodes
        // sitting at the head's position; draw3d_trail_add_node calls this only once the total is
        // above zero.
        vexo::store_f32(rdram, n + trail::node_v, run == 0.0f ? 0.0f : run / total);
        // node_length is the segment to the next node, so it is added only after this node's v is
        // written.
        run += vexo::load_f32(rdram, n + trail::node_length);
    }
}

}  // namespace

// a0 trail system, a1 element: v0 the free list's head, moved to the element's tail, or 0.
GAME_FUNCTION(draw3d_trail_take_node) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t element = vexo::arg_u32(ctx, 1);
    const std::uint32_t free_list = system + trail::free_nodes;
    const std::uint32_t node = vexo::load_u32(rdram, free_list + two_way_list::head);
    // An empty count or a null head both mean no free node: 0 is returned and neither list
    // changes.
    if (vexo::load_s32(rdram, free_list + two_way_list::count) == 0 || node == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, dlist_remove, {free_list, node});
    // Appending puts the node at the element's tail, the newest end of the trail.
    abi::call(rdram, ctx, dlist_append, {element + trail::nodes, node});
    vexo::return_s32(ctx, static_cast<std::int32_t>(node));
}

// a0 trail system, a1 element, a2 node: back to the free-node list.
GAME_FUNCTION(draw3d_trail_release_node) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t element = vexo::arg_u32(ctx, 1);
    const std::uint32_t node = vexo::arg_u32(ctx, 2);
    const float total = vexo::load_f32(rdram, element + trail::total_length);
    // The total loses this node's segment length before the node goes back to the free list.
    vexo::store_f32(rdram, element + trail::total_length, total - vexo::load_f32(rdram, node + trail::node_length));
    abi::call(rdram, ctx, dlist_remove, {element + trail::nodes, node});
    abi::call(rdram, ctx, dlist_append, {system + trail::free_nodes, node});
}

// a0 element: every node's v becomes its running length over the total length.
GAME_FUNCTION(draw3d_trail_normalise_v) { normalise_v(rdram, vexo::arg_u32(ctx, 0)); }

// a0 trail system, a1 element, a2 float matrix, a3 scale flag: v0 the new tail node or 0.
GAME_FUNCTION(draw3d_trail_add_node) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t element = vexo::arg_u32(ctx, 1);
    const std::uint32_t source = vexo::arg_u32(ctx, 2);
    const bool scaled = vexo::arg_u32(ctx, 3) != 0;
    // 64 scratch bytes on the game stack hold the float 4x4 copy, so the caller's matrix is never
    // scaled in place.
    abi::StackFrame frame(ctx, 64);
    const std::uint32_t m = frame.at(0);
    const float factor = vexo::load_f32(rdram, node_matrix_scale);
    for (std::uint32_t i = 0; i < 64; i += 4) {
        const float value = vexo::load_f32(rdram, source + i);
        vexo::store_f32(rdram, m + i, scaled ? value * factor : value);
    }
    const std::uint32_t node = abi::call(rdram, ctx, draw3d_trail_take_node, {system, element});
    // No free node: 0 is returned, and nothing on the element has been changed yet.
    if (node == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t def = vexo::load_u32(rdram, element + trail::definition);
    vexo::store_u32(rdram, element + trail::frames_since_node, 0);
    vexo::store_u32(rdram, node + trail::node_life, vexo::load_u32(rdram, def + trail::def_node_life));
    vexo::store_u32(rdram, node + trail::node_owner, 0);
    abi::call(rdram, ctx, math_mtx_get_translation, {m, node + trail::node_position});
    // Scale-only trails keep just position and scale, since draw3d_trail_orient_nodes builds their
    // matrices later; other trails get the fixed-point matrix in both parity slots, so either
    // frame finds it.
    if (vexo::load_u32(rdram, element + trail::flags) & trail::flag_scale_only) {
        abi::call(rdram, ctx, math_mtx_get_scale, {m, node + trail::node_scale});
    } else {
        abi::call(rdram, ctx, math_mtx_f2l, {m, node + trail::node_matrices});
        abi::call(rdram, ctx, math_mtx_f2l, {m, node + trail::node_matrices + trail::node_matrix_bytes});
    }
    vexo::store_f32(rdram, node + trail::node_v, 0.0f);
    vexo::store_f32(rdram, node + trail::node_length, 0.0f);
    // The node was appended at the tail, so prev is the old tail, and 0 only for the first node.
    const std::uint32_t prev = vexo::load_u32(rdram, node + trail::node_prev);
    if (prev != 0) {
        const float length = distance(rdram, ctx, node, prev);
        // The length is stored on the earlier node as its segment to the new one, and the element
        // total grows by it.
        vexo::store_f32(rdram, prev + trail::node_length, length);
        vexo::store_f32(rdram, element + trail::total_length,
                        vexo::load_f32(rdram, element + trail::total_length) + length);
    }
    // Nonzero v mode: running v grows by the new segment times absolute_v_scale and only the new
    // node takes it, earlier nodes keep theirs. Otherwise every v is rebuilt over the new total,
    // skipped while the total is 0.
    if (vexo::load_u8(rdram, def + trail::def_v_mode) != 0) {
        float run = vexo::load_f32(rdram, element + trail::running_v);
        if (prev != 0) {
            run += vexo::load_f32(rdram, prev + trail::node_length) * vexo::load_f32(rdram, absolute_v_scale);
            vexo::store_f32(rdram, element + trail::running_v, run);
        }
        vexo::store_f32(rdram, node + trail::node_v, run);
    } else if (vexo::load_f32(rdram, element + trail::total_length) > 0.0f) {
        normalise_v(rdram, element);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(node));
}

}  // namespace game
