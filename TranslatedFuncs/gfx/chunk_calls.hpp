#pragma once
// Entries of counted blocks, reached through the game's own accessors.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"

namespace game::chunks {

// Address of entry `index` of the counted block.
inline std::uint32_t entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t block, std::uint32_t index) {
    return abi::call(rdram, ctx, game::chunk_ptr, {block, index});
}

}  // namespace game::chunks
