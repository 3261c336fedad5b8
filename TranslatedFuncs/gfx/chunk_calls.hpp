#pragma once
// Entries of counted blocks and releases of resource handles, reached through the
// game's own routines.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::chunks {

// Address of entry `index` of the counted block.
inline std::uint32_t entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t index) {
    return abi::call(rdram, ctx, game::chunk_ptr, {block, index});
}

struct Sized {
    std::uint32_t addr;
    std::uint32_t size;
};

// Address and size of entry `index`.
inline Sized entry_with_size(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t index) {
    abi::StackFrame frame(ctx, 0x18);
    const std::uint32_t addr = abi::call(rdram, ctx, game::chunk_ptr_size, {block, index, frame.at(0x10)});
    return {addr, vexo::load_u32(rdram, frame.at(0x10))};
}

// Gives a handle from the resource cache back.
inline void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handle) {
    abi::call(rdram, ctx, game::mem_free_block, {handle});
}

}  // namespace game::chunks
