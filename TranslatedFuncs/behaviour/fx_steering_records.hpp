#pragma once
// What the steering of effect elements reads besides the element record and the definition
// data: the models' effect ids, the goals' records, the sounds, globals and constants.

#include <cstdint>

namespace game::fx_steering {

// Effect ids of the steering models.
inline constexpr std::uint16_t id_returning_weapon = 60;
inline constexpr std::uint16_t id_seeker_a = 48;
inline constexpr std::uint16_t id_seeker_b = 49;
inline constexpr std::uint16_t id_seeker_c = 50;
inline constexpr std::uint16_t id_seeker_d = 4004;
inline constexpr std::uint16_t id_tracker = 5000;

// Definition entry flag that enables the generic homing (its word +0x0E is the turn rate).
inline constexpr std::uint32_t entry_homing = 0x40000;

// Element flags that switch the modifiers off.
inline constexpr std::uint32_t no_acceleration = 0x70000;
inline constexpr std::uint32_t no_wobble = 0x30000;

// Goals: an object's aim point, a player's flags and states.
inline constexpr std::uint32_t aim_point = 0x258;  // f32 x3
inline constexpr std::uint32_t player_flags = 0x300000;
inline constexpr std::int32_t busy_state_a = 11;
inline constexpr std::int32_t busy_state_b = 12;
inline constexpr std::uint8_t kind_actor = 1;

// Sounds.
inline constexpr std::uint16_t sound_seeker_loop = 3954;
inline constexpr std::uint16_t sound_weapon_loop = 3904;
inline constexpr std::uint16_t sound_weapon_caught = 3906;
// Sound node words.
inline constexpr std::uint32_t node_handle = 0x08;  // -1 once its sound has ended
inline constexpr std::uint32_t node_sound_id = 0x0C;

// Globals.
inline constexpr std::uint32_t weapon_outbound_time = 0x80104DC8;
inline constexpr std::uint32_t weapon_catch_radius = 0x80104DCC;

// Cartridge constants.
namespace wobble {
inline constexpr std::uint32_t full_ramp = 0x800FA694;
inline constexpr std::uint32_t side_scale_1 = 0x800FA698;
inline constexpr std::uint32_t side_scale_2 = 0x800FA69C;
}  // namespace wobble

namespace seeker {
inline constexpr std::uint32_t sound_lifetime = 0x800FA6A0;
inline constexpr std::uint32_t start_age = 0x800FA6A4;
inline constexpr std::uint32_t close_distance = 0x800FA6A8;  // also the lift of a far aim point
inline constexpr std::uint32_t snap_forward = 0x800FA6AC;
inline constexpr std::uint32_t far_distance = 0x800FA6B0;
inline constexpr std::uint32_t goal_length = 0x800FA6B4;
inline constexpr std::uint32_t full_turn_distance = 0x800FA6B8;
inline constexpr std::uint32_t turn_base_distance = 0x800FA6BC;
inline constexpr std::uint32_t turn_scale = 0x800FA6C0;
inline constexpr std::uint32_t turn_factor = 0x800FA6C4;
inline constexpr std::uint32_t turn_nearest = 0x800FA6C8;
inline constexpr std::uint32_t turn_far = 0x800FA6CC;
inline constexpr std::uint32_t forward = 0x800FA6D0;
}  // namespace seeker

namespace weapon {
inline constexpr std::uint32_t catch_point = 0x800FA6D4;  // f32 x3 in the thrower's frame
inline constexpr std::uint32_t outer_margin = 0x800FA6E0;
inline constexpr std::uint32_t inner_factor = 0x800FA6E4;
inline constexpr std::uint32_t catch_age = 0x800FA6E8;
inline constexpr std::uint32_t caught_value = 0x800FA6EC;
inline constexpr std::uint32_t return_x = 0x800FA6F0;
inline constexpr std::uint32_t height_factor = 0x800FA6F4;
inline constexpr std::uint32_t goal_length = 0x800FA6F8;
inline constexpr std::uint32_t angle_goal_length = 0x800FA6FC;
inline constexpr std::uint32_t angle_direction_length = 0x800FA700;
inline constexpr std::uint32_t small_angle = 0x800FA704;
inline constexpr std::uint32_t turn_large = 0x800FA708;
inline constexpr std::uint32_t turn_small = 0x800FA70C;
inline constexpr std::uint32_t forward = 0x800FA710;
inline constexpr std::uint32_t velocity_length = 0x800FA714;
inline constexpr std::uint32_t still_x = 0x800FA718;
inline constexpr std::uint32_t speed = 0x800FA71C;
inline constexpr std::uint32_t harmless_age = 0x800FA720;
}  // namespace weapon

namespace tracker {
inline constexpr std::uint32_t goal_length = 0x800FA724;
inline constexpr std::uint32_t turn = 0x800FA728;  // the fraction and the forward length
}  // namespace tracker

namespace homing {
inline constexpr std::uint32_t busy_height = 0x800FA72C;
inline constexpr std::uint32_t height = 0x800FA730;
inline constexpr std::uint32_t goal_length = 0x800FA734;
inline constexpr std::uint32_t direction_length = 0x800FA738;
inline constexpr std::uint32_t rate_scale = 0x800FA73C;
inline constexpr std::uint32_t full_turn = 0x800FA740;
inline constexpr std::uint32_t forward = 0x800FA744;
}  // namespace homing

}  // namespace game::fx_steering
