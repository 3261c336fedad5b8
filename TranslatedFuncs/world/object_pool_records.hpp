#pragma once
// The world's pool of 32 run-time objects (inside the world record): the pooled records,
// 888 bytes each (an object record and its pool words), and the free and active lists.

#include <cstdint>

namespace game::object_pool {

inline constexpr std::uint32_t address = 0x801539B8;
inline constexpr std::uint32_t capacity = 32;
inline constexpr std::uint32_t record_size = 888;

// Intrusive list records inside the pool.
inline constexpr std::uint32_t free_list = 0x6F00;
inline constexpr std::uint32_t active_list = 0x6F14;

// Pool words of a pooled record, after its object record.
inline constexpr std::uint32_t prev_link = 0x368;
inline constexpr std::uint32_t next_link = 0x36C;
inline constexpr std::uint32_t owner_counter = 0x370;  // a counter this record holds a reference on, or 0

// Globals.
inline constexpr std::uint32_t creation_enabled = 0x80104EAC;
inline constexpr std::uint32_t scene_context = 0x80104F50;
inline constexpr std::uint32_t view_box = 0x8016A4E0;  // f32 min x, y, z, max x, y, z

// Outside the special mode at most this many pooled objects may be active when one is taken.
inline constexpr std::int32_t ordinary_active_limit = 2;

}  // namespace game::object_pool
