#pragma once
// The contestant records (264 bytes each): five follow the game-state block, record 0 the
// single-player profile and records 1..4 the contestants of a match (the player slots), filled
// when a mode is entered; a player's large record points to its slot through +0x6D8.

#include <cstdint>

#include "../state/match_records.hpp"

namespace game::player_slot {

inline constexpr std::uint32_t first = 0x80165C60;
inline constexpr std::uint32_t size = 264;
inline constexpr std::uint32_t count = 4;

inline constexpr std::uint32_t pending_retype = 0x00;  // u8
inline constexpr std::uint32_t flag_b1 = 0x01;         // u8
inline constexpr std::uint32_t out_of_match = 0x02;    // u8
inline constexpr std::uint32_t score_changed = 0x03;   // u8, set by every score change
inline constexpr std::uint32_t player_index = 0x04;    // s8
inline constexpr std::uint32_t active = 0x05;          // u8, the record describes a contestant
inline constexpr std::uint32_t computer = 0x06;        // u8, driven by the computer
inline constexpr std::uint32_t controlled = 0x07;      // u8, driven from a controller
inline constexpr std::uint32_t marker = 0x08;          // u8, roster id 1..17; 17 marks the record
inline constexpr std::uint32_t percent_adjust = 0x09;  // s8, the handicap: attacks deal (100 + p)%, hits taken (100 - p)%
inline constexpr std::uint32_t name = 0x0A;            // text, 15 characters and a zero
inline constexpr std::uint32_t name_bytes = 16;
inline constexpr std::uint32_t second_group = 0x1A;    // u8, the side id 1..18
inline constexpr std::uint32_t group = 0x1B;           // u8, 1..18: the side id as first given
inline constexpr std::uint32_t base_skill = 0x1C;      // f32, the speed factor, the computer player's base skill
inline constexpr std::uint32_t control_entry = 0x20;   // s8, controller port and entry of control_settings, -1 none
inline constexpr std::uint32_t may_be_controlled = 0x21;  // u8, may be switched to a controller
inline constexpr std::uint32_t side = 0x22;            // u8, the team 0 or 1 in team matches
inline constexpr std::uint32_t retype_count = 0xD8;    // s32, re-typings to the special type

// The header a clear zeroes (+0x04 .. +0x23) before it writes the index and port 0xFF.
inline constexpr std::uint32_t header = 0x04;
inline constexpr std::uint32_t header_bytes = 32;
// The match statistics, zeroed when a match starts; +0x24, +0x2C and +0x34 are the ranking keys.
inline constexpr std::uint32_t stats = 0x24;
inline constexpr std::uint32_t stats_bytes = 228;
inline constexpr std::uint32_t key1 = 0x24;            // s32, the score
inline constexpr std::uint32_t stat_28 = 0x28;         // s32, zeroed on a restart
inline constexpr std::uint32_t key2 = 0x2C;            // s32
inline constexpr std::uint32_t key3 = 0x34;            // s32
inline constexpr std::uint32_t start_score_a = 0x48;   // s32, copies of the score at the start
inline constexpr std::uint32_t start_score_b = 0x4C;   // s32
// The statistics the scoring, the match events and the awards keep.
inline constexpr std::uint32_t kills = key2;           // s32, every kill, team kills included
inline constexpr std::uint32_t deaths = key3;          // s32
inline constexpr std::uint32_t suicides = 0x30;        // s32
inline constexpr std::uint32_t opponent_kills = 0x38;  // s32
inline constexpr std::uint32_t team_kills = 0x3C;      // s32
inline constexpr std::uint32_t damage_taken = 0x40;    // s32
inline constexpr std::uint32_t damage_dealt = 0x44;    // s32
// The margins of the score against the others (the start copies of mode 6 share +0x48 and
// +0x4C): they only move toward their extremes during a match.
inline constexpr std::uint32_t lowest_score = 0x48;    // s32
inline constexpr std::uint32_t highest_score = 0x4C;   // s32
inline constexpr std::uint32_t current_lead = 0x50;    // s32
inline constexpr std::uint32_t current_gap = 0x54;     // s32
inline constexpr std::uint32_t largest_lead = 0x58;    // s32
inline constexpr std::uint32_t smallest_lead = 0x5C;   // s32
inline constexpr std::uint32_t largest_gap = 0x60;     // s32
inline constexpr std::uint32_t smallest_gap = 0x64;    // s32
// Three rows of nine per-kind words, kind n at +4*(n-1).
inline constexpr std::uint32_t kind_counts = 0x6C;     // s32 [9]
inline constexpr std::uint32_t hits_taken = 0x90;      // s32 [9], per damage kind
inline constexpr std::uint32_t kind_kills = 0xB4;      // s32 [9], per damage kind
inline constexpr std::uint32_t kind_count = 9;
inline constexpr std::uint32_t marked_deaths = 0xE0;   // s32, mode 5: deaths while marked
inline constexpr std::uint32_t marked_kills = 0xE4;    // s32, mode 5: kills of a marked contestant
inline constexpr std::uint32_t token_scored = 0xE8;          // s32, side tokens scored
inline constexpr std::uint32_t token_scored_flagged = 0xEC;  // s32, scored with the token's byte +0x03 set
inline constexpr std::uint32_t token_returned = 0xF0;        // s32
inline constexpr std::uint32_t token_taken = 0xF4;           // s32, taken with the token's byte +0x03 clear
inline constexpr std::uint32_t token_dropped = 0xF8;         // s32
inline constexpr std::uint32_t held_dropped = 0xFC;          // s32, the held token dropped
inline constexpr std::uint32_t held_taken = 0x100;           // s32, taken with the token's byte +0x03 clear
inline constexpr std::uint32_t held_taken_flagged = 0x104;   // s32, taken with it set

inline constexpr std::uint32_t roster_ids = 17;

inline constexpr std::uint32_t group_count = 18;

// 8-byte control-settings entries; byte +7 is the item ring's speed.
inline constexpr std::uint32_t control_settings = 0x80166080;
inline constexpr std::uint32_t control_entry_size = 8;
inline constexpr std::uint32_t control_ring_speed = 7;

// The groups of a match: s32 count, then the group values.
inline constexpr std::uint32_t match_group_count = match_rec::at(match_rec::side_count);
inline constexpr std::uint32_t match_groups = match_rec::at(match_rec::side_list);

// Record 0, the profile, and the five records as one block.
inline constexpr std::uint32_t profile = 0x80165B58;
inline constexpr std::uint32_t all_records_bytes = 5 * size;

inline constexpr std::uint32_t at(std::uint32_t index) { return first + size * index; }
// Contestant record k, 0..4 (1..4 are at(k - 1)).
inline constexpr std::uint32_t record(std::uint32_t k) { return profile + size * k; }

}  // namespace game::player_slot
