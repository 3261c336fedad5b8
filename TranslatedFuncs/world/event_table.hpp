#pragma once
// The event table of the level data: one 8-byte row per event number, the handler's game
// address and the row's flags.

#include <cstdint>

namespace game::event_table {

inline constexpr std::uint32_t base = 0x801037B4;
inline constexpr std::uint32_t entry_size = 8;
inline constexpr std::uint32_t handler = 0x0;  // game address, 0 = no handler
inline constexpr std::uint32_t flags = 0x4;

// Flag bits.
inline constexpr std::uint32_t broadcast = 0x02;  // a0 is the object left out of a set
inline constexpr std::uint32_t to_array = 0x08;   // the set is the world's object array
inline constexpr std::uint32_t any_state = 0x10;  // delivered outside play mode too
inline constexpr std::uint32_t skip_list = 0x20;  // only the large records receive it

inline constexpr std::uint32_t entry(std::uint32_t event) { return base + entry_size * event; }

}  // namespace game::event_table
