#pragma once
// The mover object's fields: its sub-record parameters, the type area of its actor record
// and the step bits it reads. Offsets of the type area are actor offsets.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::mover {

// Sub-record parameters.
inline constexpr std::uint32_t sub_setup_flags = 0x18;  // bit 0x4: clear object flag 0x2000 at set-up
inline constexpr std::uint32_t sub_far_offset = 0x1C;   // u16: 0 follows the ground, other a horizontal far point
inline constexpr std::uint32_t sub_flags = 0x3C;
inline constexpr std::uint32_t sub_bob_mode = 0x40;   // u8
inline constexpr std::uint32_t sub_no_ease = 0x41;    // u8
inline constexpr std::uint32_t sub_turn_mode = 0x42;  // u8
inline constexpr std::uint32_t sub_far_height = 0x44;
inline constexpr std::uint32_t sub_far_distance = 0x48;
inline constexpr std::uint32_t sub_far_angle = 0x4C;
inline constexpr std::uint32_t sub_leg_time = 0x50;  // the legs of the state routines
inline constexpr std::uint32_t sub_turn = 0x54;
inline constexpr std::uint32_t sub_progress = 0x58;
inline constexpr std::uint32_t sub_bob_amplitude = 0x5C;
inline constexpr std::uint32_t sub_bob_rate = 0x60;
inline constexpr std::uint32_t sub_home_wait = 0x64;
inline constexpr std::uint32_t sub_far_wait = 0x68;
inline constexpr std::uint32_t sub_phase_wait = 0x6C;
inline constexpr std::uint32_t sub_phase_speed = 0x70;
inline constexpr std::uint32_t sub_phase_leg = 0x74;

// Actor fields with the mover's meaning.
inline constexpr std::uint32_t requests = brain::flags;
inline constexpr std::uint32_t phase = brain::alert_latch;              // s8
inline constexpr std::uint32_t phase_timer = brain::word_44;            // f32
inline constexpr std::uint32_t progress = brain::word_64;               // f32
inline constexpr std::uint32_t computed = brain::frame_start_position;  // f32 x3
inline constexpr std::uint32_t path_ref = brain::world_ref;
inline constexpr std::uint32_t path_state = brain::world_ref;       // u8, 1 follows a path
inline constexpr std::uint32_t path_entry = brain::world_ref + 1;   // s8
inline constexpr std::uint32_t path_target = brain::world_ref + 2;  // s16
inline constexpr std::uint32_t path_passed = brain::world_ref + 4;  // s16
// Type area.
inline constexpr std::uint32_t waited = 0x160;
inline constexpr std::uint32_t offsets = 0x164;  // f32 x3
inline constexpr std::uint32_t tilt_a = 0x170;
inline constexpr std::uint32_t tilt_b = 0x174;
inline constexpr std::uint32_t bob_angle = 0x178;
inline constexpr std::uint32_t path_progress = 0x17C;
inline constexpr std::uint32_t passed_tilt_a = 0x180;
inline constexpr std::uint32_t passed_yaw = 0x184;
inline constexpr std::uint32_t passed_tilt_b = 0x188;
inline constexpr std::uint32_t turn_blend = 0x18C;
inline constexpr std::uint32_t stop_timer = 0x190;
inline constexpr std::uint32_t cruise_speed = 0x194;
inline constexpr std::uint32_t word_198 = 0x198;
inline constexpr std::uint32_t last_speed = 0x19C;
inline constexpr std::uint32_t keep_stepping = 0x1A0;  // 1 keeps it stepping while switched off

// Step bits of object word +0x38.
inline constexpr std::uint32_t step_frozen = 0x8;
inline constexpr std::uint32_t step_start = 0x20;
inline constexpr std::uint32_t step_held = 0x40;

inline constexpr std::int8_t state_home = 0, state_out = 1, state_far = 2, state_back = 3, state_path = 4;

inline std::uint32_t sub_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u32(rdram, obj + object::type_record);
}

inline float dt(const std::uint8_t* rdram) { return vexo::load_f32(rdram, math::frame_time_factor); }

}  // namespace game::mover
