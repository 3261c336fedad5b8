#pragma once
// The camera's colour and damage flashes, its mode-state and viewport-scale block, and the
// globals and game-data constants of the small camera routines.

#include <cstdint>

namespace game::camera_hud {

// Colour flash: a timed fade in, hold and fade out of one colour over the camera.
namespace flash {
inline constexpr std::uint32_t timer = 0x538;     // f32, frame-time units in the current state
inline constexpr std::uint32_t state = 0x544;     // s32
inline constexpr std::uint32_t peak = 0x54A;      // u8
inline constexpr std::uint32_t fade_in = 0x54B;   // u8
inline constexpr std::uint32_t hold = 0x54C;      // u8
inline constexpr std::uint32_t fade_out = 0x54D;  // u8
inline constexpr std::uint32_t colour = 0x54E;    // u8 red, green, blue, then the current alpha
inline constexpr std::uint32_t alpha = 0x551;     // u8

inline constexpr std::int32_t idle = 0;
inline constexpr std::int32_t fading_in = 1;
}  // namespace flash

// Damage flash: a red overlay whose alpha decays by its rate.
namespace damage {
inline constexpr std::uint32_t alpha = 0x548;  // u8
inline constexpr std::uint32_t rate = 0x549;   // u8, per frame-time unit
}  // namespace damage

// Mode-state block at +0xFC.
namespace block_fc {
inline constexpr std::uint32_t mode = 0xFC;            // s32: 0, 1 or 2
inline constexpr std::uint32_t mode_word = 0x100;      // s32, cleared at every mode change
inline constexpr std::uint32_t last_word = 0x10C;
inline constexpr std::uint32_t viewport_scale = 0x110; // f32 x, y
inline constexpr std::uint32_t word_118 = 0x118;
}  // namespace block_fc

// Floor triangle word read by the zone refresh.
inline constexpr std::uint32_t triangle_visibility_mask = 0x1C;

// Globals.
inline constexpr std::uint32_t frame_width = 0x801149E0;        // s32
inline constexpr std::uint32_t frame_height = 0x801149E4;       // s32
inline constexpr std::uint32_t frame_time_factor = 0x80104E78;  // f32
inline constexpr std::uint32_t frame_buffer_index = 0x80104E6C; // s32, 0 or 1
inline constexpr std::uint32_t default_visibility_mask = 0x80104F50;
inline constexpr std::uint32_t main_record = 0x8013D8C0;
inline constexpr std::uint32_t step_direction = 0x8016A510;     // f32 written by the step routine

// Game data.
inline constexpr std::uint32_t reset_orientation_w = 0x800FB7D4;
inline constexpr std::uint32_t reset_fov = 0x800FB7D8;
inline constexpr std::uint32_t pose_set_zone_scale = 0x800FB7DC;   // then the upper and lower bounds
inline constexpr std::uint32_t zone_refresh_scale = 0x800FB878;    // then the upper and lower bounds
inline constexpr std::uint32_t bob_defaults = 0x800FB7E8;          // f32 x 4: amplitudes, then rates
inline constexpr std::uint32_t block_fc_viewport_scale = 0x800FB808;
inline constexpr std::uint32_t step_up_direction = 0x800FB884;
inline constexpr std::uint32_t step_down_direction = 0x800FB888;

// Game addresses of routines of other areas that these routines call.
inline constexpr std::uint32_t hud_fade_value = 0x0028D1A4;
inline constexpr std::uint32_t layer_set_init = 0x0044C430;

// The projection load: G_MTX with projection, load, no push.
inline constexpr std::uint32_t load_projection_command = 0xDA380007;

}  // namespace game::camera_hud
