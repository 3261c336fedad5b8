#pragma once
// A motion item: a 2D picture moved along a script of commands (place, wait, glide to a
// target, fall or slide off the screen).

#include <cstdint>

namespace game::motion_item {

inline constexpr std::uint32_t size = 60;

inline constexpr std::uint32_t visible = 0x00;
inline constexpr std::uint32_t script = 0x04;  // next command word, 0 none
inline constexpr std::uint32_t state = 0x08;
inline constexpr std::uint32_t wait = 0x0C;  // s32
inline constexpr std::uint32_t x = 0x10;     // f32
inline constexpr std::uint32_t y = 0x14;     // f32
inline constexpr std::uint32_t target_x = 0x18;
inline constexpr std::uint32_t target_y = 0x1C;
inline constexpr std::uint32_t slide_speed = 0x20;
inline constexpr std::uint32_t fall_speed = 0x24;
inline constexpr std::uint32_t slide_acceleration = 0x28;
inline constexpr std::uint32_t fall_acceleration = 0x2C;
inline constexpr std::uint32_t glide_rate = 0x30;  // fraction of the remaining distance per step
inline constexpr std::uint32_t tag = 0x38;         // -1 after initialisation

namespace states {
inline constexpr std::int32_t stopped = 0;
inline constexpr std::int32_t ended = 1;
inline constexpr std::int32_t reading = 2;
inline constexpr std::int32_t waiting = 3;
inline constexpr std::int32_t gliding = 4;
inline constexpr std::int32_t falling = 5;
inline constexpr std::int32_t sliding = 6;
}  // namespace states

namespace commands {
inline constexpr std::int32_t place = 1;  // x, y
inline constexpr std::int32_t wait = 2;   // steps
inline constexpr std::int32_t glide = 3;  // x, y, steps
inline constexpr std::int32_t fall = 4;   // acceleration
inline constexpr std::int32_t slide = 5;  // acceleration
inline constexpr std::int32_t stop = 6;
}  // namespace commands

}  // namespace game::motion_item
