#pragma once
// The motion record that `obj_vector_delta` writes: 15 floats measuring record A's
// position against record B's point (+0x48) and angle (+0x60).

#include <cstdint>

namespace game::motion {

inline constexpr std::uint32_t size = 60;

inline constexpr std::uint32_t delta = 0x00;             // f32 x3
inline constexpr std::uint32_t unit = 0x0C;              // f32 x3
inline constexpr std::uint32_t length = 0x18;
inline constexpr std::uint32_t horizontal = 0x1C;        // f32 x3, y 0.0
inline constexpr std::uint32_t horizontal_unit = 0x28;   // f32 x3
inline constexpr std::uint32_t horizontal_length = 0x34;
inline constexpr std::uint32_t heading_change = 0x38;

// Where record B keeps the point and angle measured against.
inline constexpr std::uint32_t base_point = 0x48;
inline constexpr std::uint32_t base_angle = 0x60;

}  // namespace game::motion
