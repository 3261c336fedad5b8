#pragma once
// Word access the two sides of a screen transition share: floats and words of the game's
// memory, block copies of the saved state, and a fade or swell value held within its range.

#include <bit>
#include <cstdint>

#include "vexo/memory.hpp"

namespace game::transition_words {

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline float f32(std::uint8_t* rdram, std::uint32_t a) { return vexo::load_f32(rdram, a); }
inline void set_f32(std::uint8_t* rdram, std::uint32_t a, float v) { vexo::store_f32(rdram, a, v); }
inline std::uint32_t u32(std::uint8_t* rdram, std::uint32_t a) { return vexo::load_u32(rdram, a); }
inline void set_u32(std::uint8_t* rdram, std::uint32_t a, std::uint32_t v) { vexo::store_u32(rdram, a, v); }

// `bytes` bytes copied a word at a time from `from` to `to`.
inline void copy_words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    for (std::uint32_t off = 0; off < bytes; off += 4) set_u32(rdram, to + off, u32(rdram, from + off));
}

// The value held between 0 and the ceiling.
inline float held(float v, float ceiling) {
    if (v <= 0.0f) v = 0.0f;
    if (v >= ceiling) v = ceiling;
    return v;
}

}  // namespace game::transition_words
