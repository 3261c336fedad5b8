#pragma once
// Building chunk tables: a count, the first offset just past the table (rounded up to 8
// bytes) and unset offsets that appends fill one after the other.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::anim {

// The table's own bytes for n chunks, rounded up to 8.
inline std::uint32_t table_bytes(std::uint32_t n) { return (4 * n + 15) & ~7u; }

void lay_out_table(std::uint8_t* rdram, std::uint32_t table, std::uint32_t n);
// Appends a chunk of `size` bytes, copied from `source` with the game's memcpy unless
// `source` is 0; returns the chunk's address.
std::uint32_t append_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t source,
                           std::uint32_t size);

}  // namespace game::anim
