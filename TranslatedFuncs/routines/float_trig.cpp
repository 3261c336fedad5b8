// The single-precision trigonometry of the section-0 math library: sine, cosine and
// tangent by one odd polynomial after two range reductions, sine and cosine together by a
// quadrant fold, arcsine and arccosine by a polynomial times a square root, arctangent and
// the two-argument arctangent by a series around one, and the one-line members.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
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

// The first reduction of an angle into one period.
constexpr mathlib::PeriodRange sin_reduction{0x800F4A08, 0x800F4A0C, 0x800F4A10, 0x800F4A18, 0x800F4A1C};
constexpr mathlib::PeriodRange sincos_reduction{0x800F4A48, 0x800F4A4C, 0x800F4A50, 0x800F4A58, 0x800F4A5C};

namespace sin_data {
constexpr std::uint32_t low = 0x800F4A20;
constexpr std::uint32_t up_step = 0x800F4A24;
constexpr std::uint32_t high = 0x800F4A28;
constexpr std::uint32_t down_step = 0x800F4A2C;
constexpr std::uint32_t fold_above = 0x800F4A30;
constexpr std::uint32_t fold_by = 0x800F4A34;
constexpr std::uint32_t c4 = 0x800F4A38;  // coefficients of z^4 down to z
constexpr std::uint32_t c3 = 0x800F4A3C;
constexpr std::uint32_t c2 = 0x800F4A40;
constexpr std::uint32_t c1 = 0x800F4A44;
}  // namespace sin_data

namespace sincos_data {
constexpr std::uint32_t up_period = 0x800F4A60;
constexpr std::uint32_t down_period = 0x800F4A64;
constexpr std::uint32_t half = 0x800F4A68;
constexpr std::uint32_t three_quarters = 0x800F4A6C;
constexpr std::uint32_t sine_shift = 0x800F4A70;
constexpr std::uint32_t cosine_shift = 0x800F4A74;
constexpr std::uint32_t quarter = 0x800F4A78;
constexpr std::uint32_t k0 = 0x800F4A7C;  // coefficients of z^4 down to the constant term
}  // namespace sincos_data

constexpr std::uint32_t cos_shift = 0x800F4C90;
constexpr std::uint32_t tan_cos_shift = 0x800F4C94;

// Arcsine and arccosine: the clamp limits, six coefficients of u^5 down to the constant
// term, and the final constant.
struct InverseSine {
    std::uint32_t upper;
    std::uint32_t lower;
    std::uint32_t coefficients;
    std::uint32_t offset;
};
constexpr InverseSine asin_data{0x800F4CC0, 0x800F4CC4, 0x800F4CC8, 0x800F4CE0};
constexpr InverseSine acos_data{0x800F4CE4, 0x800F4CE8, 0x800F4CEC, 0x800F4D04};

// Arctangent: the shift of the argument (one), eight coefficients of z^7 down to the
// constant term, and the angle of the shift.
struct ArcTangent {
    std::uint32_t shift;
    std::uint32_t coefficients;
    std::uint32_t offset;
};
constexpr ArcTangent atan_data{0x800F4C98, 0x800F4C9C, 0x800F4CBC};
constexpr ArcTangent atan2_data{0x800F4BA0, 0x800F4BA4, 0x800F4BC4};

namespace atan2_data_limits {
constexpr std::uint32_t snap_low = 0x800F4B60;     // f64
constexpr std::uint32_t x_snap_high = 0x800F4B68;  // f64
constexpr std::uint32_t y_snap_low = 0x800F4B70;   // f64, when x was above snap_low
constexpr std::uint32_t y_snap_high = 0x800F4B78;  // f64
constexpr std::uint32_t zero = 0x800F4B80;         // f64
constexpr std::uint32_t positive_y_axis = 0x800F4B88;
constexpr std::uint32_t negative_y_axis = 0x800F4B8C;
constexpr std::uint32_t negative_x_axis = 0x800F4B90;
constexpr std::uint32_t small_ratio = 0x800F4B98;  // f64
constexpr std::uint32_t quadrant_base = 0x80102740;
}  // namespace atan2_data_limits

constexpr std::uint32_t rsqrt_numerator = 0x800F4BC8;

float sine(std::uint8_t* rdram, MipsContext* ctx, float x) {
    using namespace sin_data;
    x = mathlib::into_period(rdram, ctx, x, sin_reduction);
    x = mathlib::step_up(rdram, ctx, x, f32_at(rdram, low), f32_at(rdram, up_step));
    x = mathlib::step_down(rdram, ctx, x, f32_at(rdram, high), f32_at(rdram, down_step));
    bool negate = false;
    if (x > f32_at(rdram, fold_above)) {
        x = x - f32_at(rdram, fold_by);
        negate = true;
    }
    const float z = x * x;
    const float p = (((f32_at(rdram, c4) * z - f32_at(rdram, c3)) * z + f32_at(rdram, c2)) * z - f32_at(rdram, c1)) * z;
    const float r = p * x + x;
    return negate ? -r : r;
}

float call_sine(std::uint8_t* rdram, MipsContext* ctx, float x) {
    return math::call_f32(rdram, ctx, game::math_fsin, x);
}

float sincos_polynomial(const std::uint8_t* rdram, float a) {
    using namespace sincos_data;
    const auto k = [&](unsigned i) { return f32_at(rdram, k0 + 4 * i); };
    const float z = a * a;
    return ((((k(0) * z - k(1)) * z + k(2)) * z - k(3)) * z + k(4)) * a;
}

float guarded_sqrt(std::uint8_t* rdram, MipsContext* ctx, float x) {
    return 0.0f >= x ? 0.0f : math::call_sqrtf(rdram, ctx, x);
}

// The polynomial factor and the square-root factor of the arcsine and arccosine.
struct InverseSineParts {
    bool negative;
    float product;
};

InverseSineParts inverse_sine_parts(std::uint8_t* rdram, MipsContext* ctx, float x, const InverseSine& c) {
    const float upper = f32_at(rdram, c.upper);
    if (x > upper) x = upper;
    if (f32_at(rdram, c.lower) > x) x = f32_at(rdram, c.lower);
    const bool negative = 0.0f > x;
    const float u = negative ? -x : x;
    const auto k = [&](unsigned i) { return f32_at(rdram, c.coefficients + 4 * i); };
    const float p = ((((k(0) * u + k(1)) * u - k(2)) * u + k(3)) * u - k(4)) * u + k(5);
    const float q = guarded_sqrt(rdram, ctx, upper - u);
    return {negative, p * q};
}

// The arctangent of a >= 0 as the angle of the shift plus an odd series in
// t = (a - shift) / (a + shift).
float arctangent_of_magnitude(const std::uint8_t* rdram, float a, const ArcTangent& c) {
    const float shift = f32_at(rdram, c.shift);
    const float t = (a - shift) / (a + shift);
    const float z = t * t;
    const auto k = [&](unsigned i) { return f32_at(rdram, c.coefficients + 4 * i); };
    const float series = ((((((k(0) * z + k(1)) * z - k(2)) * z + k(3)) * z - k(4)) * z + k(5)) * z - k(6)) * z + k(7);
    return series * t + f32_at(rdram, c.offset);
}

float larger_of_sign(float x) { return -x > x ? -x : x; }

float arctangent2(const std::uint8_t* rdram, float y, float x) {
    using namespace atan2_data_limits;
    const bool x_above_low = static_cast<double>(x) > f64_at(rdram, snap_low);
    if (x_above_low && f64_at(rdram, x_snap_high) > static_cast<double>(x)) x = 0.0f;
    const double y_low = x_above_low ? f64_at(rdram, y_snap_low) : f64_at(rdram, snap_low);
    if (static_cast<double>(y) > y_low && f64_at(rdram, y_snap_high) > static_cast<double>(y)) y = 0.0f;

    const double z = f64_at(rdram, zero);
    if (static_cast<double>(x) == z) {
        if (static_cast<double>(y) == z) return 0.0f;
        return static_cast<double>(y) >= z ? f32_at(rdram, positive_y_axis) : f32_at(rdram, negative_y_axis);
    }
    if (static_cast<double>(y) == z) return static_cast<double>(x) >= z ? 0.0f : f32_at(rdram, negative_x_axis);

    const float q = y / x;
    const std::uint32_t m = (0.0f > x ? 1u : 0u) + (0.0f > y ? 2u : 0u);
    const float w = (m == 0 || m == 3) ? q : -q;
    const float base = f32_at(rdram, quadrant_base + 4 * m);
    if (f64_at(rdram, small_ratio) > static_cast<double>(w)) return base;
    float p = arctangent_of_magnitude(rdram, larger_of_sign(q), atan2_data);
    if (q < 0.0f) p = -p;
    return p + base;
}

}  // namespace

// f12 x: f0 the sine of x.
GAME_FUNCTION(math_fsin) { math::return_f32(ctx, sine(rdram, ctx, vexo::fpr_f32(ctx, 12))); }

// f12 x: f0 the cosine of x, the sine of x shifted by a quarter period.
GAME_FUNCTION(math_fcos) {
    math::return_f32(ctx, call_sine(rdram, ctx, vexo::fpr_f32(ctx, 12) + f32_at(rdram, cos_shift)));
}

// f12 x: f0 the tangent of x, the sine over the shifted sine.
GAME_FUNCTION(math_ftan) {
    const float x = vexo::fpr_f32(ctx, 12);
    const float s = call_sine(rdram, ctx, x);
    const float c = call_sine(rdram, ctx, x + f32_at(rdram, tan_cos_shift));
    math::return_f32(ctx, s / c);
}

// f12 angle, a1 the address for the sine, a2 the address for the cosine.
GAME_FUNCTION(math_fsincos) {
    using namespace sincos_data;
    const std::uint32_t sine_at = vexo::arg_u32(ctx, 1);
    const std::uint32_t cosine_at = vexo::arg_u32(ctx, 2);
    float v = mathlib::into_period(rdram, ctx, vexo::fpr_f32(ctx, 12), sincos_reduction);
    v = mathlib::step_up(rdram, ctx, v, 0.0f, f32_at(rdram, up_period));
    v = mathlib::step_down(rdram, ctx, v, f32_at(rdram, down_period), f32_at(rdram, down_period), true);

    const float q = f32_at(rdram, quarter);
    const float h1 = f32_at(rdram, half);
    const float h3 = f32_at(rdram, three_quarters);
    float s;
    float c;
    if (v < q) {
        s = v;
        c = q - v;
    } else if (v < h1) {
        s = q - (v - q);
        c = -(v - q);
    } else if (v < h3) {
        s = -(v - h1);
        c = (v - h1) - f32_at(rdram, cosine_shift);
    } else {
        c = v - h3;
        s = (v - h3) - f32_at(rdram, sine_shift);
    }
    vexo::store_f32(rdram, sine_at, sincos_polynomial(rdram, s));
    vexo::store_f32(rdram, cosine_at, sincos_polynomial(rdram, c));
}

// f12 x: f0 the arcsine of x clamped to the valid range.
GAME_FUNCTION(math_fasin) {
    const InverseSineParts parts = inverse_sine_parts(rdram, ctx, vexo::fpr_f32(ctx, 12), asin_data);
    const float r = f32_at(rdram, asin_data.offset) - parts.product;
    math::return_f32(ctx, parts.negative ? -r : r);
}

// f12 x: f0 the arccosine of x clamped to the valid range.
GAME_FUNCTION(math_facos) {
    const InverseSineParts parts = inverse_sine_parts(rdram, ctx, vexo::fpr_f32(ctx, 12), acos_data);
    const float h = f32_at(rdram, acos_data.offset);
    const float d = h - parts.product;
    math::return_f32(ctx, parts.negative ? h - (-d) : h - d);
}

// f12 x: f0 the arctangent of x.
GAME_FUNCTION(math_fatan) {
    const float x = vexo::fpr_f32(ctx, 12);
    const float p = arctangent_of_magnitude(rdram, larger_of_sign(x), atan_data);
    math::return_f32(ctx, x < 0.0f ? -p : p);
}

// f12 y, f14 x: f0 the angle of the point (x, y).
GAME_FUNCTION(math_fatan2) {
    math::return_f32(ctx, arctangent2(rdram, vexo::fpr_f32(ctx, 12), vexo::fpr_f32(ctx, 14)));
}

// The bodies are shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_empty_a) {}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_empty_b) {}

// f12 x: f0 x squared.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_fsquare) {
    const float x = vexo::fpr_f32(ctx, 12);
    math::return_f32(ctx, x * x);
}

// f12 x: f0 the square root of x, 0 when x is not above 0.
GAME_FUNCTION(math_fsqrt_safe) { math::return_f32(ctx, guarded_sqrt(rdram, ctx, vexo::fpr_f32(ctx, 12))); }

// f12 x: f0 the numerator constant over the guarded square root of x.
GAME_FUNCTION(math_frsqrt) {
    const float root = guarded_sqrt(rdram, ctx, vexo::fpr_f32(ctx, 12));
    math::return_f32(ctx, f32_at(rdram, rsqrt_numerator) / root);
}

// f12 x: f0 the magnitude of x (a NaN with its sign turned).
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_fabs) {
    const float x = vexo::fpr_f32(ctx, 12);
    math::return_f32(ctx, (-x > x || x != x) ? -x : x);
}

// a0 n: v0 the magnitude of n in 32 bits (-2147483648 stays itself).
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_iabs) {
    vexo::return_s32(ctx, abi::abs_s32(static_cast<std::int32_t>(vexo::arg_u32(ctx, 0))));
}

}  // namespace game
