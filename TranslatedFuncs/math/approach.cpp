// Frame-rate-independent motion: values moved toward a bound or a target by a rate times
// the frame-time factor, never past it, and a countdown timer.

#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

constexpr std::uint32_t reverse_boost = 0x800FA408;
constexpr std::uint32_t snap_fraction = 0x800FA40C;

float frame_factor(const std::uint8_t* rdram) { return vexo::load_f32(rdram, math::frame_time_factor); }

// These routines leave their result in f12 as well as in f0.
void return_in_f0_and_f12(MipsContext* ctx, float value) {
    vexo::set_fpr_f32(ctx, 12, value);
    math::return_f32(ctx, value);
}

}  // namespace

// f12 value v, f14 rate a, a2 bound L: v accelerated by a (boosted when it turns v
// around) and clamped at L in the direction of a; a value already beyond that bound stays.
GAME_FUNCTION(math_limit) {
    const float v = vexo::fpr_f32(ctx, 12);
    float a = vexo::fpr_f32(ctx, 14);
    const float bound = math::float_arg(ctx, 2);
    if ((a < 0.0f && v <= -bound) || (a > 0.0f && v >= bound)) {
        math::return_f32(ctx, v);
        return;
    }
    if ((a > 0.0f && v < 0.0f) || (a < 0.0f && v > 0.0f)) {
        a = a * vexo::load_f32(rdram, reverse_boost);
        vexo::set_fpr_f32(ctx, 14, a);
    }
    float next = v + a * frame_factor(rdram);
    if (a < 0.0f) {
        if (next < -bound) next = -bound;
    } else if (next > bound) {
        next = bound;
    }
    return_in_f0_and_f12(ctx, next);
}

// f12 value v, f14 rate: v moved toward 0 without crossing it.
GAME_FUNCTION(math_approach_b) {
    float v = vexo::fpr_f32(ctx, 12);
    const float step = vexo::fpr_f32(ctx, 14) * frame_factor(rdram);
    if (v > 0.0f) {
        v = v - step;
        if (v < 0.0f) v = 0.0f;
    } else if (v < 0.0f) {
        v = v + step;
        if (v > 0.0f) v = 0.0f;
    }
    return_in_f0_and_f12(ctx, v);
}

// f12 value v, f14 target t, a2 rate: v moved toward t without passing it.
GAME_FUNCTION(math_approach) {
    float v = vexo::fpr_f32(ctx, 12);
    const float t = vexo::fpr_f32(ctx, 14);
    const float step = math::float_arg(ctx, 2) * frame_factor(rdram);
    if (t > v) {
        v = v + step;
        if (v > t) v = t;
    } else if (v > t) {
        v = v - step;
        if (v < t) v = t;
    }
    return_in_f0_and_f12(ctx, v);
}

// a0 address of v, a1 target t, a2 fraction k: *a0 moved by the fraction k of the remaining
// distance per unit of frame time, never past t; k equal to the snap word sets t at once.
// f0 = the step, or the moved value before its clamp.
GAME_FUNCTION(math_approach_ptr) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const float t = math::float_arg(ctx, 1);
    const float k = math::float_arg(ctx, 2);
    const float v = vexo::load_f32(rdram, at);
    const float step = frame_factor(rdram) * ((t - v) * k);
    if (k == vexo::load_f32(rdram, snap_fraction)) {
        vexo::store_f32(rdram, at, t);
        math::return_f32(ctx, step);
        return;
    }
    if (!(t > v) && !(v > t)) {
        math::return_f32(ctx, step);
        return;
    }
    const float moved = step + v;
    const bool passed = t > v ? moved > t : moved < t;
    vexo::store_f32(rdram, at, passed ? t : moved);
    math::return_f32(ctx, moved);
}

// a0 value, a1 rate, a2 bound: v0 = a0 + trunc(a1 * frame factor), clamped at -a2 for a
// negative rate, else at a2.
GAME_FUNCTION(math_step_clamp_int) {
    const auto value = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const auto rate = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const auto bound = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t step = math::truncate_word(static_cast<float>(rate) * frame_factor(rdram));
    auto result = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + step);
    const auto negated_bound = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(bound));
    if (rate < 0) {
        if (result < negated_bound) result = negated_bound;
    } else if (result > bound) {
        result = bound;
    }
    vexo::return_s32(ctx, result);
}

// a0 address of a float timer: counts it down by the frame factor; v0 = 1 and the timer
// 0.0 once it reaches 0 or below.
GAME_FUNCTION(math_timer_countdown) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const float left = vexo::load_f32(rdram, at) - frame_factor(rdram);
    const bool done = left <= 0.0f;
    vexo::store_f32(rdram, at, done ? 0.0f : left);
    vexo::return_s32(ctx, done ? 1 : 0);
}

}  // namespace game
