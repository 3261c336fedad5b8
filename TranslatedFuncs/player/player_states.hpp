#pragma once
// The player state table in cartridge data and the state-entry sequence that every
// player-side routine changing the state carries out.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::player_states {

// 24-byte entries indexed by the state number.
inline constexpr std::uint32_t table = 0x8010A65C;
inline constexpr std::uint32_t entry_size = 24;
inline constexpr std::uint32_t enter_routine = 0x00;  // game address, 0 none
inline constexpr std::uint32_t step_routine = 0x04;   // game address
inline constexpr std::uint32_t state_data = 0x08;     // address of the per-state data record
inline constexpr std::uint32_t state_flags = 0x0C;    // copied to the record on entry
inline constexpr std::uint32_t animation_id = 0x10;   // copied on entry when not 0

inline constexpr std::uint32_t entry(std::uint32_t state) { return table + entry_size * state; }

// Enters `state` on the player record: the old state and flag word are kept as the
// previous ones, the state's enter routine runs with (record, argument), and the flag word
// and animation id come from the state current afterwards, which the enter routine may have
// changed. True when the record is still in `state`; only then does its time restart.
bool enter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t argument, std::uint32_t state);

}  // namespace game::player_states
