#pragma once
// The bit reader: a byte buffer and a bit position counted from its start, least
// significant bit of each byte first.

#include <cstdint>

namespace game::bit_reader {

inline constexpr std::uint32_t buffer = 0x0;
inline constexpr std::uint32_t position = 0x4;  // s32, in bits
inline constexpr std::uint32_t size = 8;

}  // namespace game::bit_reader
