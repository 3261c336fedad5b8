#pragma once
// The goal-seeking type's own fields (actor offsets of its type area) and the globals that
// hold its goal, its regeneration rate and whether the meter shows it.

#include <cstdint>

#include "../world/brain_records.hpp"

namespace game::goal_seeker {

// Actor words with this type's meaning.
inline constexpr std::uint32_t countdown_done = brain::alert_latch;  // u8, 1 once the countdown ran out
inline constexpr std::uint32_t countdown = brain::word_44;           // f32
inline constexpr std::uint32_t duration = brain::word_64;            // f32
inline constexpr std::uint32_t wander_offsets = brain::words_6c;     // f32 x3
inline constexpr std::uint32_t route_height = brain::goal_height;    // f32

// Type area (actor offsets).
inline constexpr std::uint32_t blend_174 = 0x174;               // f32
inline constexpr std::uint32_t anim_request = brain::word_190;  // not 0: play requested_anim
inline constexpr std::uint32_t requested_anim = 0x194;          // 32000: none
inline constexpr std::uint32_t anim_requested = brain::word_198;
inline constexpr std::uint32_t mode = 0x1A4;         // 1: meter mode, 0: normal
inline constexpr std::uint32_t health_seen = 0x1A8;  // s32, the health at the previous check

inline constexpr std::uint32_t meter_mode = 1;
inline constexpr std::uint32_t no_anim = 32000;

// Globals.
inline constexpr std::uint32_t regen_rate = 0x8016A540;     // f32
inline constexpr std::uint32_t meter_shown = 0x8016A550;    // 1 while the meter shows a goal seeker
inline constexpr std::uint32_t goal_waypoint = 0x8016A560;  // s32; its low half is the goal index
inline constexpr std::uint32_t goal_point = 0x8016A570;     // f32 x3

inline constexpr std::uint32_t third_hook = 0x002A0AAC;

// Movement states by mode, and the others the type's routines start.
inline constexpr std::uint32_t state_move = 3, state_move_meter = 4, state_hurt = 6;
inline constexpr std::uint32_t state_idle = 10, state_stop = 11, state_close_action = 14;
inline constexpr std::uint32_t state_done = 26, state_bookkeeping = 53;

}  // namespace game::goal_seeker
