#pragma once
// The table of six-symbol codes in the game's data, the sequence position and the buffer that a
// shown code is written to, and the coding of the symbols in the table.

#include <cstdint>

namespace game::entered_codes {

// 50 entries of 12 bytes in section 1, between the game's routines.
inline constexpr std::uint32_t code_table = 0x0040B9F0;
inline constexpr std::uint32_t entry_count = 50;
inline constexpr std::uint32_t entry_size = 12;
inline constexpr std::uint32_t group = 0x00;  // u8: 0 a code of its own, else the id of a sequence
inline constexpr std::uint32_t code = 0x01;   // u8 [6], scrambled symbols
inline constexpr std::uint32_t bits = 0x08;   // u32, the features the code grants
inline constexpr std::uint32_t code_length = 6;

inline constexpr std::uint32_t entry(std::uint32_t index) { return code_table + entry_size * index; }

// s32: the entry the next code must match to continue a sequence, -1 when none is under way.
inline constexpr std::uint32_t code_next_index = 0x800FF8A4;
inline constexpr std::int32_t no_sequence = -1;

// Six words receiving the symbols of a shown code.
inline constexpr std::uint32_t code_show_buffer = 0x80124870;

// The award shown when no code grants exactly the bits asked for.
inline constexpr std::uint32_t fallback_award = 0x800000;

// Symbol coding: the symbol byte rotated right within the byte, then XOR-ed with the mask; showing
// undoes both. The cartridge's table was made with one such pair, which the loaded table itself
// tells (symbol_coding.hpp); this is the pair used until then, or when the table does not tell.
inline constexpr unsigned default_symbol_rotation = 3;
inline constexpr std::uint8_t default_symbol_mask = 0x5A;

// The symbols the code entry screen offers.
inline constexpr std::uint32_t lowest_symbol = 1;
inline constexpr std::uint32_t highest_symbol = 18;

}  // namespace game::entered_codes
