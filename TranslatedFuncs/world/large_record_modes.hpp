#pragma once
// The globals a large record's own routines consult: the play mode, the 28-byte record a
// player's slot asks for, and the words that hold back its sounds and counters.

#include <cstdint>

#include "../state/match_records.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "vexo/memory.hpp"

namespace game::bigrec_mode {

inline constexpr std::uint32_t mode_slot_record = 5;  // the mode where a slot can ask for record 18
inline constexpr std::uint8_t slot_record_id = 18;
inline constexpr std::uint32_t state_flags = 0x801659C8;
inline constexpr std::uint32_t sounds_blocked_word = 0x8015AAB0;
inline constexpr std::uint32_t sounds_blocked_byte = match_rec::at(match_rec::match_flag_2d);

inline std::uint32_t mode(const std::uint8_t* rdram) { return vexo::load_u32(rdram, play_mode::multiplayer); }

inline bool slot_asks_record(const std::uint8_t* rdram, std::uint32_t record) {
    return mode(rdram) == mode_slot_record &&
           vexo::load_u8(rdram, vexo::load_u32(rdram, record + bigrec::sel)) != 0;
}

// The 28-byte record id the player's body and sounds follow.
inline std::uint8_t record28_id(const std::uint8_t* rdram, std::uint32_t record) {
    return slot_asks_record(rdram, record) ? slot_record_id : vexo::load_u8(rdram, record + bigrec::char_type);
}

inline bool sounds_blocked(const std::uint8_t* rdram) {
    return vexo::load_u32(rdram, sounds_blocked_word) != 0 || vexo::load_u8(rdram, sounds_blocked_byte) != 0;
}

}  // namespace game::bigrec_mode
