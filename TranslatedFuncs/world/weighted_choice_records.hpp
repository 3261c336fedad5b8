#pragma once
// The weighted-choice list a caller keeps (100 bytes): a count, then up to 24 pairs of
// {value, weight}, signed halfwords; a pick writes -1 in the value slot after the last.
// Fixed choice tables in the level data are such pairs ended by the value -1.

#include <cstdint>

namespace game::wchoice {

inline constexpr std::uint32_t size = 100;
inline constexpr std::uint32_t count = 0x00;   // s16
inline constexpr std::uint32_t pairs = 0x02;   // {s16 value, s16 weight} x 24
inline constexpr std::uint32_t pair_size = 4;
inline constexpr std::uint32_t pair_weight = 2;
inline constexpr std::int16_t capacity = 24;
inline constexpr std::int16_t end_value = -1;

}  // namespace game::wchoice
