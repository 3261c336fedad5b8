#pragma once
// Fields of an effect element (an object record of class 2) read at its end of life and when
// it starts a follow-up effect, and of its descriptor.

#include <cstdint>

namespace game::fx_element {

inline constexpr std::uint32_t list = 0x8013F838;  // the effect list every spawn goes to

inline constexpr std::uint32_t kind_id = 0x004;        // u16
inline constexpr std::uint32_t position = 0x008;       // f32 x3
inline constexpr std::uint32_t direction = 0x01C;      // f32 x3
inline constexpr std::uint32_t flags = 0x05C;
inline constexpr std::uint32_t descriptor = 0x120;
inline constexpr std::uint32_t owner = 0x134;
inline constexpr std::uint32_t spawn_word_a = 0x138;
inline constexpr std::uint32_t spawn_word_b = 0x13C;
inline constexpr std::uint32_t offset_x = 0x188;       // f32
inline constexpr std::uint32_t offset_y = 0x18C;       // f32
inline constexpr std::uint32_t offset_angle = 0x190;   // f32, about z
inline constexpr std::uint32_t type_bytes = 0x1C0;     // u8 x3
inline constexpr std::uint32_t follow_up_type = 0x1EC;

inline constexpr std::uint32_t flags_passed_on = 0x200006;

// Descriptor words.
inline constexpr std::uint32_t descriptor_flags = 0x00;
inline constexpr std::uint32_t descriptor_no_offset = 0x14;
inline constexpr std::uint32_t descriptor_sounds = 0x18;  // record with u16 ids at +0xF6, +0xFA
inline constexpr std::uint32_t fixed_direction_flag = 0x10;

}  // namespace game::fx_element
