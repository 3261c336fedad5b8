#pragma once
// The player's control record (56 bytes), filled each frame from the controller state by
// the chosen control scheme, and the cartridge tables and input fields it is made from.

#include <cstdint>

namespace game::control {

// The control record.
inline constexpr std::uint32_t p = 0x00;              // f32, stick x
inline constexpr std::uint32_t q = 0x04;              // f32, kept from frame to frame
inline constexpr std::uint32_t r = 0x08;              // f32
inline constexpr std::uint32_t s = 0x0C;              // f32
inline constexpr std::uint32_t input_record = 0x10;
inline constexpr std::uint32_t p_cubed = 0x14;        // f32
inline constexpr std::uint32_t q_shown = 0x18;        // f32, q negated by inverting schemes
inline constexpr std::uint32_t r_cubed = 0x1C;        // f32
inline constexpr std::uint32_t s_copy = 0x20;         // f32
inline constexpr std::uint32_t masks = 0x24;          // five translated button masks
inline constexpr std::uint32_t mask_count = 5;
inline constexpr std::uint32_t size = 56;

// The input record.
namespace input {
inline constexpr std::uint32_t buttons = 0xB0;        // five words, one per mask
inline constexpr std::uint32_t stick_x = 0xC6;        // s8
inline constexpr std::uint32_t stick_y = 0xC7;        // s8
inline constexpr std::uint32_t button_start = 0x1000;
inline constexpr std::uint32_t button_z = 0x2000;
}  // namespace input

// Scheme table entries (8 bytes), indexed by the slot record's scheme byte.
namespace scheme {
inline constexpr std::uint32_t table = 0x80166080;
inline constexpr std::uint32_t entry_size = 8;
inline constexpr std::uint32_t q_rate_step = 1;       // u8
inline constexpr std::uint32_t mode = 2;              // u8: 0, 1, or 2 and above
inline constexpr std::uint32_t raw_buttons = 3;
inline constexpr std::uint32_t invert_q = 4;
inline constexpr std::uint32_t stick_drives_q = 5;
}  // namespace scheme

inline constexpr std::uint32_t slot_scheme_index = 0x20;  // s8 in the player's slot record

// Button table: {mask, bits} pairs ended by a mask of 0.
inline constexpr std::uint32_t button_table = 0x801031E0;

// Bits of mask 1 the values are read from: the first or second value of R, the up and
// down steps (S in mode 0, Q in mode 1), and holding Q in mode 1.
inline constexpr std::uint32_t bit_r_first = 0x1;
inline constexpr std::uint32_t bit_r_second = 0x2;
inline constexpr std::uint32_t bit_down = 0x4;
inline constexpr std::uint32_t bit_up = 0x8;
inline constexpr std::uint32_t bit_q_hold = 0x10;

}  // namespace game::control
