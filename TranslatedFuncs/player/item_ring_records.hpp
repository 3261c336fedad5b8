#pragma once
// The item ring record (0x158 bytes at +0x1090 of a player record): eight slots on a circle
// that a held button opens and the stick points at.

#include <cstdint>

namespace game::ring_record {

inline constexpr std::uint32_t state = 0x000;      // s32, below
inline constexpr std::uint32_t hold_time = 0x004;  // f32, frame-time units of state 1
inline constexpr std::uint32_t progress = 0x008;   // f32, 0 closed
inline constexpr std::uint32_t word_0c = 0x00C;
inline constexpr std::uint32_t clock = 0x014;     // f32; the selected icon pulses with it
inline constexpr std::uint32_t slots = 0x018;     // 8 slots of slot_size bytes
inline constexpr std::uint32_t selected = 0x138;  // s32 slot, -1 none
inline constexpr std::uint32_t set = 0x13C;       // s32, 1 set A (button 0x8000), 0 set B
inline constexpr std::uint32_t word_140 = 0x140;
inline constexpr std::uint32_t word_144 = 0x144;
inline constexpr std::uint32_t last_direction = 0x148;  // s32, -1 none
inline constexpr std::uint32_t chosen = 0x14C;          // s32, 1 once a slot accepted the choice
inline constexpr std::uint32_t open_tick = 0x150;       // frame counter when the ring was opened
inline constexpr std::uint32_t special_counter = 0x154;

inline constexpr std::int32_t state_closed = 0, state_held = 1, state_opening = 2, state_open = 3, state_closing = 4;
inline constexpr std::uint32_t slot_count = 8;

// Ring slot, and the template entry of the same layout it is filled from.
inline constexpr std::uint32_t slot_size = 36;
inline constexpr std::uint32_t slot_value = 0x00;     // s32, a kind for kind slots
inline constexpr std::uint32_t slot_image = 0x04;     // s32, negative empty
inline constexpr std::uint32_t template_init = 0x08;  // game address of the init function, 0 none
inline constexpr std::uint32_t slot_select = 0x0C;    // game address of the select function, 0 none
inline constexpr std::uint32_t slot_enabled = 0x10;   // s32
inline constexpr std::uint32_t slot_alpha = 0x14;     // f32
inline constexpr std::uint32_t slot_angle = 0x18;     // f32, radians about Z
inline constexpr std::uint32_t slot_scale = 0x1C;     // f32
inline constexpr std::uint32_t slot_index = 0x20;     // s32

inline constexpr std::uint32_t slot(std::uint32_t ring, std::uint32_t i) { return ring + slots + slot_size * i; }

}  // namespace game::ring_record
