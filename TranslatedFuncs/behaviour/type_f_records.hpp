#pragma once
// Type F keeps its staged sequence in fixed globals (one such object is active at a time):
// the stage and its bands, the sixteen linked objects with their signal counters, the six
// slot positions, the selected slot, the clock and the tint script player.

#include <cstdint>

#include "../world/object_records.hpp"
#include "vexo/memory.hpp"

namespace game::type_f {

inline constexpr std::uint32_t stage = 0x80108C70;  // s32, 1 .. 6
inline constexpr std::uint32_t relocation_pending = 0x80108C74;
inline constexpr std::uint32_t clock = 0x80108C78;      // f32, 0 stopped
inline constexpr std::uint32_t positions = 0x8016A8D0;  // f32 x3 per position, six of them
inline constexpr std::uint32_t position_size = 12;
inline constexpr std::uint32_t group1_markers = 0x8016A920;  // four objects each
inline constexpr std::uint32_t group2_markers = 0x8016A930;
inline constexpr std::uint32_t group3_markers = 0x8016A940;
inline constexpr std::uint32_t slot_objects = 0x8016A950;
inline constexpr std::uint32_t slot_marks = 0x8016A960;       // s32 x4
inline constexpr std::uint32_t group1_counters = 0x8016A970;  // s32 x4
inline constexpr std::uint32_t group3_counters = 0x8016A980;
inline constexpr std::uint32_t group2_counters = 0x8016A990;
inline constexpr std::uint32_t linked = 0x8016A9A0;  // 1 once all sixteen are found
inline constexpr std::uint32_t one_shot = 0x8016A9A4;
inline constexpr std::uint32_t stage_floors = 0x8016A9B0;  // s32 x4, units
inline constexpr std::uint32_t stage_tops = 0x8016A9C0;    // s32 x4, units
inline constexpr std::uint32_t current_id = 0x8016A9D0;
inline constexpr std::uint32_t selected_slot = 0x8016A9D4;  // 1 .. 4, or 5; 0 none
inline constexpr std::uint32_t previous_health = 0x8016A9D8;
inline constexpr std::uint32_t script_player = 0x8016A9E0;

inline constexpr std::uint32_t slot_count = 4;

// Ids the third hook decodes.
inline constexpr std::int32_t id_last_slot = 5;
inline constexpr std::int32_t id_release = 55;
inline constexpr std::int32_t id_place = 77;
inline constexpr std::int32_t id_alarm = 44;

// States.
inline constexpr std::uint32_t state_moved = 13;
inline constexpr std::uint32_t state_alarm = 14;
inline constexpr std::uint32_t state_transition = 15;
inline constexpr std::uint32_t state_rest = 26;

// Sub-record selection masks (halves) of the table selectors.
inline constexpr std::uint32_t sub_mask_8a = 0x8A;
inline constexpr std::uint32_t sub_mask_92 = 0x92;
inline constexpr std::uint32_t sub_mask_94 = 0x94;
inline constexpr std::uint32_t sub_mask_96 = 0x96;
inline constexpr std::uint32_t sub_mask_98 = 0x98;

// Health in 24.8 fixed point.
inline std::int32_t units(std::int32_t health) { return health >> 8; }

// Puts the object at position `index`, with its goal point `drop` (a float in game data) below it.
inline void place(std::uint8_t* rdram, std::uint32_t obj, std::int32_t index, std::uint32_t drop) {
    const std::uint32_t at = positions + static_cast<std::uint32_t>(index) * position_size;
    const float x = vexo::load_f32(rdram, at), y = vexo::load_f32(rdram, at + 4), z = vexo::load_f32(rdram, at + 8);
    vexo::store_f32(rdram, obj + object::position, x);
    vexo::store_f32(rdram, obj + object::position + 4, y);
    vexo::store_f32(rdram, obj + object::position + 8, z);
    vexo::store_f32(rdram, obj + object::goal_position, x);
    vexo::store_f32(rdram, obj + object::goal_position + 4, y - vexo::load_f32(rdram, drop));
    vexo::store_f32(rdram, obj + object::goal_position + 8, z);
}

}  // namespace game::type_f
