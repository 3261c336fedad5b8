#pragma once
// Bit-packed fields of the animation streams. A bit cursor addresses one bit of RDRAM: the
// segment bits of a byte address kept, the rest shifted left by 3. Bits count from the
// least significant bit of each 32-bit word (the word as the game reads it) and run on
// into the next word.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::anim {

inline std::uint32_t cursor_of(std::uint32_t byte_address) {
    return (byte_address & 0xF0000000u) | ((byte_address & 0x0FFFFFFFu) << 3);
}
inline std::uint32_t cursor_word(std::uint32_t cursor) {
    return (cursor & 0xF0000000u) | ((cursor >> 3) & 0x01FFFFFCu);
}
// The mask of an n-bit field, n taken modulo 32 as the shifts of the game take it.
inline std::uint32_t field_mask(std::uint32_t n) { return (1u << (n & 31)) - 1u; }

// The n-bit field at the cursor; both words are read, and n of 32 or more keeps all bits.
inline std::uint32_t peek_field(const std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t n) {
    const std::uint32_t word = cursor_word(cursor);
    const std::uint32_t b = cursor & 31;
    const std::uint32_t w0 = vexo::load_u32(rdram, word);
    const std::uint32_t w1 = vexo::load_u32(rdram, word + 4);
    std::uint32_t v = b == 0 ? w0 : (w0 >> b) | (w1 << (32 - b));
    if (n < 32) v &= field_mask(n);
    return v;
}

// Reads the field at the cursor word `cursor_at` and advances that word by n.
inline std::uint32_t read_field(std::uint8_t* rdram, std::uint32_t cursor_at, std::uint32_t n) {
    const std::uint32_t c = vexo::load_u32(rdram, cursor_at);
    vexo::store_u32(rdram, cursor_at, c + n);
    return peek_field(rdram, c, n);
}

// Stores the low n bits of q at the cursor; both words are written back.
inline void poke_field(std::uint8_t* rdram, std::uint32_t cursor, std::uint32_t n, std::uint32_t q) {
    const std::uint32_t m = field_mask(n);
    q &= m;
    const std::uint32_t b = cursor & 31;
    const std::uint32_t low_mask = b == 0 ? m : m << b;
    const std::uint32_t low_bits = b == 0 ? q : q << b;
    const std::uint32_t high_mask = b == 0 ? 0 : m >> (32 - b);
    const std::uint32_t high_bits = b == 0 ? 0 : q >> (32 - b);
    const std::uint32_t word = cursor_word(cursor);
    vexo::store_u32(rdram, word, (vexo::load_u32(rdram, word) & ~low_mask) | low_bits);
    vexo::store_u32(rdram, word + 4, (vexo::load_u32(rdram, word + 4) & ~high_mask) | high_bits);
}

// The value a field v of n bits stands for: range · (v / (2^n − 1)) + base.
inline float dequantise(std::uint32_t v, std::uint32_t n, float base, float range) {
    const auto levels = static_cast<std::int32_t>(field_mask(n));
    return (range * (static_cast<float>(v) / static_cast<float>(levels))) + base;
}

}  // namespace game::anim
