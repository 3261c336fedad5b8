// Reference records that follow a node chain of the world record's block: starting at the
// nearest node, advancing one node in the record's direction with the chain's end mode,
// peeking at the next node and naming the previous one.

#include <optional>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"
#include "world_ref_records.hpp"

namespace game {
namespace {

namespace wr = world_ref;

struct Chain {
    std::int16_t end_mode;
    std::int16_t count;
};

// Reads the entry as a signed byte, so a stored 0xFF becomes -1 and reaches the scene calls as
// 0xFFFFFFFF after the cast to unsigned.
std::int32_t entry_of(const std::uint8_t* rdram, std::uint32_t ref) { return vexo::load_s8(rdram, ref + wr::entry); }

// Asks scene_block80_entry_chunk0 for the chain header of this record's entry in world::record;
// the header address is 0 when there is none.
Chain chain_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ref) {
    const std::uint32_t header = abi::call(rdram, ctx, scene_block80_entry_chunk0,
                                           {world::record, static_cast<std::uint32_t>(entry_of(rdram, ref))});
    if (header == 0) return {0, 0};  // a path the level data does not hold: no nodes
    return {vexo::load_s16(rdram, header + wr::chain_end_mode), vexo::load_s16(rdram, header + wr::chain_count)};
}

// Each direction has a plain state and an aiming state, and both count as moving that way.
bool moves_forward(std::int8_t state) { return state == wr::state_forward || state == wr::state_forward_aiming; }
bool moves_backward(std::int8_t state) { return state == wr::state_backward || state == wr::state_backward_aiming; }

// Returns what scene_block80_entry_elem yields for node `index` of the record's entry; peek and
// prev_elem both go through this.
std::uint32_t element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t ref, std::int32_t index) {
    return abi::call(
        rdram, ctx, scene_block80_entry_elem,
        {world::record, static_cast<std::uint32_t>(entry_of(rdram, ref)), static_cast<std::uint32_t>(index)});
}

// The node the record would move to next, if the chain's end mode gives one.
std::optional<std::int32_t> next_index(std::int8_t state, std::int32_t index, Chain chain) {
    // Forward: the step is taken unless it lands exactly on count. With count 4 and index 3, wrap
    // gives 0, turn-back gives 2, and any other end mode gives no node.
    if (moves_forward(state)) {
        if (index + 1 != chain.count) return index + 1;
        if (chain.end_mode == wr::end_wrap) return 0;
        if (chain.end_mode == wr::end_turn_back) return index - 1;
        return std::nullopt;
    }
    if (moves_backward(state)) {
        // Backward from node 0: wrap gives count - 1, turn-back gives 1, and any other end mode
        // gives no node. An empty chain (count 0) that wraps gives -1.
        if (index > 0) return index - 1;
        if (chain.end_mode == wr::end_wrap) return chain.count - 1;
        if (chain.end_mode == wr::end_turn_back) return 1;
        return std::nullopt;
    }
    // A record in any other state has no next node.
    return std::nullopt;
}

}  // namespace

// a1 the chain's entry, a2 a point: forward from the node nearest the point.
GAME_FUNCTION(world_ref_start) {
    const std::uint32_t ref = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const std::uint32_t nearest =
        abi::call(rdram, ctx, scene_block80_nearest, {world::record, entry, vexo::arg_u32(ctx, 2)});
    // The record always starts plain forward on the nearest node. The entry is kept as a byte and
    // the node as a halfword, and previous is set to node 0.
    vexo::store_u8(rdram, ref + wr::state, static_cast<std::uint8_t>(wr::state_forward));
    vexo::store_u8(rdram, ref + wr::entry, static_cast<std::uint8_t>(entry));
    vexo::store_u16(rdram, ref + wr::current, static_cast<std::uint16_t>(nearest));
    vexo::store_u16(rdram, ref + wr::previous, 0);
}

GAME_FUNCTION(world_ref_advance) {
    const std::uint32_t ref = vexo::arg_u32(ctx, 0);
    const Chain chain = chain_of(rdram, ctx, ref);
    const std::int8_t state = vexo::load_s8(rdram, ref + wr::state);
    std::int32_t index = vexo::load_s16(rdram, ref + wr::current);
    // Previous is written before the state is checked, so even a record that is not moving gets
    // previous = current.
    vexo::store_u16(rdram, ref + wr::previous, static_cast<std::uint16_t>(index));
    const bool forward = moves_forward(state);
    // Records in neither direction leave their state and current node as they are.
    if (!forward && !moves_backward(state)) return;
    const std::int32_t stepped = forward ? index + 1 : index - 1;
    // Past the end means exactly one step beyond the last node: stepped == count going forward, or
    // -1 going backward.
    const bool past_end = forward ? stepped == chain.count : stepped < 0;
    std::int8_t new_state = forward ? wr::state_forward : wr::state_backward;
    // Only a turn-back end flips direction. Any move also drops an aiming state to its plain one.
    // For example, forward_aiming at the last node of a turn-back chain becomes backward, one node
    // back.
    if (past_end && chain.end_mode == wr::end_turn_back) new_state = forward ? wr::state_backward : wr::state_forward;
    // When next_index gives no node, the record still takes the plain step. It stores count going
    // forward, or -1 (halfword 0xFFFF) going backward.
    index = next_index(state, index, chain).value_or(stepped);
    vexo::store_u8(rdram, ref + wr::state, static_cast<std::uint8_t>(new_state));
    vexo::store_u16(rdram, ref + wr::current, static_cast<std::uint16_t>(index));
}

GAME_FUNCTION(world_ref_peek) {
    const std::uint32_t ref = vexo::arg_u32(ctx, 0);
    const Chain chain = chain_of(rdram, ctx, ref);
    const std::optional<std::int32_t> next =
        next_index(vexo::load_s8(rdram, ref + wr::state), vexo::load_s16(rdram, ref + wr::current), chain);
    // Peek reads the same next node that advance would choose, but moves nothing. It returns 0
    // when the chain's end mode gives no next node.
    vexo::return_s32(ctx, next ? static_cast<std::int32_t>(element(rdram, ctx, ref, *next)) : 0);
}

GAME_FUNCTION(world_ref_prev_elem) {
    const std::uint32_t ref = vexo::arg_u32(ctx, 0);
    // Uses whatever index advance last saved, or 0 right after start.
    vexo::return_s32(ctx,
                     static_cast<std::int32_t>(element(rdram, ctx, ref, vexo::load_s16(rdram, ref + wr::previous))));
}

}  // namespace game
