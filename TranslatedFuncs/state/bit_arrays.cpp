// Bit arrays over plain bytes: bit n lives in byte n >> 3 (the shift arithmetic, as the game's
// code does it) under the mask 1 << (n & 7).

#include <cstdint>

#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

struct BitPlace {
    std::uint32_t byte;
    std::uint8_t mask;
};

BitPlace place(std::uint32_t array, std::uint32_t bit) {
    const std::int32_t n = static_cast<std::int32_t>(bit);
    return {array + static_cast<std::uint32_t>(n >> 3), static_cast<std::uint8_t>(1u << (bit & 7))};
}

}  // namespace

// a0 array, a1 bit number: v0 the byte masked to the bit, non-zero when it is set.
GAME_FUNCTION(bitarray_test) {
    const BitPlace p = place(vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, vexo::load_u8(rdram, p.byte) & p.mask);
}

// a0 array, a1 bit number, a2 value: the bit set when the value is non-zero, else cleared.
GAME_FUNCTION(bitarray_put) {
    const BitPlace p = place(vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
    const std::uint8_t byte = vexo::load_u8(rdram, p.byte);
    vexo::store_u8(rdram, p.byte,
                   vexo::arg_u32(ctx, 2) != 0 ? byte | p.mask : static_cast<std::uint8_t>(byte & ~p.mask));
}

}  // namespace game
