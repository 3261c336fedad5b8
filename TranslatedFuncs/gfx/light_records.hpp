#pragma once
// The point lights: the game's light items and definitions, and the 16-byte light
// records the graphics microcode loads, in a double-buffered area of RDRAM.

#include <cstdint>

namespace game::lights {

inline constexpr std::uint32_t list_head = 0x8015A97C;    // u32: first light item
inline constexpr std::uint32_t first_record = 0x80132D50;  // u32: first record number of this call
inline constexpr std::uint32_t next_frame_first_record = 0x80103300;  // u32, game data
inline constexpr std::uint32_t records = 0x80132D60;
inline constexpr std::uint32_t records_per_call = 8;
inline constexpr std::uint32_t half_of_area = 32;  // records of one frame

// Game data constants.
inline constexpr std::uint32_t unsigned_threshold = 0x800F9CE0;  // f32, 2^31
inline constexpr std::uint32_t flicker_upper_limit = 0x800F9CE4;  // f32
inline constexpr std::uint32_t flicker_split = 0x800F9CE8;        // f32

inline constexpr std::uint32_t view_matrix = 0x220;  // in the view record: 4 x 4 floats

namespace item {
inline constexpr std::uint32_t next = 0x04;        // u32
inline constexpr std::uint32_t definition = 0x08;  // u32
inline constexpr std::uint32_t intensity = 0x0C;   // f32
inline constexpr std::uint32_t position = 0x10;    // s16 x 3
inline constexpr std::uint32_t on = 0x16;          // s16, nonzero when on
inline constexpr std::uint32_t flicker = 0x18;     // f32
inline constexpr std::uint32_t calls = 0x1C;       // u8: calls since the flicker factor changed
}  // namespace item

namespace definition {
inline constexpr std::uint32_t reach = 0x00;         // u16, copied to record offset 10
inline constexpr std::uint32_t falloff = 0x02;       // u16, copied to record offset 12
inline constexpr std::uint32_t colour = 0x04;        // u8 x 4
inline constexpr std::uint32_t lower_limit = 0x08;   // f32
inline constexpr std::uint32_t step_a = 0x0C;        // f32
inline constexpr std::uint32_t step_b = 0x10;        // f32
inline constexpr std::uint32_t step_interval = 0x14; // u8
}  // namespace definition

namespace record {
inline constexpr std::uint32_t size = 16;
inline constexpr std::uint32_t position = 0;   // s16 x 3: -x, y, -z
inline constexpr std::uint32_t colour = 6;     // u8 x 4: definition bytes 6, 5, 4, 7
inline constexpr std::uint32_t reach = 10;     // u16; empty_slot marks a slot without light
inline constexpr std::uint32_t falloff = 12;   // u16
inline constexpr std::uint32_t tail = 14;      // u16
inline constexpr std::uint16_t empty_slot = 0x8000;
inline constexpr std::uint16_t tail_value = 0x7F80;
}  // namespace record

}  // namespace game::lights
