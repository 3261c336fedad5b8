#pragma once
// The awards of the results screen: the history of the last ten awards picked, and the
// conversion of a statistics copy in the timed mode.

#include <cstdint>

namespace game::award {

// The last ten award ids picked, oldest first; 0 is an empty slot. Kept across matches.
inline constexpr std::uint32_t history = 0x80124840;
inline constexpr std::uint32_t history_length = 10;

// Award ids run 1..count; entry +0x04 of the award table names the predicate routine.
inline constexpr std::uint32_t count = 29;

// In the timed mode the score and the margins count frames: a copy is converted to seconds.
inline constexpr std::int32_t frames_per_second = 60;

}  // namespace game::award
