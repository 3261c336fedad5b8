// The game's memory routines: fill, copy, overlapping move and compare.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;

namespace {

// Single bytes until dst is word-aligned, words while more than 4 bytes remain, then the
// rest byte by byte.
void fill(std::uint8_t* rdram, std::uint32_t dst, std::uint8_t value, std::uint32_t n) {
    while (n != 0 && (dst & 3) != 0) {
        vexo::store_u8(rdram, dst++, value);
        --n;
    }
    const std::uint32_t word = value * 0x01010101u;
    while (n > 4) {
        vexo::store_u32(rdram, dst, word);
        dst += 4;
        n -= 4;
    }
    while (n != 0) {
        vexo::store_u8(rdram, dst++, value);
        --n;
    }
}

void memset_body(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t dst = arg_u32(ctx, 0);
    fill(rdram, dst, static_cast<std::uint8_t>(arg_u32(ctx, 1)), arg_u32(ctx, 2));
    vexo::return_s32(ctx, static_cast<std::int32_t>(dst));
}

}  // namespace

GAME_FUNCTION(memset) { memset_body(rdram, ctx); }

// A second copy of memset in the game's utility module.
GAME_FUNCTION(func_0021E660) { memset_body(rdram, ctx); }

GAME_FUNCTION(memcpy) {
    const std::uint32_t dst = arg_u32(ctx, 0);
    const std::uint32_t src = arg_u32(ctx, 1);
    const std::uint32_t n = arg_u32(ctx, 2);
    for (std::uint32_t i = 0; i < n; ++i) vexo::store_u8(rdram, dst + i, vexo::load_u8(rdram, src + i));
    vexo::return_s32(ctx, static_cast<std::int32_t>(dst));
}

// Overlap-safe: ascending when dst is below src, descending otherwise; whole words when
// dst, src and n are all multiples of 4.
GAME_FUNCTION(memmove) {
    const std::uint32_t dst = arg_u32(ctx, 0);
    const std::uint32_t src = arg_u32(ctx, 1);
    const std::uint32_t n = arg_u32(ctx, 2);
    const bool words = ((dst | src | n) & 3) == 0;
    const std::uint32_t unit = words ? 4 : 1;
    auto move = [&](std::uint32_t offset) {
        if (words) {
            vexo::store_u32(rdram, dst + offset, vexo::load_u32(rdram, src + offset));
        } else {
            vexo::store_u8(rdram, dst + offset, vexo::load_u8(rdram, src + offset));
        }
    };
    if (dst < src) {
        for (std::uint32_t offset = 0; offset < n; offset += unit) move(offset);
    } else {
        for (std::uint32_t offset = n; offset != 0; offset -= unit) move(offset - unit);
    }
}

// -1, 0 or 1 by the first differing byte (unsigned). Aligned operands are compared a word
// at a time first; the byte loop then starts at the first word that differs.
GAME_FUNCTION(memcmp) {
    const std::uint32_t a = arg_u32(ctx, 0);
    const std::uint32_t b = arg_u32(ctx, 1);
    const std::uint32_t n = arg_u32(ctx, 2);
    std::uint32_t i = 0;
    if (((a | b) & 3) == 0) {
        while (n - i >= 4 && vexo::load_u32(rdram, a + i) == vexo::load_u32(rdram, b + i)) i += 4;
    }
    std::int32_t result = 0;
    for (; i < n; ++i) {
        const std::uint8_t x = vexo::load_u8(rdram, a + i);
        const std::uint8_t y = vexo::load_u8(rdram, b + i);
        if (x != y) {
            result = x < y ? -1 : 1;
            break;
        }
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
