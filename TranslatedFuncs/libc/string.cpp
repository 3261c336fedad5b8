// The game's string routines.

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::arg_u32;
using vexo::load_u8;
using vexo::store_u8;

namespace {

std::uint32_t length(const std::uint8_t* rdram, std::uint32_t s) {
    std::uint32_t n = 0;
    while (load_u8(rdram, s + n) != 0) ++n;
    return n;
}

// Copies src with its terminating 0 to dst.
void copy(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src) {
    for (std::uint32_t i = 0;; ++i) {
        const std::uint8_t c = load_u8(rdram, src + i);
        store_u8(rdram, dst + i, c);
        if (c == 0) return;
    }
}

}  // namespace

GAME_FUNCTION(strlen) { vexo::return_s32(ctx, static_cast<std::int32_t>(length(rdram, arg_u32(ctx, 0)))); }

GAME_FUNCTION(strcpy) {
    const std::uint32_t dst = arg_u32(ctx, 0);
    copy(rdram, dst, arg_u32(ctx, 1));
    vexo::return_s32(ctx, static_cast<std::int32_t>(dst));
}

GAME_FUNCTION(strcat) {
    const std::uint32_t dst = arg_u32(ctx, 0);
    copy(rdram, dst + length(rdram, dst), arg_u32(ctx, 1));
    vexo::return_s32(ctx, static_cast<std::int32_t>(dst));
}

// Copies until n bytes are written or a 0 was copied; a copied 0 pads the rest of the n
// bytes with zeros. No terminator is added to a source of n bytes or more.
GAME_FUNCTION(strncpy) {
    const std::uint32_t dst = arg_u32(ctx, 0);
    const std::uint32_t src = arg_u32(ctx, 1);
    const std::uint32_t n = arg_u32(ctx, 2);
    std::uint32_t i = 0;
    while (i < n) {
        const std::uint8_t c = load_u8(rdram, src + i);
        store_u8(rdram, dst + i, c);
        ++i;
        if (c == 0) break;
    }
    for (; i < n; ++i) store_u8(rdram, dst + i, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(dst));
}

// -1 when either pointer is 0, else the order of the first differing (unsigned) byte; a
// string that ends first is the smaller.
GAME_FUNCTION(strcmp) {
    const std::uint32_t a = arg_u32(ctx, 0);
    const std::uint32_t b = arg_u32(ctx, 1);
    std::int32_t result = -1;
    if (a != 0 && b != 0) {
        for (std::uint32_t i = 0;; ++i) {
            const std::uint8_t x = load_u8(rdram, a + i);
            const std::uint8_t y = load_u8(rdram, b + i);
            if (x != y) {
                result = x < y ? -1 : 1;
                break;
            }
            if (x == 0) {
                result = 0;
                break;
            }
        }
    }
    vexo::return_s32(ctx, result);
}

// The first byte equal to the low byte of ch (the terminating 0 matches ch = 0), or 0.
GAME_FUNCTION(strchr) {
    const std::uint8_t ch = static_cast<std::uint8_t>(arg_u32(ctx, 1));
    std::uint32_t s = arg_u32(ctx, 0);
    std::uint32_t found = 0;
    for (;; ++s) {
        const std::uint8_t c = load_u8(rdram, s);
        if (c == ch) {
            found = s;
            break;
        }
        if (c == 0) break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(found));
}

GAME_FUNCTION(toupper) {
    const auto ch = static_cast<std::int32_t>(arg_u32(ctx, 0));
    vexo::return_s32(ctx, ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
}

}  // namespace game
