#pragma once
// Float matrices (4 x 4 f32, row-major) and the fixed-point Mtx (integer halves, then
// fraction halves) in RDRAM.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::math {

inline constexpr std::uint32_t matrix_bytes = 64;
inline constexpr std::uint32_t mtx_fraction_offset = 0x20;

constexpr std::uint32_t element(std::uint32_t row, std::uint32_t column) { return 4 * (4 * row + column); }

// Element (row, column) of the float matrix at `m`.
inline float load_element(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t row, std::uint32_t column) {
    return vexo::load_f32(rdram, m + element(row, column));
}
inline void store_element(std::uint8_t* rdram, std::uint32_t m, std::uint32_t row, std::uint32_t column, float value) {
    vexo::store_f32(rdram, m + element(row, column), value);
}

}  // namespace game::math
