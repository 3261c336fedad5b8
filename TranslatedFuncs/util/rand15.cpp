// The game's second random-number generator: 15-bit results of a linear congruential
// step on the seed word.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {
constexpr std::uint32_t seed_word = 0x80102750;
}

GAME_FUNCTION(rand15_seed) { vexo::store_u32(rdram, seed_word, vexo::arg_u32(ctx, 0)); }

GAME_FUNCTION(rand15_b) {
    const std::uint32_t seed = vexo::load_u32(rdram, seed_word) * 214013u + 2531011u;
    vexo::store_u32(rdram, seed_word, seed);
    vexo::return_s32(ctx, static_cast<std::int32_t>((seed >> 16) & 0x7FFF));
}

}  // namespace game
