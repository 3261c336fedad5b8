#pragma once
// The game's approach and limit routines as the player-side motion code calls them: values
// moved toward 0, toward a bound by an acceleration, or (in RDRAM) toward a target.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"

namespace game::player_motion {

inline float toward_zero(std::uint8_t* rdram, MipsContext* ctx, float value, float rate) {
    vexo::set_fpr_f32(ctx, 12, value);
    vexo::set_fpr_f32(ctx, 14, rate);
    abi::call(rdram, ctx, math_approach_b, {});
    return vexo::fpr_f32(ctx, 0);
}

inline float limited(std::uint8_t* rdram, MipsContext* ctx, float value, float acceleration, float bound) {
    vexo::set_fpr_f32(ctx, 12, value);
    vexo::set_fpr_f32(ctx, 14, acceleration);
    abi::call(rdram, ctx, math_limit, {0, 0, math::bits(bound)});
    return vexo::fpr_f32(ctx, 0);
}

// The float at `at` eased toward `target` by the fraction `rate` of the distance.
inline void ease(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, float target, float rate) {
    abi::call(rdram, ctx, math_approach_ptr, {at, math::bits(target), math::bits(rate)});
}

inline float frame_factor(const std::uint8_t* rdram) { return vexo::load_f32(rdram, math::frame_time_factor); }

}  // namespace game::player_motion
