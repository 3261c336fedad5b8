// Timed blocks of a large record: a value scaled by its block's factor and a byte.

#include <bit>

#include "game/functions.hpp"
#include "large_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t block_size = 16;
constexpr std::uint32_t block_value = 0x0;   // f32
constexpr std::uint32_t block_second = 0x4;  // f32
constexpr std::uint32_t block_byte = 0xC;
constexpr std::uint32_t cf8_factor = 0x800FE170;  // cartridge f32

}  // namespace

// a0 large record, a1 value (f32 bits), a2 byte.
GAME_FUNCTION(bigrec_set_block_cf8) {
    const std::uint32_t block = vexo::arg_u32(ctx, 0) + bigrec::timed_block_cf8;
    const float value = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const auto byte = static_cast<std::uint8_t>(vexo::arg_u32(ctx, 2));
    for (std::uint32_t i = 0; i < block_size; i += 4) vexo::store_u32(rdram, block + i, 0);
    vexo::store_f32(rdram, block + block_value, value * vexo::load_f32(rdram, cf8_factor));
    vexo::store_f32(rdram, block + block_second, 0.0f);
    vexo::store_u8(rdram, block + block_byte, byte);
}

}  // namespace game
