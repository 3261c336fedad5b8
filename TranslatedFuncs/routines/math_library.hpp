#pragma once
// Helpers shared by the section-0 math library: its constants in the game data, the calls
// between its routines (doubles whole in one register, as the game's FPU mode keeps them)
// and the period loops of its angle routines.

#include <cmath>
#include <cstdint>

#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"

namespace game::mathlib {

inline double f64_at(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f64(rdram, addr); }
inline float f32_at(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

// A library routine with a double in f12 (and f14); its double result from f0.
inline double call_d(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, double x) {
    vexo::set_fpr_f64(ctx, 12, x);
    function(rdram, ctx);
    return vexo::fpr_f64(ctx, 0);
}
inline double call_dd(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, double x, double y) {
    vexo::set_fpr_f64(ctx, 14, y);
    return call_d(rdram, ctx, function, x);
}

// x times 2 to the n, n in a2.
inline double scale_exponent(std::uint8_t* rdram, MipsContext* ctx, double x, std::int32_t n) {
    ctx->gpr[vexo::reg::a2] = vexo::sign_extend(static_cast<std::uint32_t>(n));
    return call_d(rdram, ctx, game::math_scale_exponent, x);
}

// The double remainder of a float by a period, narrowed back to float.
inline float remainder_f(std::uint8_t* rdram, MipsContext* ctx, float x, double period) {
    return static_cast<float>(call_dd(rdram, ctx, game::math_fmod, x, period));
}

// A step too small to change x (an angle so large that a period lies below its
// precision, as the remainder of a huge angle can leave) would repeat for ever; there the
// remainder by the step takes over and the loop goes on with what it leaves. A remainder
// that does not bring x nearer zero ends the loop.
inline bool reduced_by_remainder(std::uint8_t* rdram, MipsContext* ctx, float& x, float step) {
    const float rest = remainder_f(rdram, ctx, x, step);
    const bool nearer = std::fabs(rest) < std::fabs(x);
    x = rest;
    return nearer;
}

// x = x - step while x > limit (or x >= limit when `inclusive`).
inline float step_down(std::uint8_t* rdram, MipsContext* ctx, float x, float limit, float step,
                       bool inclusive = false) {
    while (inclusive ? x >= limit : x > limit) {
        const float next = x - step;
        if (next != x) {
            x = next;
        } else if (!reduced_by_remainder(rdram, ctx, x, step)) {
            break;
        }
    }
    return x;
}

// x = x + step while limit > x.
inline float step_up(std::uint8_t* rdram, MipsContext* ctx, float x, float limit, float step) {
    while (limit > x) {
        const float next = x + step;
        if (next != x) {
            x = next;
        } else if (!reduced_by_remainder(rdram, ctx, x, step)) {
            break;
        }
    }
    return x;
}

// The constants of bringing an angle into one period: beyond `upper` or `lower` the
// remainder by the double `period` (a negative angle stays negative on that path);
// between them whole down-periods are taken away while above one, then up-periods added
// while below zero.
struct PeriodRange {
    std::uint32_t upper;        // f32
    std::uint32_t lower;        // f32
    std::uint32_t period;       // f64
    std::uint32_t down_period;  // f32
    std::uint32_t up_period;    // f32
};

inline float into_period(std::uint8_t* rdram, MipsContext* ctx, float x, const PeriodRange& c) {
    if (x > f32_at(rdram, c.upper) || f32_at(rdram, c.lower) > x)
        return remainder_f(rdram, ctx, x, f64_at(rdram, c.period));
    const float down = f32_at(rdram, c.down_period);
    x = step_down(rdram, ctx, x, down, down);
    return step_up(rdram, ctx, x, 0.0f, f32_at(rdram, c.up_period));
}

}  // namespace game::mathlib
