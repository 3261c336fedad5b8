#pragma once
// _Pft, the print engine's conversion record (56 bytes, on _Printf's stack), and the
// game data the engine reads.

#include <cstdint>

namespace game::print {

namespace pft {
inline constexpr std::uint32_t size = 0x38;
inline constexpr std::uint32_t v = 0x00;      // 64-bit integer (high word first) or double
inline constexpr std::uint32_t s = 0x08;      // u32: text of the field body
inline constexpr std::uint32_t n0 = 0x0C;     // prefix characters in the conversion buffer
inline constexpr std::uint32_t nz0 = 0x10;    // zeros after the prefix
inline constexpr std::uint32_t n1 = 0x14;     // body characters at s
inline constexpr std::uint32_t nz1 = 0x18;    // zeros after the body
inline constexpr std::uint32_t n2 = 0x1C;     // second body part at s + n1
inline constexpr std::uint32_t nz2 = 0x20;    // zeros after the second part
inline constexpr std::uint32_t prec = 0x24;   // -1 when none was given
inline constexpr std::uint32_t width = 0x28;  // 0 when none was given
inline constexpr std::uint32_t nchar = 0x2C;  // characters delivered so far
inline constexpr std::uint32_t flags = 0x30;  // u32
inline constexpr std::uint32_t qual = 0x34;   // u8: 0, 'h', 'l' or 'L'
}  // namespace pft

namespace flag {
inline constexpr std::uint32_t space = 1;
inline constexpr std::uint32_t plus = 2;
inline constexpr std::uint32_t minus = 4;
inline constexpr std::uint32_t hash = 8;
inline constexpr std::uint32_t zero = 16;
}  // namespace flag

// Game data.
inline constexpr std::uint32_t flag_characters = 0x800FEB10;    // " +-#0", zero-terminated
inline constexpr std::uint32_t flag_bits = 0x800FEB18;          // u32 per flag character
inline constexpr std::uint32_t qualifier_characters = 0x800FEB30;  // "hlL", zero-terminated
inline constexpr std::uint32_t spaces = 0x8010CBD0;             // 32 spaces
inline constexpr std::uint32_t zeros = 0x8010CBF4;              // 32 '0' characters
inline constexpr std::uint32_t fill_piece = 32;
inline constexpr std::uint32_t lower_digits = 0x801029A0;       // "0123456789abcdef"
inline constexpr std::uint32_t upper_digits = 0x801029B4;       // "0123456789ABCDEF"

inline constexpr std::uint32_t conversion_buffer_size = 32;
inline constexpr std::uint32_t digit_buffer_size = 24;

// Game address of sprintf's output routine.
inline constexpr std::uint32_t sprintf_output_routine = 0x002DE338;

}  // namespace game::print
