// Checksums of the controller-pak library: the byte sum of a block and the ID block's
// checksum pair.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 address, a1 length: v0 = the 16-bit sum of the bytes.
GAME_FUNCTION(func_00408D24) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    const auto length = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    std::uint16_t sum = 0;
    for (std::int32_t i = 0; i < length; ++i) sum = static_cast<std::uint16_t>(sum + vexo::load_u8(rdram, data + i));
    vexo::return_s32(ctx, sum);
}

// a0 ID block, a1 and a2 addresses of u16 results: the sum of the fourteen 16-bit words
// of the first 28 bytes, and the sum of their complements.
GAME_FUNCTION(func_00408D54) {
    const std::uint32_t id = vexo::arg_u32(ctx, 0);
    std::uint16_t sum = 0;
    std::uint16_t inverted = 0;
    for (std::uint32_t i = 0; i < 14; ++i) {
        const std::uint16_t word = vexo::load_u16(rdram, id + 2 * i);
        sum = static_cast<std::uint16_t>(sum + word);
        inverted = static_cast<std::uint16_t>(inverted + static_cast<std::uint16_t>(~word));
    }
    vexo::store_u16(rdram, vexo::arg_u32(ctx, 1), sum);
    vexo::store_u16(rdram, vexo::arg_u32(ctx, 2), inverted);
}

}  // namespace game
