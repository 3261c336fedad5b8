#pragma once
// The code entry screen's record and globals: the symbols entered so far, the bits the last
// check granted (which the feature list highlights) and the countdown the check set, which the
// screen's panels fade by. The symbols' pictures come from the 20-byte id table.

#include <cstdint>

namespace game::code_entry {

// Address of the 32-byte record while the screen exists, 0 otherwise.
inline constexpr std::uint32_t ui_code_entry = 0x80125E94;
inline constexpr std::uint32_t record_size = 32;
inline constexpr std::uint32_t symbols = 0x00;  // s32 [6], symbol numbers 1..18, 0 empty
inline constexpr std::uint32_t count = 0x18;    // s32, 0..6
inline constexpr std::uint32_t done = 0x1C;     // s32, 1 once the code went through the check
inline constexpr std::uint32_t symbol_slots = 6;

// u32: the bits the last check granted, 0 none; the feature list reads and clears it.
inline constexpr std::uint32_t ui_code_unlocked = 0x800FF8A0;
// f32: the countdown the check gave the screen.
inline constexpr std::uint32_t ui_code_result_time = 0x80125E90;

// Object ids on the screen.
inline constexpr std::uint32_t first_symbol_id = 5;  // symbol n has id n + 4
inline constexpr std::uint32_t symbol_count = 18;
inline constexpr std::uint32_t first_slot_id = 23;  // slots 23..28
inline constexpr std::uint32_t first_mark_id = 29;  // marks 29..34
inline constexpr std::uint32_t symbol_id_offset = 4;

// The data of a symbol in the 20-byte id table (the address id_table20_slot answers).
inline constexpr std::uint32_t symbol_colour = 0x00;      // 3 bytes
inline constexpr std::uint32_t symbol_image_word = 0x08;  // the image id as a word
inline constexpr std::uint32_t symbol_image = 0x0A;       // the image id as its low halfword
inline constexpr std::uint32_t symbol_frame = 0x0C;       // s32

}  // namespace game::code_entry
