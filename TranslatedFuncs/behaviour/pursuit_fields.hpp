#pragma once
// The pursuit type's own fields (actor offsets) and the record it pursues: the first large
// record, named by the word +0x34 of the large-record holder.

#include <cstdint>

#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "variant_actor_fields.hpp"

namespace game::pursuit {

inline constexpr std::uint32_t pursued_holder = bigrec::holder;

inline constexpr std::uint32_t pitch_tilt = variant_actor::tilt;        // f32, follows the vertical speed
inline constexpr std::uint32_t turn_tilt = 0x164;                       // f32, follows the turn angle
inline constexpr std::uint32_t rest_174 = 0x174;                        // f32, cleared when ready
inline constexpr std::uint32_t retarget_timer = variant_actor::variant_timer;
inline constexpr std::uint32_t no_waypoint = brain::wander_wait;        // word, 1: the last pick found none
inline constexpr std::uint32_t reach_cooldown = brain::entry10_wait;    // f32

}  // namespace game::pursuit
