#pragma once
// Light scripts: the record a behaviour steps once per frame, and the light environment
// of the view that the records are copied or added into.

#include <cstdint>

#include "gfx_state_records.hpp"

namespace game::light_script {

// Light record (0x60 bytes, kept by the behaviour).
inline constexpr std::uint32_t user_word = 0x00;
inline constexpr std::uint32_t state = 0x04;  // s32: the last opcode read
inline constexpr std::uint32_t timer = 0x08;  // f32
inline constexpr std::uint32_t loop = 0x0C;   // script address a loop returns to, 0 none
inline constexpr std::uint32_t read = 0x10;   // script address of the next opcode
inline constexpr std::uint32_t value = 0x14;  // f32
inline constexpr std::uint32_t value_start = 0x18;
inline constexpr std::uint32_t value_target = 0x1C;
inline constexpr std::uint32_t value_duration = 0x20;
inline constexpr std::uint32_t intensity = 0x24;  // f32
inline constexpr std::uint32_t intensity_start = 0x28;
inline constexpr std::uint32_t intensity_target = 0x2C;
inline constexpr std::uint32_t colour_duration = 0x30;
inline constexpr std::uint32_t colour = 0x34;  // f32 x 3: red, green, blue
inline constexpr std::uint32_t colour_start = 0x44;
inline constexpr std::uint32_t colour_target = 0x54;

// Record states: the opcodes that leave a record waiting or fading.
inline constexpr std::int32_t idle = 0;
inline constexpr std::int32_t waiting = 1;
inline constexpr std::int32_t value_fade = 4;
inline constexpr std::int32_t colour_fade = 6;

// The light environment: state word, colour, intensity and value (the view's fog words).
inline constexpr std::uint32_t env_state = gfx_state::fog_mode;
inline constexpr std::uint32_t env_colour = gfx_state::fog_colour;  // f32 x 3
inline constexpr std::uint32_t env_intensity = gfx_state::fog_colour + 12;
inline constexpr std::uint32_t env_value = gfx_state::fog_prim_alpha;

}  // namespace game::light_script
