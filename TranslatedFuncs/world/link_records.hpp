#pragma once
// Link records of the level data (24 bytes): which events of an object or key they answer
// and which handler pair of their kind runs when they fire.

#include <cstdint>

namespace game::link_record {

inline constexpr std::uint32_t size = 24;

inline constexpr std::uint32_t event_mask = 0x00;
inline constexpr std::uint32_t target = 0x04;          // u16: index into the world's object array
inline constexpr std::uint32_t parameter = 0x06;       // u16, a sound id for the sound handlers
inline constexpr std::uint32_t entry_id = 0x08;        // u16: a current-record entry from 2 on
inline constexpr std::uint32_t area = 0x0A;            // u16: the target's area
inline constexpr std::uint32_t value = 0x0C;           // u16, the upper half of a float
inline constexpr std::uint32_t player_key = 0x0E;      // u16, the upper half of a float
inline constexpr std::uint32_t flags = 0x10;           // u8
inline constexpr std::uint32_t group = 0x11;           // u8, 0 = none
inline constexpr std::uint32_t hud_entry = 0x14;       // u8, 0 = none
inline constexpr std::uint32_t kind = 0x15;            // u8
inline constexpr std::uint32_t entry = 0x16;           // u8
inline constexpr std::uint32_t persistent_bit = 0x17;  // u8

// Flag bits.
inline constexpr std::uint8_t repeatable = 0x01;
inline constexpr std::uint8_t deferred = 0x02;
inline constexpr std::uint8_t player_target = 0x04;
inline constexpr std::uint8_t fired = 0x10;
inline constexpr std::uint8_t spent = 0x20;
inline constexpr std::uint8_t matched = 0x40;
inline constexpr std::uint8_t group_fired = 0x80;

// Event mask bit of records that need the special event of the same bit.
inline constexpr std::uint32_t special_event = 0x400000;

// Game data tables.
inline constexpr std::uint32_t kind_table = 0x80104D50;       // per kind: its handler table, or 0
inline constexpr std::uint32_t handler_entry_size = 8;        // object-form routine, record-form routine
inline constexpr std::uint32_t hud_sound_table = 0x80102138;  // 8 bytes: text table, sound id

}  // namespace game::link_record
