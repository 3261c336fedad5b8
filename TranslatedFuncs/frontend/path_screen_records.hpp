#pragma once
// The screens that play a scripted camera path or show one image for a while: their templates,
// local data and the game-data constants of their timing.

#include <cstdint>

namespace game::path_screen {

// Two-record templates, game data right after the path screen handler's code.
inline constexpr std::uint32_t scene_templates = 0x00415F8C;
inline constexpr std::uint32_t loaded_templates = 0x00416034;
inline constexpr std::uint32_t template_count = 2;

// Local data of a path screen.
inline constexpr std::uint32_t data_size = 8;
inline constexpr std::uint32_t key = 0x00;      // the path key, the creation argument
inline constexpr std::uint32_t started = 0x04;  // non-zero while it plays a path it started

// Local data of the image screen: its creation argument, the image id in the low half.
inline constexpr std::uint32_t image_data_size = 4;
inline constexpr std::uint32_t image_arg = 0x00;
inline constexpr std::uint32_t image_child_id = 3;

// Set when the player skips the scene path screen's path, cleared when one is created.
inline constexpr std::uint32_t path_skipped = 0x80102780;

// The message the closing transition ends with.
inline constexpr std::uint32_t msg_closed = 30;
inline constexpr std::uint32_t msg_transition_in_done = 29;

// Game-data constants: the image screen's time (f32), the fade-in's speed and limit (f32), the
// scene path's age after which the path screen state is raised (f64), and the value the
// in-scene path screen leaves in the overlay hold (f32).
inline constexpr std::uint32_t image_time = 0x800F4F10;
inline constexpr std::uint32_t fade_in_speed = 0x800F4F14;
inline constexpr std::uint32_t fade_in_limit = 0x800F4F18;
inline constexpr std::uint32_t scene_state_age = 0x800F4FA8;
inline constexpr std::uint32_t loaded_overlay_hold = 0x800F5028;

}  // namespace game::path_screen
