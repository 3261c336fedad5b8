#pragma once
// Hits: the zone record the zone lookup fills, the five-word record a target's hook sees,
// the special zone record of one chosen object, and the kind-mask bits the routines read.

#include <cstdint>

namespace game::hit {

// Zone record.
inline constexpr std::uint32_t zone_bits = 0x65;    // u8: bits 0-1 zone class, bit 2 side
inline constexpr std::uint32_t zone_rumble = 0x66;  // u8: 4 rumbles the attacker's controller
inline constexpr std::uint32_t zone_factor = 0x68;  // f32
inline constexpr std::uint8_t zone_class_mask = 0x3;
inline constexpr std::uint8_t zone_side = 0x4;
inline constexpr std::uint8_t rumble_attacker = 4;

// Where the zone lookup writes, and the fixed record used for one chosen object.
inline constexpr std::uint32_t found_zone = 0x80133160;
inline constexpr std::uint32_t chosen = 0x80126FF0;        // word: the chosen object
inline constexpr std::uint32_t chosen_state = 0x80127004;  // s32, -1 while off
inline constexpr std::uint32_t chosen_zone = 0x80127008;

// Hit record (five words).
inline constexpr std::uint32_t record_size = 20;
inline constexpr std::uint32_t source = 0x00;  // world object, 0 none
inline constexpr std::uint32_t amount = 0x04;  // s32, 24.8
inline constexpr std::uint32_t force = 0x08;   // f32
inline constexpr std::uint32_t flags = 0x0C;
inline constexpr std::uint32_t spare = 0x10;
inline constexpr std::uint32_t flag_exact_amount = 0x1000000;
inline constexpr std::uint32_t flag_silent_death = 0x4000;

// Kind-mask bits.
inline constexpr std::uint32_t mask_512 = 0x200;  // no zone factor in a multi-player mode; link spawns

// Word naming the side rule of the attacker test.
inline constexpr std::uint32_t sides_rule = 0x8015AAA4;

// Event pair word 1: reach units in the upper half, amount in the lower half.
inline constexpr std::uint32_t reach_units(std::uint32_t pair) { return pair >> 16; }
inline constexpr std::uint32_t amount_units(std::uint32_t pair) { return pair & 0xFFFF; }

}  // namespace game::hit
