#pragma once
// The fixed list of up to five rectangles a screen transition remembers and morphs, the
// index array of a match, and the game-data constants of splitting and pairing.

#include <cstdint>

namespace game::boxlist {

inline constexpr std::uint32_t size = 84;
inline constexpr std::uint32_t capacity = 5;
inline constexpr std::uint32_t box_size = 16;  // x, y, w, h as floats
inline constexpr std::uint32_t box_x = 0x0;
inline constexpr std::uint32_t box_y = 0x4;
inline constexpr std::uint32_t box_w = 0x8;
inline constexpr std::uint32_t box_h = 0xC;
inline constexpr std::uint32_t count = 0x50;

// The match's index array: one word per old box.
inline constexpr std::uint32_t index_size = 4 * capacity;

// f32 game data.
inline constexpr std::uint32_t split_height_factor = 0x800F5830;
inline constexpr std::uint32_t first_pass_tolerance = 0x800F5918;
inline constexpr std::uint32_t first_pass_width_factor = 0x800F591C;
inline constexpr std::uint32_t second_pass_tolerance = 0x800F5920;
inline constexpr std::uint32_t second_pass_width_factor = 0x800F5924;

}  // namespace game::boxlist
