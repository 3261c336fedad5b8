// Accessors of offset-table blocks: a count word N, then N + 1 offsets; item i spans
// offset[i] to offset[i + 1]. Offsets are relative to the table itself or, for the
// rebased forms, to a separate base. Indices are not checked against N.

#include <cstdint>

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t offsets_start = 4;

std::uint32_t offset_of(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t index) {
    return vexo::load_u32(rdram, table + offsets_start + 4 * index);
}

std::uint32_t item_size(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t index) {
    return offset_of(rdram, table, index + 1) - offset_of(rdram, table, index);
}

void return_address(MipsContext* ctx, std::uint32_t addr) { vexo::return_s32(ctx, static_cast<std::int32_t>(addr)); }

}  // namespace

// a0 block, a1 index, a2 size out; v0 = the item's address.
GAME_FUNCTION(chunk_ptr_size) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t index = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 2), item_size(rdram, table, index));
    return_address(ctx, table + offset_of(rdram, table, index));
}

// a0 table, a1 base, a2 index; v0 = base + offset.
GAME_FUNCTION(chunk_ptr_rebased) {
    return_address(ctx, vexo::arg_u32(ctx, 1) + offset_of(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2)));
}

// a0 table, a1 base, a2 index, a3 size out; v0 = base + offset.
GAME_FUNCTION(chunk_ptr_size_rebased) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t index = vexo::arg_u32(ctx, 2);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 3), item_size(rdram, table, index));
    return_address(ctx, vexo::arg_u32(ctx, 1) + offset_of(rdram, table, index));
}

// a0 table, a1 index, a2 size out; v0 = the offset.
GAME_FUNCTION(chunk_offset_size) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t index = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 2), item_size(rdram, table, index));
    return_address(ctx, offset_of(rdram, table, index));
}

// a0 block, a1 address out, a2 length out: the block and its end offset.
GAME_FUNCTION(chunk_block_extent) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 1), table);
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 2), offset_of(rdram, table, vexo::load_u32(rdram, table)));
}

}  // namespace game
