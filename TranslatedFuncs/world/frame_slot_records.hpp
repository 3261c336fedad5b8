#pragma once
// Per-frame records of the drawing code: a counter advanced by the frame step, and the
// frame's pool of 64-byte matrix slots inside the world record.

#include <cstdint>

namespace game {

namespace frame_counter {
inline constexpr std::uint32_t base = 0x0;       // s32
inline constexpr std::uint32_t rate = 0x4;       // s32
inline constexpr std::uint32_t last_rate = 0x8;
inline constexpr std::uint32_t value = 0xC;
inline constexpr std::uint32_t size = 16;
inline constexpr std::int32_t steps_scale = 64;
}  // namespace frame_counter

namespace matrix_pool {
inline constexpr std::uint32_t free_slots = 0x8;  // s32
inline constexpr std::uint32_t next_slot = 0xC;
inline constexpr std::uint32_t slot_size = 64;
}  // namespace matrix_pool

}  // namespace game
