#pragma once
// The aim record (68 bytes) an actor's behaviour reads each frame: where its target or
// reference object is and how far it must turn; the aim pair holds one of each. Also the
// brain words the aim tracking gives their roles.

#include <cstdint>

#include "brain_records.hpp"

namespace game::aim {

inline constexpr std::uint32_t code = 0x00;            // s32, the target code; 3 by default
inline constexpr std::uint32_t object = 0x04;          // 0 = none
inline constexpr std::uint32_t turn = 0x08;            // f32
inline constexpr std::uint32_t point = 0x0C;           // f32 x3
inline constexpr std::uint32_t delta = 0x18;           // f32 x3, point - actor position
inline constexpr std::uint32_t delta_length = 0x24;    // f32
inline constexpr std::uint32_t flat_point = 0x28;      // f32 x3, y = 0
inline constexpr std::uint32_t flat_delta = 0x34;      // f32 x3, y = 0
inline constexpr std::uint32_t flat_length = 0x40;     // f32
inline constexpr std::uint32_t size = 68;

inline constexpr std::int32_t default_code = 3;

// The aim pair: toward the reference object, then toward the aim target.
inline constexpr std::uint32_t pair_reference = 0x00;
inline constexpr std::uint32_t pair_target = 0x44;
inline constexpr std::uint32_t pair_size = 136;

// Brain words of the tracking.
inline constexpr std::uint32_t aim_offset = brain::words_6c;  // f32 x3
inline constexpr std::uint32_t target_time = brain::word_7c;  // f32, the held target's memory
inline constexpr std::uint32_t aim_target = brain::word_88;
inline constexpr std::uint32_t time_slot = 0x0CE;             // s8
inline constexpr std::uint32_t flag_hold_target = 0x40000;
inline constexpr std::uint32_t flag_hold_reference = 0x80000;

// The frame's time slot: targets are chosen again on the frames whose slot word matches.
inline constexpr std::uint32_t current_time_slot = 0x8013EBC8;

}  // namespace game::aim
