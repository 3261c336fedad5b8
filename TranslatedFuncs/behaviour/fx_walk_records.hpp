#pragma once
// The globals of the per-frame walk over the live effect elements, and the fields of the point
// light that an element keeps in step with itself.

#include <cstdint>

namespace game::effect::walk {

inline constexpr std::uint32_t game_state = 0x8015AAB0;       // s32; 1 and 2 freeze the effects
inline constexpr std::int32_t state_frozen_a = 1;
inline constexpr std::int32_t state_frozen_b = 2;
inline constexpr std::uint32_t activity_min = 0x8016A4E0;     // f32 x3
inline constexpr std::uint32_t activity_max = 0x8016A4EC;     // f32 x3
inline constexpr std::uint32_t stepping_mode = 0x80102B88;    // word, set while an element steps
inline constexpr std::uint32_t stepping_value = 0x400000;
inline constexpr std::uint32_t light_radius_scale = 0x800FAA3C; // f32

// The walk's own element flags.
inline constexpr std::uint32_t flag_live = 0x100;
inline constexpr std::uint32_t flag_never_ended = 0x800;
inline constexpr std::uint32_t flag_expire = 0x1000;
inline constexpr std::uint32_t flag_hold = 0x10000;
inline constexpr std::uint32_t flags_cleared_per_step = 0x00100078; // matrix built, seen in views 0..3
inline constexpr std::uint32_t flag_alt_slots = 0x4;

// The element type that waits unstepped outside the activity box.
inline constexpr std::uint16_t id_waits_outside = 48;

// Point light record.
namespace light {
inline constexpr std::uint32_t radius = 0x0C;   // f32
inline constexpr std::uint32_t position = 0x10; // s16 x3
inline constexpr std::uint32_t active = 0x16;   // s16, 0 or 1
}  // namespace light

// Action slots of the impact actions (the alternative slot while flag_alt_slots is set).
inline constexpr std::uint32_t row_impact = 15;
inline constexpr std::uint32_t row_impact_alt = 17;

}  // namespace game::effect::walk
