#pragma once
// The node pass of the pose builder: every node of the model, in index order, sampled from
// the animation tracks, chained to its parent's matrix and packed into the node matrix
// block.

#include <array>
#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::pose {

// What the builder decided for the pass. The float matrix array holds one matrix per node;
// the root matrix lies just before it, so that parent -1 is the root.
struct NodePass {
    std::uint32_t object;
    std::uint32_t context;       // the node context
    std::uint32_t matrix_array;  // float matrices, entry n = node n
    std::uint32_t node_table;
    std::uint32_t node_count;
    std::uint32_t block;  // the G_MTX matrices, one per node
    std::array<std::int32_t, 5> hide_list;
    bool output_scaled;
};

void run_node_pass(std::uint8_t* rdram, MipsContext* ctx, NodePass& pass);

}  // namespace game::pose
