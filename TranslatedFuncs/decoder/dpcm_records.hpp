#pragma once
// The three-bit differential decoder's bit readers and coefficient pairs.

#include <cstdint>

namespace game::dpcm {

// A bit reader: a 32-bit buffer whose valid bits start at bit 0, the count of valid bits
// and the address of the next byte.
namespace reader {
inline constexpr std::uint32_t buffer = 0x0;
inline constexpr std::uint32_t count = 0x4;
inline constexpr std::uint32_t next = 0x8;
}  // namespace reader

inline constexpr std::uint32_t selector_reader = 0x80132C40;
inline constexpr std::uint32_t sample_reader = 0x80132C4C;

// Game data: 4 x s32 each, indexed by the selector's pair index.
inline constexpr std::uint32_t first_coefficients = 0x801032A0;
inline constexpr std::uint32_t second_coefficients = 0x801032B0;

// Packed data: the u16 sample count, then the selector field.
inline constexpr std::uint32_t selectors_offset = 2;
inline constexpr std::uint32_t selector_bits = 6;
inline constexpr std::uint32_t samples_per_selector = 4;

}  // namespace game::dpcm
