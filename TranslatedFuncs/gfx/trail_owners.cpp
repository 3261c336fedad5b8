// Trail nodes that follow their owners: refreshing them from the owners' matrices,
// freezing them when an owner goes, and detaching every element of an owner.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "trail_owner_matrix.hpp"
#include "trail_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Pairs of float words in game memory; owner_float_matrix picks one of each pair by the owner's
// type record, and each caller below passes its own pair.
inline constexpr std::uint32_t refresh_scale = 0x800F1F18;
inline constexpr std::uint32_t refresh_other_scale = 0x800F1F1C;
inline constexpr std::uint32_t single_refresh_scale = 0x800F1FEC;
inline constexpr std::uint32_t single_refresh_other_scale = 0x800F1FF0;
inline constexpr std::uint32_t frozen_scale = 0x800F1F50;
inline constexpr std::uint32_t frozen_other_scale = 0x800F1F54;
inline constexpr std::uint32_t final_node_scale = 0x800F1F58;
inline constexpr std::uint32_t final_node_other_scale = 0x800F1F5C;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }
// Loads the word at field in the element's definition record.
std::uint32_t definition_word(const std::uint8_t* rdram, std::uint32_t element, std::uint32_t field) {
    return word(rdram, word(rdram, element + trail::definition) + field);
}

// The node's position (and its scale or its matrix of this parity) from its owner.
void rebuild_from_owner(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t node,
                        std::uint32_t owner, std::uint32_t scale, std::uint32_t other_scale) {
    abi::StackFrame frame(ctx, 64);
    const std::uint32_t m = frame.at(0);
    // The owner's matrix of the current parity is used, and only the node's slot of that parity is
    // written, whereas draw3d_trail_add_node fills both slots.
    trail::owner_float_matrix(rdram, ctx, m, trail::owner_parity_matrix(rdram, owner), owner, scale, other_scale);
    abi::call(rdram, ctx, math_mtx_get_translation, {m, node + trail::node_position});
    if (word(rdram, element + trail::flags) & trail::flag_scale_only)
        abi::call(rdram, ctx, math_mtx_get_scale, {m, node + trail::node_scale});
    else
        abi::call(rdram, ctx, math_mtx_f2l, {m, trail::node_parity_matrix(rdram, node)});
}

// The other parity's matrix copied into this parity's; the node is static from now on.
void copy_parity(std::uint8_t* rdram, std::uint32_t node) {
    const std::uint32_t to = trail::node_parity_matrix(rdram, node);
    // The two slots lie 64 bytes apart, so xor with 64 gives the other: offset 0 gives 64, and 64
    // gives 0.
    const std::uint32_t from = node + trail::node_matrices + ((to - node - trail::node_matrices) ^ 64);
    for (std::uint32_t i = 0; i < 64; i += 4) vexo::store_u32(rdram, to + i, word(rdram, from + i));
    // With the owner cleared, later refreshes skip the node and return false.
    vexo::store_u32(rdram, node + trail::node_owner, 0);
}

// Refreshes one node; true when it has an owner (live or frozen).
bool refresh(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint32_t node,
             std::uint32_t scale, std::uint32_t other_scale) {
    const std::uint32_t owner = word(rdram, node + trail::node_owner);
    // No owner: the node keeps its position and life.
    if (owner == 0) return false;
    if (owner == trail::frozen_owner)
        copy_parity(rdram, node);
    else
        rebuild_from_owner(rdram, ctx, element, node, owner, scale, other_scale);
    // Live or frozen, the node's life restarts from the definition's node life.
    vexo::store_u32(rdram, node + trail::node_life, definition_word(rdram, element, trail::def_node_life));
    return true;
}

}  // namespace

std::uint32_t trail::owner_parity_matrix(const std::uint8_t* rdram, std::uint32_t owner) {
    // Parity 0 or 1 selects the first or second 64-byte fixed-point matrix.
    return owner + trail::owner_matrices + 64 * word(rdram, trail::frame_parity);
}

std::uint32_t trail::node_parity_matrix(const std::uint8_t* rdram, std::uint32_t node) {
    return node + trail::node_matrices + trail::node_matrix_bytes * word(rdram, trail::frame_parity);
}

void trail::owner_float_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t fixed,
                               std::uint32_t owner, std::uint32_t scale, std::uint32_t other_scale) {
    abi::call(rdram, ctx, math_mtx_build_d, {m, fixed});
    const std::uint32_t type = word(rdram, owner + trail::owner_type);
    // A nonzero word in the owner's type record picks other_scale; the float's raw bits are passed
    // as all three row factors.
    const std::uint32_t factor = word(rdram, word(rdram, type + trail::type_scale_select) != 0 ? other_scale : scale);
    abi::call(rdram, ctx, math_mtx_scale_rows, {m, factor, factor, factor});
    abi::call(rdram, ctx, math_mtx_op_b, {m});
}

// a0 element with per-node owners: nodes with owners follow them and live on, the
// segment lengths are measured again.
GAME_FUNCTION(draw3d_trail_refresh_attached) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    float total = 0.0f;
    bool any = false;
    for (std::uint32_t n = word(rdram, e + trail::nodes_head); n != 0; n = word(rdram, n + trail::node_next))
        any = refresh(rdram, ctx, e, n, refresh_scale, refresh_other_scale) || any;
    // Measured in a second pass, after all positions have moved; each length goes on the earlier
    // node and the total is rebuilt from zero.
    for (std::uint32_t n = word(rdram, e + trail::nodes_head); n != 0; n = word(rdram, n + trail::node_next)) {
        const std::uint32_t prev = word(rdram, n + trail::node_prev);
        if (prev == 0) continue;
        const math::Vec3 a = math::load_vec3(rdram, n + trail::node_position);
        const math::Vec3 b = math::load_vec3(rdram, prev + trail::node_position);
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        const float dz = a.z - b.z;
        const float length = math::call_sqrtf(rdram, ctx, dx * dx + dy * dy + dz * dz);
        vexo::store_f32(rdram, prev + trail::node_length, length);
        total += length;
    }
    vexo::store_f32(rdram, e + trail::total_length, total);
    // Only when some node had an owner does the element's life restart from the definition's life.
    if (any) vexo::store_u32(rdram, e + trail::life, definition_word(rdram, e, trail::def_life));
}

// a0 element, a1 node: the node alone refreshed from its owner.
GAME_FUNCTION(draw3d_trail_refresh_node) {
    // The refresh result is dropped.
    refresh(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), single_refresh_scale,
            single_refresh_other_scale);
}

// a0 trail system, a1 owner (0 and 0xFFFFFFFF name the static and frozen nodes), a2 kill
// flag: nodes of a1 freeze where they are, elements of a1 get a final node and detach.
GAME_FUNCTION(draw3d_trail_detach_owner) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    const bool kill = vexo::arg_u32(ctx, 2) != 0;
    // Elements are linked through their first two words, the same offsets nodes use.
    for (std::uint32_t e = word(rdram, system + trail::live_elements); e != 0; e = word(rdram, e + trail::node_next)) {
        const std::uint32_t flags = word(rdram, e + trail::flags);
        // With per-node owners only matching nodes change; the element itself is not detached.
        if (flags & trail::flag_node_owners) {
            for (std::uint32_t n = word(rdram, e + trail::nodes_head); n != 0; n = word(rdram, n + trail::node_next)) {
                if (word(rdram, n + trail::node_owner) != owner) continue;
                // Nodes already frozen finish now: the other parity's matrix is copied in and the
                // owner cleared.
                if (owner == trail::frozen_owner) {
                    copy_parity(rdram, n);
                    continue;
                }
                // A live owner gives one last rebuild with the frozen scales and a fresh life;
                // nodes matched by owner 0 are only marked frozen.
                if (owner != 0) {
                    rebuild_from_owner(rdram, ctx, e, n, owner, frozen_scale, frozen_other_scale);
                    vexo::store_u32(rdram, n + trail::node_life, definition_word(rdram, e, trail::def_node_life));
                }
                // Marked frozen, the node is finished by a later refresh or a detach of the frozen
                // owner, which copies the other parity's slot into the current one.
                vexo::store_u32(rdram, n + trail::node_owner, trail::frozen_owner);
            }
        } else if (word(rdram, e + trail::owner) == owner) {
            // An attached element still alive gets a final node from the owner's current matrix
            // before it detaches.
            if ((flags & trail::flag_attached) && vexo::load_f32(rdram, e + trail::life) > 0.0f) {
                abi::StackFrame frame(ctx, 64);
                trail::owner_float_matrix(rdram, ctx, frame.at(0), trail::owner_parity_matrix(rdram, owner), owner,
                                          final_node_scale, final_node_other_scale);
                abi::call(rdram, ctx, draw3d_trail_add_node, {system, e, frame.at(0), 0});
            }
            abi::call(rdram, ctx, draw3d_trail_detach, {e});
        }
        // The kill flag zeroes the life of every element visited, matched or not.
        if (kill) vexo::store_f32(rdram, e + trail::life, 0.0f);
    }
}

}  // namespace game
