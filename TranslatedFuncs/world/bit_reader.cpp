// Reading unsigned and sign-extended bit fields from a byte buffer, first bit lowest.

#include <cstdint>

#include "bit_reader_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace br = bit_reader;

std::uint32_t read_bits(std::uint8_t* rdram, std::uint32_t reader, std::int32_t count) {
    const std::uint32_t buffer = vexo::load_u32(rdram, reader + br::buffer);
    std::uint32_t value = 0;
    for (std::int32_t c = 0; c < count; ++c) {
        const std::int32_t p = vexo::load_s32(rdram, reader + br::position);
        const std::uint32_t byte = vexo::load_u8(rdram, buffer + static_cast<std::uint32_t>(p >> 3));
        value |= ((byte >> (p & 7)) & 1u) << (c & 31);
        vexo::store_u32(rdram, reader + br::position, static_cast<std::uint32_t>(p + 1));
    }
    return value;
}

}  // namespace

// a0 reader, a1 buffer: reading starts at its first bit.
GAME_FUNCTION(bits_init) {
    const std::uint32_t reader = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, reader + br::buffer, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, reader + br::position, 0);
}

// a0 reader, a1 bit count: v0 the bits, the first read lowest; nothing for a count below 1.
GAME_FUNCTION(bits_read) {
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, static_cast<std::int32_t>(read_bits(rdram, vexo::arg_u32(ctx, 0), count)));
}

// As bits_read, with the top bit of the field copied into every bit above it.
GAME_FUNCTION(bits_read_signed) {
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    std::uint32_t value = read_bits(rdram, vexo::arg_u32(ctx, 0), count);
    if (count >= 1 && count < 32 && (value >> (count - 1) & 1) != 0) value |= ~0u << count;
    vexo::return_s32(ctx, static_cast<std::int32_t>(value));
}

}  // namespace game
