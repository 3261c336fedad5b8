#pragma once
// Mouse aiming: motion gathered from the controller reads turns the player's view when
// the game next reads its aim.

#include <cstdint>

namespace varkon {

// Radians of view turn per unit of mouse motion.
inline constexpr float aim_radians_per_unit = 0.0020943952f;

// Adds motion to the accumulator; motion gathered while the game has not read its aim
// for more than 150 ms is dropped first.
void add_mouse_delta(float dx, float dy);

// Turns the yaw and pitch floats at their game addresses by the motion gathered since
// the last read. `pitch_target` is the register slot (a float in its low 32 bits) of
// the pitch the game is moving toward, or null; the pitch, and the target, stay within
// [pitch_min, pitch_max].
void varkon_read_mouse_aim(std::uint8_t* rdram, std::uint32_t yaw_address, float yaw_scale, std::uint32_t pitch_address,
                           float pitch_scale, std::uint64_t* pitch_target, float pitch_min, float pitch_max);

}  // namespace varkon
