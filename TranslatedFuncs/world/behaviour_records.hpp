#pragma once
// Behaviour tables and their 32-byte entries (cartridge data, read only). A table's word
// +0 is its parent table or 0; its entries start at +0x20 and end at an id of -1.

#include <cstdint>

namespace game::behaviour {

inline constexpr std::uint32_t table_parent = 0x00;
inline constexpr std::uint32_t table_entries = 0x20;
inline constexpr std::uint32_t entry_size = 32;
inline constexpr std::int32_t end_id = -1;

inline constexpr std::uint32_t entry_id = 0x00;           // s32
inline constexpr std::uint32_t entry_start = 0x04;        // routine (object, brain) or 0
inline constexpr std::uint32_t entry_routine = 0x08;
inline constexpr std::uint32_t entry_word = 0x0C;
inline constexpr std::uint32_t entry_anim = 0x10;         // 0, code address, data address or id
inline constexpr std::uint32_t entry_speed = 0x14;        // f32
inline constexpr std::uint32_t entry_end_margin = 0x18;   // s32
inline constexpr std::uint32_t entry_flags = 0x1C;

inline constexpr std::uint32_t flag_zero_velocity = 0x4;
inline constexpr std::uint32_t flag_own_speed = 0x10;
inline constexpr std::uint32_t flag_anim_argument = 0x20;

}  // namespace game::behaviour
