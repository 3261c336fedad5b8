#pragma once
// The overlay record at +0xFD0 of a player record: the model shown over the view while
// zoomed, with its two display matrices, its placement and its rise and fall.

#include <cstdint>

namespace game::overlay_record {

inline constexpr std::uint32_t current_id = 0x00;    // s32
inline constexpr std::uint32_t requested_id = 0x04;  // s32
inline constexpr std::uint32_t model = 0x08;         // model address, 0 none
inline constexpr std::uint32_t matrices = 0x10;      // two 64-byte fixed-point matrices by frame parity
inline constexpr std::uint32_t matrix_size = 0x40;
inline constexpr std::uint32_t scale = 0x90;     // f32 x, y, z
inline constexpr std::uint32_t tilt = 0x9C;      // f32, radians
inline constexpr std::uint32_t turn = 0xA0;      // f32, radians about the vertical axis
inline constexpr std::uint32_t spare_a4 = 0xA4;  // f32
inline constexpr std::uint32_t position = 0xA8;  // f32 x, y, z
inline constexpr std::uint32_t state = 0xB4;     // s32, one of the states below
inline constexpr std::uint32_t timer = 0xB8;     // f32, seconds

inline constexpr std::int32_t hidden = 0;
inline constexpr std::int32_t rising = 1;
inline constexpr std::int32_t shown = 2;
inline constexpr std::int32_t falling = 3;

// The one model that swings in from the side in the one-player game.
inline constexpr std::int32_t swinging_id = 3203;

}  // namespace game::overlay_record
