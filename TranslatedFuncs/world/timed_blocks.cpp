// Timed blocks of a large record: a value scaled by its block's factor and a byte; other
// code counts the value down.

#include <bit>

#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t block_size = 16;
constexpr std::uint32_t block_value = 0x0;   // f32
constexpr std::uint32_t block_second = 0x4;  // f32
constexpr std::uint32_t block_byte = 0xC;
// Cartridge f32 factors of the three blocks.
constexpr std::uint32_t cf8_factor = 0x800FE170;
constexpr std::uint32_t d08_factor = 0x800FE174;
constexpr std::uint32_t d18_factor = 0x800FE178;

// a0 large record, a1 value (f32 bits), a2 byte.
void set_block(std::uint8_t* rdram, const MipsContext* ctx, std::uint32_t offset, std::uint32_t factor) {
    const std::uint32_t block = vexo::arg_u32(ctx, 0) + offset;
    const float value = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const auto byte = static_cast<std::uint8_t>(vexo::arg_u32(ctx, 2));
    for (std::uint32_t i = 0; i < block_size; i += 4) vexo::store_u32(rdram, block + i, 0);
    vexo::store_f32(rdram, block + block_value, value * vexo::load_f32(rdram, factor));
    vexo::store_f32(rdram, block + block_second, 0.0f);
    vexo::store_u8(rdram, block + block_byte, byte);
}

bool slot_flag_mode(std::uint32_t mode) { return mode == 2 || mode == 4; }

}  // namespace

GAME_FUNCTION(bigrec_set_block_cf8) { set_block(rdram, ctx, bigrec::protect_time, cf8_factor); }

GAME_FUNCTION(bigrec_set_block_d08) { set_block(rdram, ctx, bigrec::glow_time, d08_factor); }

GAME_FUNCTION(bigrec_set_block_d18) { set_block(rdram, ctx, bigrec::kind_time, d18_factor); }

// a0 large record: v0 1 when block +0xD08 has run out, or while it runs for a player whose
// slot record flag is set in modes 2 and 4.
GAME_FUNCTION(bigrec_block_d08_test) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (!(vexo::load_f32(rdram, record + bigrec::glow_time + block_value) > 0.0f)) {
        vexo::return_s32(ctx, 1);
        return;
    }
    const bool flagged = slot_flag_mode(vexo::load_u32(rdram, play_mode::multiplayer)) &&
                         vexo::load_u8(rdram, vexo::load_u32(rdram, record + bigrec::sel)) != 0;
    vexo::return_s32(ctx, flagged ? 1 : 0);
}

}  // namespace game
