#pragma once
// The trail system record (one, at 0x8015B168) with its pools, and the trail element
// records it hands out.

#include <cstdint>

namespace game::trail {

inline constexpr std::uint32_t system = 0x8015B168;
inline constexpr std::uint32_t element_pool = 0x7514;  // free list, used list 12 bytes after

// Trail element (0x54 bytes).
inline constexpr std::uint32_t definition = 0x08;
inline constexpr std::uint32_t first_shapes = 0x0C;
inline constexpr std::uint32_t second_shapes = 0x10;
inline constexpr std::uint32_t image = 0x14;  // two words: image and size
inline constexpr std::uint32_t owner = 0x1C;
inline constexpr std::uint32_t sub_id = 0x20;        // s32, -1 single owner
inline constexpr std::uint32_t life = 0x24;          // f32
inline constexpr std::uint32_t running_v = 0x28;     // f32
inline constexpr std::uint32_t clock_enable = 0x2C;  // f32
inline constexpr std::uint32_t clock = 0x30;         // f32
inline constexpr std::uint32_t texture_id = 0x34;    // s32, -1 untextured
inline constexpr std::uint32_t random_frame = 0x38;  // s32, -1 not chosen
inline constexpr std::uint32_t flags = 0x3C;
inline constexpr std::uint32_t nodes = 0x40;         // list header: head, tail, count
inline constexpr std::uint32_t total_length = 0x4C;  // f32
inline constexpr std::uint32_t frames_since_node = 0x50;

inline constexpr std::uint32_t flag_spawned = 0x1;

// Trail definition (level data).
inline constexpr std::uint32_t def_life = 0x00;        // f32
inline constexpr std::uint32_t def_texture_id = 0x10;  // s16, -1 none

// Owner object counters.
inline constexpr std::uint32_t owner_spawned_count = 0x14F;  // u8

}  // namespace game::trail
