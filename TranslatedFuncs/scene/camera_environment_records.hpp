#pragma once
// What a camera's environment blend reads: the region record's fog, far and field-of-view
// targets, the large record's state bits, the shared light record and the game-data constants
// of the blend and of the light animation.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"

namespace game::camera_environment {

// Region record fields.
namespace region {
inline constexpr std::uint32_t fog_colour = 0x00;      // u8 x 3, alpha 0
inline constexpr std::uint32_t alt_fog_colour = 0x04;  // u8 x 3, then the alpha at +0x07
inline constexpr std::uint32_t alt_fog_alpha = 0x07;
inline constexpr std::uint32_t fog_near = 0x08;        // u32
inline constexpr std::uint32_t alt_fog_near = 0x0C;    // u32
inline constexpr std::uint32_t far_distance = 0x10;    // f32
inline constexpr std::uint32_t fov = 0x14;             // f32
inline constexpr std::uint32_t alt_far_distance = 0x18;
inline constexpr std::uint32_t alt_fov = 0x1C;
inline constexpr std::uint32_t blend_time = 0x28;      // f32, 0.0 changes at once
inline constexpr std::uint32_t music = 0x62;           // u8
inline constexpr std::uint32_t sound_mode = 0x63;      // u8
}  // namespace region

// Large record words and the bits that select the alternative set.
namespace large {
inline constexpr std::uint32_t state = 0x38;
inline constexpr std::uint32_t mode = 0xCE8;
inline constexpr std::uint32_t mode_alt = 0x40;
inline constexpr std::uint32_t state_alt = 0x1000;
inline constexpr std::uint32_t state_alt_a = 0x8000;
inline constexpr std::uint32_t state_alt_b = 0x10000;
inline constexpr std::uint32_t state_at_once = 0x20000;
}  // namespace large

inline constexpr std::uint8_t alt_alpha_limit = 0xC0;
inline constexpr std::uint32_t fog_near_limit = 995;
inline constexpr std::uint32_t alt_sound_mode = 16;
inline constexpr std::int32_t no_surface = -1;

// Globals.
inline constexpr std::uint32_t paused = match_rec::at(match_rec::match_flag_2d);  // u8
inline constexpr std::uint32_t free_view = 0x801660C4;       // s32: the pause keeps the camera's view while set
inline constexpr std::uint32_t first_pool_camera = 0x801647C4;
inline constexpr std::uint32_t game_mode = game_state::state_mode;
inline constexpr std::uint32_t playing = 0x801660E0;         // s32, 1 while playing
inline constexpr std::uint32_t frame_counter = 0x80104E70;
inline constexpr std::uint32_t frame_time_factor = 0x80104E78;

// The shared light record (one light): ambient colour and copy, light colour and copy,
// direction.
namespace lights {
inline constexpr std::uint32_t ambient = 0x80103310;
inline constexpr std::uint32_t ambient_copy = 0x80103314;
inline constexpr std::uint32_t colour = 0x80103318;
inline constexpr std::uint32_t colour_copy = 0x8010331C;
inline constexpr std::uint32_t direction = 0x80103320;  // s8 x 3
}  // namespace lights

// Game-data constants, by the address the code reads them from.
namespace constant {
inline constexpr std::uint32_t paused_far = 0x800FB3F0;
inline constexpr std::uint32_t paused_fov = 0x800FB3F4;
inline constexpr std::uint32_t blend_at_once = 0x800FB3F8;
inline constexpr std::uint32_t blend_done = 0x800FB3FC;
inline constexpr std::uint32_t blend_time_scale = 0x800FB400;
inline constexpr std::uint32_t blend_limit = 0x800FB404;
inline constexpr std::uint32_t ease_cubic = 0x800FB408;     // f64
inline constexpr std::uint32_t ease_square = 0x800FB410;    // f64
inline constexpr std::uint32_t colour_saturated = 0x800FB418;
inline constexpr std::uint32_t colour_unsigned = 0x800FB41C;
inline constexpr std::uint32_t near_floor = 0x800FB438;
inline constexpr std::uint32_t near_ceiling = 0x800FB470;

inline constexpr std::uint32_t light_rate = 0x800FB348;
inline constexpr std::uint32_t light_angle_scale = 0x800FB34C;
inline constexpr std::uint32_t ambient_level = 0x800FB350;
inline constexpr std::uint32_t light_unsigned = 0x800FB354;
inline constexpr std::uint32_t light_time_scale = 0x800FB358;
inline constexpr std::uint32_t colour_swing = 0x800FB35C;
inline constexpr std::uint32_t ambient_offset = 0x800FB360;
inline constexpr std::uint32_t colour_level = 0x800FB364;
inline constexpr std::uint32_t colour_offset = 0x800FB368;
inline constexpr std::uint32_t direction_rate = 0x800FB378;
inline constexpr std::uint32_t direction_length = 0x800FB390;
inline constexpr std::uint32_t direction_scale = 0x800FB394;
inline constexpr std::uint32_t fog_red_rate = 0x800FB3B0;    // then swing and level
inline constexpr std::uint32_t fog_green_rate = 0x800FB3C8;  // then swing and level
inline constexpr std::uint32_t fog_blue_rate = 0x800FB3E0;   // then swing and level
}  // namespace constant

// Game addresses of routines of other areas.
inline constexpr std::uint32_t bigrec_find_by_camera = 0x002930F8;

}  // namespace game::camera_environment
