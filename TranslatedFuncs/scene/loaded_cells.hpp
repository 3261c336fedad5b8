#pragma once
// Walking the world record's loaded-cell table: each entry's run-time cell block and the
// chunks of that block.

#include <cstdint>

#include "../support/abi.hpp"
#include "cell_block_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::cells {

inline std::int32_t loaded_count(const std::uint8_t* rdram, std::uint32_t world) {
    return vexo::load_s32(rdram, world + world::loaded_cell_count);
}

inline std::uint32_t loaded_entry(std::uint32_t world, std::int32_t i) {
    return world + world::loaded_cells + loaded::size * static_cast<std::uint32_t>(i);
}

// The run-time block of loaded cell i: word +0 of its resource handle.
inline std::uint32_t loaded_block(const std::uint8_t* rdram, std::uint32_t world, std::int32_t i) {
    return vexo::load_u32(rdram, vexo::load_u32(rdram, loaded_entry(world, i) + loaded::handle));
}

inline std::uint32_t block_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t chunk) {
    return abi::call(rdram, ctx, chunk_ptr, {block, chunk});
}

inline std::int32_t table_count(const std::uint8_t* rdram, std::uint32_t table) {
    return vexo::load_s32(rdram, table + table::count);
}

inline std::uint32_t table_element(std::uint32_t table, std::uint32_t element_size, std::int32_t k) {
    return table + table::first + element_size * static_cast<std::uint32_t>(k);
}

}  // namespace game::cells
