#pragma once
// The world reference record: which node chain of the world record's block +0x80 an
// object follows, at which node and in which direction.

#include <cstdint>

namespace game::world_ref {

inline constexpr std::uint32_t state = 0;          // s8
inline constexpr std::uint32_t entry = 1;          // s8
inline constexpr std::uint32_t current = 2;        // s16
inline constexpr std::uint32_t previous = 4;       // s16

inline constexpr std::int8_t state_forward = 1;
inline constexpr std::int8_t state_forward_aiming = 2;
inline constexpr std::int8_t state_backward = 3;
inline constexpr std::int8_t state_backward_aiming = 4;

// Chain header (chunk 0 of the entry).
inline constexpr std::uint32_t chain_end_mode = 0;  // s16
inline constexpr std::uint32_t chain_count = 2;     // s16
inline constexpr std::int16_t end_turn_back = 0;
inline constexpr std::int16_t end_wrap = 1;

}  // namespace game::world_ref
