// Bitmap routines of the game's utility module (no caller in the game). A bit index
// names bit index % 8 (bit 0 least significant) of byte index / 8, both truncated
// toward zero.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

struct BitPlace {
    std::uint32_t byte;
    std::uint8_t mask;
};

BitPlace place(const MipsContext* ctx) {
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    // The shift takes the low five bits of the remainder, as the shift instruction does.
    const auto shift = static_cast<std::uint32_t>(index % 8) & 31;
    return {vexo::arg_u32(ctx, 0) + static_cast<std::uint32_t>(index / 8), static_cast<std::uint8_t>(1u << shift)};
}

}  // namespace

GAME_FUNCTION(bits_to_bytes) {
    const std::int32_t bits = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0) + 7);
    vexo::return_s32(ctx, bits / 8);
}

GAME_FUNCTION(bit_test) {
    const BitPlace bit = place(ctx);
    vexo::return_s32(ctx, (vexo::load_u8(rdram, bit.byte) & bit.mask) != 0 ? 1 : 0);
}

GAME_FUNCTION(bit_assign) {
    const BitPlace bit = place(ctx);
    const std::uint8_t byte = vexo::load_u8(rdram, bit.byte);
    vexo::store_u8(rdram, bit.byte, vexo::arg_u32(ctx, 2) != 0 ? byte | bit.mask : byte & ~bit.mask);
}

GAME_FUNCTION(bit_toggle) {
    const BitPlace bit = place(ctx);
    vexo::store_u8(rdram, bit.byte, vexo::load_u8(rdram, bit.byte) ^ bit.mask);
}

}  // namespace game
