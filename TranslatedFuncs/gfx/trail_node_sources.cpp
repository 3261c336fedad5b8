// Adding nodes to every live trail of an owner: from its bone matrices, from its matrix
// when it moved, or to one element from a given matrix.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "trail_owner_matrix.hpp"
#include "trail_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

inline constexpr std::uint32_t bone_scale = 0x800F1FCC;
inline constexpr std::uint32_t moved_scale = 0x800F1FD0;
inline constexpr std::uint32_t moved_other_scale = 0x800F1FD4;
inline constexpr std::uint32_t given_scale = 0x800F1FF4;
inline constexpr std::uint32_t given_other_scale = 0x800F1FF8;

// Owner position words compared with the position of the last frame.
inline constexpr std::uint32_t owner_position = 0x08;
inline constexpr std::uint32_t owner_last_position = 0x170;
inline constexpr std::uint32_t owner_still_gate = 0x144;  // f32: nonzero lets standing still count

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

bool growing_trail_of(const std::uint8_t* rdram, std::uint32_t e, std::uint32_t owner) {
    return word(rdram, e + trail::owner) == owner && vexo::load_f32(rdram, e + trail::life) > 0.0f;
}

bool stands_still(const std::uint8_t* rdram, std::uint32_t owner) {
    for (std::uint32_t i = 0; i < 12; i += 4)
        if (vexo::load_f32(rdram, owner + owner_position + i) != vexo::load_f32(rdram, owner + owner_last_position + i))
            return false;
    return vexo::load_f32(rdram, owner + owner_still_gate) != 0.0f;
}

}  // namespace

// a0 trail system, a1 owner, a2 array of float matrices: each growing trail of the owner
// gets a node from the bone its definition names.
GAME_FUNCTION(draw3d_trail_add_from_bones) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    const std::uint32_t bones = vexo::arg_u32(ctx, 2);
    abi::StackFrame frame(ctx, 64);
    const std::uint32_t m = frame.at(0);
    for (std::uint32_t e = word(rdram, system + trail::live_elements); e != 0; e = word(rdram, e + trail::node_next)) {
        if (!growing_trail_of(rdram, e, owner)) continue;
        const std::int32_t bone = vexo::load_s32(rdram, word(rdram, e + trail::definition) + trail::def_bone);
        abi::call(rdram, ctx, math_mtx_copy, {m, bones + 64 * static_cast<std::uint32_t>(bone)});
        const std::uint32_t factor = word(rdram, bone_scale);
        abi::call(rdram, ctx, math_mtx_scale_rows, {m, factor, factor, factor});
        abi::call(rdram, ctx, draw3d_trail_add_node, {system, e, m, 1});
    }
}

// a0 trail system, a1 owner, a2 fixed-point matrix: each growing trail of the owner gets
// a node from the matrix, unless the owner stands still.
GAME_FUNCTION(draw3d_trail_add_if_moved) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    const std::uint32_t fixed = vexo::arg_u32(ctx, 2);
    if (stands_still(rdram, owner)) return;
    abi::StackFrame frame(ctx, 64);
    for (std::uint32_t e = word(rdram, system + trail::live_elements); e != 0; e = word(rdram, e + trail::node_next)) {
        if (!growing_trail_of(rdram, e, owner)) continue;
        trail::owner_float_matrix(rdram, ctx, frame.at(0), fixed, owner, moved_scale, moved_other_scale);
        abi::call(rdram, ctx, draw3d_trail_add_node, {system, e, frame.at(0), 0});
    }
}

// a0 trail system, a1 element, a2 owner, a3 fixed-point matrix: a node for the element
// when it is a growing trail of that owner.
GAME_FUNCTION(draw3d_trail_add_from_mtx) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t e = vexo::arg_u32(ctx, 1);
    const std::uint32_t owner = vexo::arg_u32(ctx, 2);
    if (!growing_trail_of(rdram, e, owner)) return;
    abi::StackFrame frame(ctx, 64);
    trail::owner_float_matrix(rdram, ctx, frame.at(0), vexo::arg_u32(ctx, 3), owner, given_scale, given_other_scale);
    abi::call(rdram, ctx, draw3d_trail_add_node, {system, e, frame.at(0), 0});
}

}  // namespace game
