#pragma once
// Sound lists: game objects keep positioned sounds in one so that they can be paused,
// resumed and stopped together. A free and an active intrusive list over fixed nodes.

#include <cstdint>

namespace game::snd_list {

// The game's one sound list and its node array.
inline constexpr std::uint32_t game_list = 0x80138A80;
inline constexpr std::uint32_t game_nodes = 0x80138AB0;
inline constexpr std::uint32_t game_node_count = 15;

// Offsets from a list record.
inline constexpr std::uint32_t free_list = 0x00;    // intrusive list record
inline constexpr std::uint32_t active_list = 0x14;  // intrusive list record
inline constexpr std::uint32_t paused = 0x28;       // s32
inline constexpr std::uint32_t size = 0x2C;

namespace node {

inline constexpr std::uint32_t prev = 0x00;
inline constexpr std::uint32_t next = 0x04;
inline constexpr std::uint32_t handle = 0x08;    // s32 play handle, -1 none
inline constexpr std::uint32_t sound_id = 0x0C;  // s32, -1 once the sound has ended or was stopped
inline constexpr std::uint32_t position = 0x10;  // three f32
inline constexpr std::uint32_t source = 0x1C;    // game address of three floats to follow, 0 none
inline constexpr std::uint32_t size = 0x20;

}  // namespace node

}  // namespace game::snd_list
