// Accessors of chunked level blocks: a count word, then one 32-bit offset per entry and an
// end offset, each relative to the block. Nothing is checked: level data is trusted.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

std::uint32_t offset_of(const std::uint8_t* rdram, std::uint32_t block, std::uint32_t index) {
    return vexo::load_u32(rdram, block + 4 + 4 * index);
}

}  // namespace

// a0 block, a1 index: v0 = the entry's address.
GAME_FUNCTION(chunk_ptr) {
    const std::uint32_t block = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(block + offset_of(rdram, block, vexo::arg_u32(ctx, 1))));
}

// a0 block, a1 index: v0 = the entry's size.
GAME_FUNCTION(chunk_size) {
    const std::uint32_t block = vexo::arg_u32(ctx, 0);
    const std::uint32_t index = vexo::arg_u32(ctx, 1);
    vexo::return_s32(ctx, static_cast<std::int32_t>(offset_of(rdram, block, index + 1) - offset_of(rdram, block, index)));
}

}  // namespace game
