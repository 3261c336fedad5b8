#pragma once
// Rumble requests: a header with a free and a busy list of 60-byte request records, each a
// source with a position, a radius, a strength and two envelope players.

#include <cstdint>

namespace game::rumble {

// Request header.
inline constexpr std::uint32_t free_list = 0x00;  // intrusive list header
inline constexpr std::uint32_t busy_list = 0x14;  // intrusive list header
inline constexpr std::uint32_t base_level = 0x28; // f32

// Request record.
inline constexpr std::uint32_t size = 60;
inline constexpr std::uint32_t prev_link = 0x00;
inline constexpr std::uint32_t next_link = 0x04;
inline constexpr std::uint32_t patterns = 0x08;   // address of two s16 pattern numbers
inline constexpr std::uint32_t position = 0x0C;   // f32 x, y, z
inline constexpr std::uint32_t radius = 0x18;     // f32, 0 no fall-off
inline constexpr std::uint32_t strength = 0x1C;   // f32
inline constexpr std::uint32_t player_1 = 0x20;   // envelope player, 12 bytes
inline constexpr std::uint32_t player_2 = 0x2C;
inline constexpr std::uint32_t handle_slot = 0x38;

}  // namespace game::rumble
