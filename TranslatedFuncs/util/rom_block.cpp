// A word of the 32-byte block at cartridge offset 0x1E0000, loaded through the resource
// cache.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {
constexpr std::uint32_t block_offset = 0x1E0000;  // the cache key and the cartridge offset
constexpr std::uint32_t block_size = 32;
constexpr std::uint32_t cache_option = 16;     // the fourth argument, as the game passes it
constexpr std::uint32_t block_name = 0x800F9CB8;  // game data: the item's name string
}  // namespace

GAME_FUNCTION(rom_block_word) {
    const std::uint32_t offset = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = abi::call(rdram, ctx, game::res_get,
                                          {block_offset, block_offset, block_size, cache_option, 0, 0, block_name, 1});
    const std::uint32_t block = vexo::load_u32(rdram, entry);
    vexo::return_s32(ctx, vexo::load_s32(rdram, block + offset));
}

}  // namespace game
