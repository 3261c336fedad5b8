// The double remainder and rounding routines of the section-0 math library, and the float
// angle wraps built on the remainder. Rounding adds and takes away a rounding constant
// (the value from which every double is integral) and corrects the result by one unit.

#include "game/functions.hpp"
#include "math_library.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using mathlib::f32_at;
using mathlib::f64_at;

namespace ceil_data {
constexpr std::uint32_t rounding = 0x800F4BE8;
constexpr std::uint32_t sign_threshold = 0x800F4BF0;
constexpr std::uint32_t unit_negative = 0x800F4BF8;
constexpr std::uint32_t unit_positive = 0x800F4C00;
}  // namespace ceil_data

namespace floor_data {
constexpr std::uint32_t rounding = 0x800F4BD0;
constexpr std::uint32_t sign_threshold = 0x800F4BD8;
constexpr std::uint32_t unit = 0x800F4BE0;
}  // namespace floor_data

namespace split_data {
constexpr std::uint32_t rounding = 0x800F4C08;
constexpr std::uint32_t sign_threshold = 0x800F4C10;
constexpr std::uint32_t unit = 0x800F4C18;
}  // namespace split_data

namespace fmod_data {
constexpr std::uint32_t sign_threshold = 0x800F4998;
constexpr std::uint32_t rounding_negative = 0x800F49A0;
constexpr std::uint32_t unit_negative = 0x800F49A8;
constexpr std::uint32_t rounding_positive = 0x800F49B8;
constexpr std::uint32_t unit_positive = 0x800F49C0;
}  // namespace fmod_data

constexpr mathlib::PeriodRange wrap_pos{0x800F4D08, 0x800F4D0C, 0x800F4D10, 0x800F4D18, 0x800F4D1C};
constexpr mathlib::PeriodRange wrap_signed{0x800F4D24, 0x800F4D28, 0x800F4D30, 0x800F4D38, 0x800F4D3C};
constexpr mathlib::PeriodRange wrap_diff{0x800F4D48, 0x800F4D4C, 0x800F4D50, 0x800F4D58, 0x800F4D5C};
constexpr std::uint32_t signed_offset = 0x800F4D20;  // f32, added before the wrap
constexpr std::uint32_t signed_back = 0x800F4D40;    // f32, taken away after it
constexpr std::uint32_t diff_offset = 0x800F4D44;
constexpr std::uint32_t diff_back = 0x800F4D60;

double negated_ceil(std::uint8_t* rdram, MipsContext* ctx, double x) {
    return -mathlib::call_d(rdram, ctx, game::math_ceil, -x);
}

}  // namespace

// f12 x: f0 the ceiling of x.
GAME_FUNCTION(math_ceil) {
    using namespace ceil_data;
    const double x = vexo::fpr_f64(ctx, 12);
    const double r = f64_at(rdram, rounding);
    const double threshold = f64_at(rdram, sign_threshold);
    bool negative_side = threshold > x;
    // A positive sign threshold would send a value below it in both signs back into this
    // routine unchanged, for ever; such a value is rounded on the side of its own sign.
    if (negative_side && threshold > -x) negative_side = x < 0.0;
    double result;
    if (x >= r) {
        result = x;
    } else if (negative_side) {
        if (-x >= r) {
            result = x;
        } else {
            double u = (r - x) - r;
            if (u > -x) u = u - f64_at(rdram, unit_negative);
            result = -u;
        }
    } else {
        double u = (x + r) - r;
        if (x > u) u = u + f64_at(rdram, unit_positive);
        result = u;
    }
    vexo::set_fpr_f64(ctx, 0, result);
}

// f12 x: f0 the floor of x.
GAME_FUNCTION(math_floor) {
    using namespace floor_data;
    const double x = vexo::fpr_f64(ctx, 12);
    const double r = f64_at(rdram, rounding);
    double result = x;
    if (x >= r) {
        result = x;
    } else if (f64_at(rdram, sign_threshold) > x) {
        result = negated_ceil(rdram, ctx, x);
    } else {
        result = (x + r) - r;
        if (result > x) result = result - f64_at(rdram, unit);
    }
    vexo::set_fpr_f64(ctx, 0, result);
}

// f12 x, a2 the address of a double: the floor of x stored there, f0 x less it.
GAME_FUNCTION(math_floor_split) {
    using namespace split_data;
    const double x = vexo::fpr_f64(ctx, 12);
    const std::uint32_t whole_at = vexo::arg_u32(ctx, 2);
    const double r = f64_at(rdram, rounding);
    double whole = x;
    if (x >= r) {
        whole = x;
    } else if (f64_at(rdram, sign_threshold) > x) {
        whole = negated_ceil(rdram, ctx, x);
    } else {
        const double u = (r + x) - r;
        whole = u > x ? u - f64_at(rdram, unit) : u;
    }
    vexo::store_f64(rdram, whole_at, whole);
    vexo::set_fpr_f64(ctx, 0, x - whole);
}

// f12 x, f14 y: f0 x less y times the quotient truncated toward zero (the sign of x).
GAME_FUNCTION(math_fmod) {
    using namespace fmod_data;
    const double x = vexo::fpr_f64(ctx, 12);
    const double y = vexo::fpr_f64(ctx, 14);
    const double q = x / y;
    const double threshold = f64_at(rdram, sign_threshold);
    double t;
    if (threshold > q) {
        const double r = f64_at(rdram, rounding_negative);
        if (q >= r || -q >= r) {
            t = q;
        } else if (threshold > -q) {
            t = mathlib::call_d(rdram, ctx, game::math_ceil, q);
        } else {
            double u = (r - q) - r;
            if (u > -q) u = u - f64_at(rdram, unit_negative);
            t = -u;
        }
    } else {
        const double r = f64_at(rdram, rounding_positive);
        if (q >= r) {
            t = q;
        } else {
            double u = (q + r) - r;
            if (u > q) u = u - f64_at(rdram, unit_positive);
            t = u;
        }
    }
    vexo::set_fpr_f64(ctx, 0, x - t * y);
}

// f12 x, f14 y (floats): f0 the remainder, raised by y when y exceeds it.
GAME_FUNCTION(math_fmodf_wrap) {
    const float x = vexo::fpr_f32(ctx, 12);
    const float y = vexo::fpr_f32(ctx, 14);
    float r = mathlib::remainder_f(rdram, ctx, x, y);
    if (y > r) r = y + r;
    vexo::set_fpr_f32(ctx, 0, r);
}

// f12 x: f0 x brought into the period range.
GAME_FUNCTION(math_angle_wrap_pos) {
    vexo::set_fpr_f32(ctx, 0, mathlib::into_period(rdram, ctx, vexo::fpr_f32(ctx, 12), wrap_pos));
}

// f12 x: f0 x brought into the range centred on zero.
GAME_FUNCTION(math_angle_wrap_signed) {
    const float y = f32_at(rdram, signed_offset) + vexo::fpr_f32(ctx, 12);
    vexo::set_fpr_f32(ctx, 0, mathlib::into_period(rdram, ctx, y, wrap_signed) - f32_at(rdram, signed_back));
}

// f12 a, f14 b: f0 a - b brought into the range centred on zero.
GAME_FUNCTION(math_angle_diff_0021E428) {
    const float difference = vexo::fpr_f32(ctx, 12) - vexo::fpr_f32(ctx, 14);
    const float y = f32_at(rdram, diff_offset) + difference;
    vexo::set_fpr_f32(ctx, 0, mathlib::into_period(rdram, ctx, y, wrap_diff) - f32_at(rdram, diff_back));
}

}  // namespace game
