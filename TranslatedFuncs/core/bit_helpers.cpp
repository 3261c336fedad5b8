// Word and bit helpers of the game code.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;

// Small word utilities for the game code: each takes its words from a0 and a1 and returns its
// result in v0 through return_word, which passes the unsigned word on as signed; util_triple_init
// instead writes three words to memory.
void return_word(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

// Only the low 5 bits count, so bit(33) is 2.
std::uint32_t bit(std::uint32_t n) { return 1u << (n & 31); }

}  // namespace

GAME_FUNCTION(util_return_arg) { return_word(ctx, arg_u32(ctx, 0)); }
GAME_FUNCTION(util_bit_mask) { return_word(ctx, bit(arg_u32(ctx, 0))); }
GAME_FUNCTION(util_bit_test) { return_word(ctx, (arg_u32(ctx, 0) & bit(arg_u32(ctx, 1))) != 0 ? 1 : 0); }
GAME_FUNCTION(util_bit_set) { return_word(ctx, arg_u32(ctx, 0) | bit(arg_u32(ctx, 1))); }
GAME_FUNCTION(util_bit_clear) { return_word(ctx, arg_u32(ctx, 0) & ~bit(arg_u32(ctx, 1))); }
GAME_FUNCTION(util_or) { return_word(ctx, arg_u32(ctx, 0) | arg_u32(ctx, 1)); }
GAME_FUNCTION(util_and_not) { return_word(ctx, arg_u32(ctx, 0) & ~arg_u32(ctx, 1)); }

// a0 address, a1 value: the words value, 0, 0.
GAME_FUNCTION(util_triple_init) {
    const std::uint32_t addr = arg_u32(ctx, 0);
    vexo::store_u32(rdram, addr, arg_u32(ctx, 1));
    vexo::store_u32(rdram, addr + 4, 0);
    vexo::store_u32(rdram, addr + 8, 0);
}

}  // namespace game
