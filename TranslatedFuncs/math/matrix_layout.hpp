#pragma once
// Float matrices (4 x 4 f32, row-major) and the fixed-point Mtx (integer halves, then
// fraction halves) in RDRAM.

#include <cstdint>

namespace game::math {

inline constexpr std::uint32_t matrix_bytes = 64;
inline constexpr std::uint32_t mtx_fraction_offset = 0x20;

constexpr std::uint32_t element(std::uint32_t row, std::uint32_t column) { return 4 * (4 * row + column); }

}  // namespace game::math
