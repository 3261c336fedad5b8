#pragma once
// The four player slot records of the multi-player game (264 bytes each), filled when a
// mode is entered; a player's large record points to its slot through +0x6D8.

#include <cstdint>

namespace game::player_slot {

inline constexpr std::uint32_t first = 0x80165C60;
inline constexpr std::uint32_t size = 264;
inline constexpr std::uint32_t count = 4;

inline constexpr std::uint32_t pending_retype = 0x00;  // u8
inline constexpr std::uint32_t flag_b1 = 0x01;         // u8
inline constexpr std::uint32_t out_of_match = 0x02;    // u8
inline constexpr std::uint32_t player_index = 0x04;    // s8
inline constexpr std::uint32_t in_use = 0x05;          // u8
inline constexpr std::uint32_t flag_6 = 0x06;          // u8
inline constexpr std::uint32_t active = 0x07;          // u8
inline constexpr std::uint32_t marker = 0x08;          // u8, 17 marks the record
inline constexpr std::uint32_t percent_adjust = 0x09;  // s8: attacks deal (100 + p)%, hits taken (100 - p)%
inline constexpr std::uint32_t name = 0x0A;            // text
inline constexpr std::uint32_t second_group = 0x1A;    // u8, 1..18
inline constexpr std::uint32_t group = 0x1B;           // u8, 1..18; the team
inline constexpr std::uint32_t base_skill = 0x1C;      // f32, the computer player's base skill factor
inline constexpr std::uint32_t control_entry = 0x20;   // s8, entry of control_settings, -1 none
inline constexpr std::uint32_t flag_21 = 0x21;         // u8
inline constexpr std::uint32_t side = 0x22;            // u8
inline constexpr std::uint32_t retype_count = 0xD8;    // s32, re-typings to the special type

inline constexpr std::uint32_t group_count = 18;

// 8-byte control-settings entries; byte +7 is the item ring's speed.
inline constexpr std::uint32_t control_settings = 0x80166080;
inline constexpr std::uint32_t control_entry_size = 8;
inline constexpr std::uint32_t control_ring_speed = 7;

// The groups of a match: s32 count, then the group values.
inline constexpr std::uint32_t match_group_count = 0x80124F24;
inline constexpr std::uint32_t match_groups = 0x80124F28;

inline constexpr std::uint32_t at(std::uint32_t index) { return first + size * index; }

}  // namespace game::player_slot
