// The decoder's fixed-width field reader: 16-bit big-endian stream words, most significant
// bit first, with the current word and its unread bit count kept in the decoder's variables.

#include "../audio/acodec_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Register shifts use the low five bits of the amount.
std::uint32_t shift_right(std::uint32_t value, std::int32_t amount) { return value >> (amount & 31); }
std::uint32_t shift_left(std::uint32_t value, std::int32_t amount) { return value << (amount & 31); }

}  // namespace

// a0 destination (u16 array), a1 width, a2 count, a3 signed flag, stack word 0 the
// decoder record; v0 = 1.
GAME_FUNCTION(acodec_read_bits) {
    using namespace acodec;
    const std::uint32_t destination = vexo::arg_u32(ctx, 0);
    const auto width = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const bool is_signed = vexo::arg_u32(ctx, 3) != 0;
    const std::uint32_t record = vexo::stack_arg_u32(rdram, ctx, 0);

    auto mask = [&](std::int32_t n) -> std::uint32_t { return vexo::load_u16(rdram, data::masks + 2 * n); };
    auto next_word = [&]() -> std::uint32_t {
        const std::uint32_t at = vexo::load_u32(rdram, record + state::readPtr);
        vexo::store_u32(rdram, record + state::readPtr, at + 2);
        const std::uint16_t word = vexo::load_u16(rdram, at);
        vexo::store_u16(rdram, vars::readerWord, word);
        return word;
    };

    std::int32_t bits = vexo::load_u16(rdram, vars::readerBits);
    std::uint32_t word = vexo::load_u16(rdram, vars::readerWord);
    if (bits == 0) {
        word = next_word();
        bits = 16;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t value;
        if (bits < width) {
            const std::int32_t need = width - bits;
            value = shift_left(word & mask(bits), need);
            word = next_word();
            value |= shift_right(word, 16 - need) & mask(need);
            bits = static_cast<std::uint16_t>(16 - need);
        } else {
            value = shift_right(word, bits - width) & mask(width);
            bits -= width;
        }
        if (is_signed && (value & vexo::load_u16(rdram, data::sign_bits + 2 * width)) != 0) value |= ~mask(width);
        vexo::store_u16(rdram, destination + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(value));
    }
    vexo::store_u16(rdram, vars::readerBits, static_cast<std::uint16_t>(bits));
    vexo::return_s32(ctx, 1);
}

}  // namespace game
