#pragma once
// The distance model and the pitch table shared by the channel start, the per-frame
// update and the standalone attenuation routines.

#include <cstdint>

namespace game::snd_listener {

// The scene's view list the listener is searched in.
inline constexpr std::uint32_t view_list = 0x801647C0;

// The scene's view record that the sound server hears from.
inline constexpr std::uint32_t position = 0x128;       // f32[3]
inline constexpr std::uint32_t orientation = 0x160;    // 4x4 f32, world offset to listener space
inline constexpr std::uint32_t hearing_range = 0x528;  // f32

}  // namespace game::snd_listener

namespace game::snd {

// f32: the squared hearing range of the channel updated last (or of the id-2100 rule).
inline constexpr std::uint32_t hearing_range_squared = 0x80103144;

// The linear factor t of a position against a listener position: full - D / G for a
// squared distance D below the squared hearing range G, else 0.
float linear_factor(const std::uint8_t* rdram, std::uint32_t position, std::uint32_t listener_position, double full);

// The distance curve as the set-up and the standalone routine apply it: curve 0 gives
// ((t * t) squared) squared, 1 gives t * t, 2 gives t, any other value 0.
float curve_by_squares(float t, std::int32_t curve);

// The pitch ratio for a pitch value x: the f32 table entry at trunc(x), linearly
// interpolated toward the next one.
float pitch_table_lookup(const std::uint8_t* rdram, float x);

}  // namespace game::snd
