#pragma once
// Type E keeps its values in fixed RDRAM globals: one object of the type is active at a
// time.

#include <cstdint>

namespace game::type_e {

inline constexpr std::uint32_t checked_health = 0x8016A830;  // health at the previous hurt check
inline constexpr std::uint32_t script_player = 0x8016A840;
inline constexpr std::uint32_t home_point = 0x8016A8B0;      // f32 x3
inline constexpr std::uint32_t ceiling = 0x8016A8BC;         // f32, the y at set-up
inline constexpr std::uint32_t id_flag = 0x8016A8C0;         // 1 after packed id 200, 0 after 201
inline constexpr std::uint32_t random_pick = 0x8016A8C4;     // f32

// Holding the ridden object.
inline constexpr std::uint32_t hold_active = 0x80108C64;
inline constexpr std::uint32_t hold_latch = 0x80108C68;  // a hold begins only while 0
inline constexpr std::uint32_t hold_health = 0x80108C6C;

// Actor fields of the type.
inline constexpr std::uint32_t reaction_timer = 0x174;  // f32

}  // namespace game::type_e
