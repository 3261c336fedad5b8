// The overlay's own random generator: a linear congruential step on one seed word and its
// 15-bit output, a range of values and the seeding.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t seed_word = 0x801003F0;
constexpr std::uint32_t multiplier = 214013;
constexpr std::uint32_t increment = 2531011;
constexpr std::int32_t seed_low = 1;
constexpr std::int32_t seed_high = 10000;

std::int32_t step(std::uint8_t* rdram) {
    const std::uint32_t seed = vexo::load_u32(rdram, seed_word) * multiplier + increment;
    vexo::store_u32(rdram, seed_word, seed);
    return static_cast<std::int32_t>((seed >> 16) & 0x7FFF);
}

std::int32_t in_range(std::uint8_t* rdram, std::int32_t lo, std::int32_t hi) {
    if (lo >= hi) return lo;
    const auto span = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1;
    // A span of all 2^32 values wraps to 0; the output then stays as it is.
    const std::uint32_t r = static_cast<std::uint32_t>(step(rdram));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + (span == 0 ? r : r % span));
}

}  // namespace

// a0 seed, or 0 for one from 1 to 10000.
GAME_FUNCTION(rand_seed) {
    const std::uint32_t seed = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, seed_word,
                    seed != 0 ? seed
                              : abi::call(rdram, ctx, rand_range,
                                          {static_cast<std::uint32_t>(seed_low), static_cast<std::uint32_t>(seed_high)}));
}

GAME_FUNCTION(rand_next) { vexo::return_s32(ctx, step(rdram)); }

// a0 lower bound, a1 upper bound, both included.
GAME_FUNCTION(rand_range) {
    vexo::return_s32(ctx, in_range(rdram, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)),
                                   static_cast<std::int32_t>(vexo::arg_u32(ctx, 1))));
}

}  // namespace game
