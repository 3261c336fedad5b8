#pragma once
// Weather particles: the pool of 64 particle records, the shared particle shape and wind,
// the weather descriptor in a source object's type record, and the world record's words
// that select the weather.

#include <cstdint>

namespace game::weather {

// World record words: the emitter candidates by offset, the rest by game address.
inline constexpr std::uint32_t candidates = 0x1D100;          // 16 object addresses
inline constexpr std::uint32_t candidate_capacity = 16;
inline constexpr std::uint32_t candidate_count = 0x1D140;     // s32
inline constexpr std::uint32_t source = 0x8015ADB4;           // object whose descriptor drives the weather
inline constexpr std::uint32_t mode = 0x8015ADD0;             // s32
inline constexpr std::int32_t mode_off = 0;
inline constexpr std::int32_t mode_player = 1;
inline constexpr std::int32_t mode_emitters = 2;

// Descriptor: 44 bytes at +0x18 of a type record.
namespace desc {
inline constexpr std::uint32_t in_type_record = 0x18;
inline constexpr std::uint32_t flags = 0x00;         // u16
inline constexpr std::uint32_t count = 0x02;         // u16
inline constexpr std::uint32_t half_width = 0x04;    // f32
inline constexpr std::uint32_t spawn_height = 0x08;  // f32
inline constexpr std::uint32_t speed_low = 0x0C;     // u16, then the upper bound
inline constexpr std::uint32_t wind_a = 0x10;        // u16
inline constexpr std::uint32_t wind_b = 0x12;        // u16
inline constexpr std::uint32_t height_low = 0x14;    // u16, then the upper bound
inline constexpr std::uint32_t colour_head = 0x18;   // u8 x 4
inline constexpr std::uint32_t colour_tail = 0x1C;   // u8 x 4
inline constexpr std::uint32_t texture_id = 0x20;    // s16, -1 untextured
inline constexpr std::uint32_t landing_effect = 0x22;  // u16
inline constexpr std::uint32_t width_low = 0x24;     // u16, then the upper bound
inline constexpr std::uint32_t lifetime = 0x28;      // f32
inline constexpr std::uint16_t sway = 0x0002;
inline constexpr std::uint16_t landing = 0x0008;
inline constexpr std::uint16_t timed = 0x0020;
}  // namespace desc

// Particle record.
namespace particle {
inline constexpr std::uint32_t first = 0x801688C0;
inline constexpr std::uint32_t size = 0x70;
inline constexpr std::uint32_t count = 64;
inline constexpr std::uint32_t position = 0x40;   // f32 x 3
inline constexpr std::uint32_t width = 0x4C;      // f32
inline constexpr std::uint32_t height = 0x50;     // f32
inline constexpr std::uint32_t speed = 0x54;      // s16
inline constexpr std::uint32_t sway_state = 0x56; // u8
inline constexpr std::uint32_t sway = 0x58;       // f32
inline constexpr std::uint32_t sway_amplitude = 0x5C;  // f32
inline constexpr std::uint32_t lifetime = 0x60;   // f32
inline constexpr std::uint32_t ground = 0x64;     // s16
inline constexpr std::uint32_t ground_valid = 0x66;  // s16
inline constexpr std::uint32_t owner = 0x68;
}  // namespace particle

inline constexpr std::uint32_t shape_vertices = 0x801687F0;  // 4 x 16-byte vertices
inline constexpr std::uint32_t texture_record = 0x80168830;
inline constexpr std::uint32_t wind_value_a = 0x801688A0;    // f32
inline constexpr std::uint32_t wind_value_b = 0x801688B0;    // f32
inline constexpr std::uint32_t sweep_counter = 0x80104F64;   // s16

// Object record fields read here.
inline constexpr std::uint32_t object_type = 0x18;
inline constexpr std::uint32_t object_position = 0x08;
inline constexpr std::uint32_t object_heading = 0x6C;
inline constexpr std::uint32_t object_flags = 0x114;
inline constexpr std::uint32_t emitting = 0x80000000;
inline constexpr std::uint32_t emitter_closed = 0x8000;

inline std::uint32_t particle_at(std::uint32_t i) { return particle::first + particle::size * i; }

}  // namespace game::weather
