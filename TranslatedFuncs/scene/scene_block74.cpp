// The level's trail definition block: one chunked entry per trail definition.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t trail_block = 0x74;  // in the world record: the trail definition block

}  // namespace

// a0 world record, a1 definition index: v0 = the definition's address.
GAME_FUNCTION(scene_block74_entry) {
    const std::uint32_t block = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + trail_block);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, chunk_ptr, {block, vexo::arg_u32(ctx, 1)})));
}

}  // namespace game
