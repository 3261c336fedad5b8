// The double exponential and logarithm of the section-0 math library: binary scaling, the
// natural and scaled logarithm, the exponential, power and hyperbolic tangent, and the
// mantissa and exponent split. The exponential reduces its argument by ln 2 held in two
// parts and evaluates a rational kernel; the logarithm works on the mantissa around 1.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "math_library.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using mathlib::f64_at;

constexpr std::uint32_t overflow_result = 0x800F4810;
constexpr std::uint32_t subnormal_unit = 0x800F4818;  // scaled into the result of a subnormal one
constexpr std::uint32_t subnormal_lift = 0x800F4820;  // scaled by 2^53 to lift a subnormal input

namespace log_data {
constexpr std::uint32_t error_result = 0x800F4828;
constexpr std::uint32_t smallest_refused = 0x800F4830;
constexpr std::uint32_t root_half = 0x800F4838;
constexpr std::uint32_t half_upper = 0x800F4840;
constexpr std::uint32_t half_lower = 0x800F4848;
constexpr std::uint32_t a2 = 0x800F4850;
constexpr std::uint32_t a1 = 0x800F4858;
constexpr std::uint32_t b2 = 0x800F4860;
constexpr std::uint32_t b1 = 0x800F4868;
constexpr std::uint32_t a0 = 0x800F4870;
constexpr std::uint32_t b0 = 0x800F4878;
constexpr std::uint32_t ln2_first = 0x800F4880;
constexpr std::uint32_t ln2_second = 0x800F4888;
}  // namespace log_data

constexpr std::uint32_t log_scale = 0x800F4C20;

namespace pow_data {
constexpr std::uint32_t zero_negative_power = 0x800F4890;
constexpr std::uint32_t error_result = 0x800F4898;
constexpr std::uint32_t zero = 0x800F48A0;
constexpr std::uint32_t odd_band_low = 0x800F48A8;
constexpr std::uint32_t odd_band_high = 0x800F48B0;
constexpr std::uint32_t odd_unit = 0x800F48B8;
constexpr std::uint32_t even_band_low = 0x800F48C0;
constexpr std::uint32_t even_band_high = 0x800F48C8;
constexpr std::uint32_t even_unit = 0x800F48D0;
constexpr std::uint32_t root_one = 0x800F48D8;
constexpr std::uint32_t root_band_low = 0x800F48E0;
constexpr std::uint32_t root_band_high = 0x800F48E8;
constexpr std::uint32_t positive_band_low = 0x800F4938;
constexpr std::uint32_t positive_band_high = 0x800F4940;
constexpr std::uint32_t one = 0x800F4948;
}  // namespace pow_data

namespace exp_data {
constexpr std::uint32_t band_low = 0x800F4C28;
constexpr std::uint32_t band_high = 0x800F4C30;
constexpr std::uint32_t unit = 0x800F4C38;
}  // namespace exp_data

namespace tanh_data {
constexpr std::uint32_t sign_threshold = 0x800F4A90;
constexpr std::uint32_t saturation = 0x800F4A98;
constexpr std::uint32_t saturated = 0x800F4AA0;
constexpr std::uint32_t large = 0x800F4AA8;
constexpr std::uint32_t band_low = 0x800F4AB0;
constexpr std::uint32_t band_high = 0x800F4AB8;
constexpr std::uint32_t unit = 0x800F4AC0;
constexpr std::uint32_t one = 0x800F4B10;
constexpr std::uint32_t half = 0x800F4B18;
constexpr std::uint32_t small = 0x800F4B20;
constexpr std::uint32_t p2 = 0x800F4B28;
constexpr std::uint32_t p1 = 0x800F4B30;
constexpr std::uint32_t p0 = 0x800F4B38;
constexpr std::uint32_t q2 = 0x800F4B40;
constexpr std::uint32_t q1 = 0x800F4B48;
constexpr std::uint32_t q0 = 0x800F4B50;
constexpr std::uint32_t result_sign_threshold = 0x800F4B58;
}  // namespace tanh_data

constexpr std::uint32_t frexp_zero = 0x800F4C88;

// The nine constants of one copy of the exponential kernel, consecutive doubles in this
// order: 1/ln 2, one half, ln 2 in two parts, p2, p1, q2, q1, p0.
constexpr std::uint32_t exp_kernel = 0x800F4C40;
constexpr std::uint32_t tanh_kernel = 0x800F4AC8;
constexpr std::uint32_t pow_kernel_odd = 0x800F48F0;
constexpr std::uint32_t pow_kernel_even = 0x800F4950;

std::uint32_t high_word(double x) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32); }
std::uint32_t low_word(double x) { return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x)); }
double from_words(std::uint32_t high, std::uint32_t low) {
    return std::bit_cast<double>((static_cast<std::uint64_t>(high) << 32) | low);
}
std::int32_t exponent_field(double x) { return static_cast<std::int32_t>((high_word(x) >> 20) & 0x7FF); }
// x with its exponent field replaced, sign and mantissa kept.
double with_exponent(double x, std::uint32_t field) {
    return from_words((high_word(x) & 0x800FFFFFu) | (field << 20), low_word(x));
}
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

double scale_exponent(std::uint8_t* rdram, MipsContext* ctx, double x, std::int32_t n) {
    const std::int32_t e = exponent_field(x);
    if (e == 0) {
        if ((high_word(x) & 0xFFFFF) == 0 && low_word(x) == 0) return x;
        const double lift = mathlib::scale_exponent(rdram, ctx, f64_at(rdram, subnormal_lift), 53);
        return mathlib::scale_exponent(rdram, ctx, x * lift, wrapping_add(n, -53));
    }
    if (e == 0x7FF) {
        const bool nan = (high_word(x) & 0xFFFFF) != 0 || low_word(x) != 0;
        if (nan || n < 0) return x;
        return f64_at(rdram, overflow_result);
    }
    const std::int32_t scaled = wrapping_add(e, n);
    if (scaled >= 1 && scaled <= 0x7FE) return with_exponent(x, static_cast<std::uint32_t>(scaled));
    if (scaled >= -53 && scaled <= 0) {
        const double unit = mathlib::scale_exponent(rdram, ctx, f64_at(rdram, subnormal_unit), scaled - 1);
        return with_exponent(x, 1) * unit;
    }
    if (scaled >= 0x7FF) return f64_at(rdram, overflow_result);
    return from_words(high_word(x) & 0x80000000u, 0);
}

// e to the d by one copy of the kernel; no range checks: overflow and underflow come out
// of the binary scaling.
double exp_kernel_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t constants, double d) {
    const auto k = [&](unsigned i) { return f64_at(rdram, constants + 8 * i); };
    const double half = k(1);
    const double t = k(0) * d;
    std::int32_t n = abi::truncate_to_s32(t);
    if (n < 0) n = wrapping_add(n, -1);
    if (t - n >= half) n = wrapping_add(n, 1);
    const double g = (d - n * k(2)) + n * k(3);
    const double z = g * g;
    const double p = (k(8) + (k(5) + k(4) * z) * z) * g;
    const double q = (k(7) + k(6) * z) * z + half;
    const double r = p / (q - p) + half;
    return mathlib::scale_exponent(rdram, ctx, r, wrapping_add(n, 1));
}

double log_of(std::uint8_t* rdram, MipsContext* ctx, double x) {
    return mathlib::call_d(rdram, ctx, game::math_log, x);
}

bool inside(std::uint8_t* rdram, double v, std::uint32_t low, std::uint32_t high) {
    return f64_at(rdram, low) < v && v < f64_at(rdram, high);
}

double power(std::uint8_t* rdram, MipsContext* ctx, double x, double y) {
    using namespace pow_data;
    const double z = f64_at(rdram, zero);
    if (y == z) return f64_at(rdram, one);
    if (x == z) return z > y ? f64_at(rdram, zero_negative_power) : z;
    if (x < z) {
        const std::int32_t k = abi::truncate_to_s32(y);
        if (static_cast<double>(k) == y) {
            const double d = log_of(rdram, ctx, -x) * y;
            if ((k & 1) == 0) {
                if (inside(rdram, d, even_band_low, even_band_high)) return f64_at(rdram, even_unit);
                return exp_kernel_of(rdram, ctx, pow_kernel_even, d);
            }
            if (inside(rdram, d, odd_band_low, odd_band_high)) return -f64_at(rdram, odd_unit);
            return -exp_kernel_of(rdram, ctx, pow_kernel_odd, d);
        }
        // y the reciprocal of an odd whole number: the odd root of a negative x.
        const double one_over = f64_at(rdram, root_one);
        const std::int32_t k2 = abi::truncate_to_s32(one_over / y);
        const double rest = one_over - k2 * y;
        if (inside(rdram, rest, root_band_low, root_band_high) && (k2 & 1) != 0) {
            const double d = log_of(rdram, ctx, -x) * y;
            if (inside(rdram, d, root_band_low, root_band_high)) return -one_over;
            return -exp_kernel_of(rdram, ctx, pow_kernel_odd, d);
        }
        return f64_at(rdram, error_result);
    }
    const double d = log_of(rdram, ctx, x) * y;
    if (inside(rdram, d, positive_band_low, positive_band_high)) return f64_at(rdram, one);
    return exp_kernel_of(rdram, ctx, pow_kernel_even, d);
}

double hyperbolic_tangent(std::uint8_t* rdram, MipsContext* ctx, double x) {
    using namespace tanh_data;
    const double a = f64_at(rdram, sign_threshold) > x ? -x : x;
    double r;
    if (a > f64_at(rdram, saturation)) {
        r = f64_at(rdram, saturated);
    } else if (a > f64_at(rdram, large)) {
        const double u = a + a;
        const double s =
            inside(rdram, u, band_low, band_high) ? f64_at(rdram, unit) : exp_kernel_of(rdram, ctx, tanh_kernel, u);
        r = f64_at(rdram, half) - f64_at(rdram, one) / (s + f64_at(rdram, one));
        r = r + r;
    } else if (a < f64_at(rdram, small)) {
        r = a;
    } else {
        const double g = a * a;
        const double n = ((f64_at(rdram, p2) * g - f64_at(rdram, p1)) * g - f64_at(rdram, p0)) * g * a;
        const double d = f64_at(rdram, q0) + (f64_at(rdram, q1) + (f64_at(rdram, q2) + g) * g) * g;
        r = a + n / d;
    }
    return f64_at(rdram, result_sign_threshold) > x ? -r : r;
}

}  // namespace

// f12 x, a2 n: f0 x times 2 to the n.
GAME_FUNCTION(math_scale_exponent) {
    const double x = vexo::fpr_f64(ctx, 12);
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    vexo::set_fpr_f64(ctx, 0, scale_exponent(rdram, ctx, x, n));
}

// f12 x: f0 the natural logarithm of x; the error result for x not above the refused limit.
GAME_FUNCTION(math_log) {
    using namespace log_data;
    const double x = vexo::fpr_f64(ctx, 12);
    if (f64_at(rdram, smallest_refused) >= x) {
        vexo::set_fpr_f64(ctx, 0, f64_at(rdram, error_result));
        return;
    }
    std::int32_t n = exponent_field(x) - 1022;
    const double f = with_exponent(x, 0x3FE);
    double numerator;
    double denominator;
    if (f > f64_at(rdram, root_half)) {
        const double h = f64_at(rdram, half_upper);
        numerator = (f - h) - h;
        denominator = h + f * h;
    } else {
        const double h = f64_at(rdram, half_lower);
        numerator = f - h;
        denominator = h + numerator * h;
        n = n - 1;
    }
    const double z = numerator / denominator;
    const double w = z * z;
    const double a = (f64_at(rdram, a1) + f64_at(rdram, a2) * w) * w - f64_at(rdram, a0);
    const double b = ((f64_at(rdram, b1) + (w - f64_at(rdram, b2)) * w) * w) - f64_at(rdram, b0);
    const double r = ((a * w) / b) * z;
    const double whole = n;
    vexo::set_fpr_f64(ctx, 0, ((r + z) + whole * f64_at(rdram, ln2_first)) + whole * f64_at(rdram, ln2_second));
}

// f12 x: f0 the scale constant times the natural logarithm of x.
GAME_FUNCTION(math_log_scaled) {
    const double x = vexo::fpr_f64(ctx, 12);
    vexo::set_fpr_f64(ctx, 0, f64_at(rdram, log_scale) * log_of(rdram, ctx, x));
}

// f12 x: f0 e to the x; the unit result inside a small band around zero.
GAME_FUNCTION(math_exp) {
    using namespace exp_data;
    const double x = vexo::fpr_f64(ctx, 12);
    const double result =
        inside(rdram, x, band_low, band_high) ? f64_at(rdram, unit) : exp_kernel_of(rdram, ctx, exp_kernel, x);
    vexo::set_fpr_f64(ctx, 0, result);
}

// f12 x, f14 y: f0 x to the y.
GAME_FUNCTION(math_pow) {
    vexo::set_fpr_f64(ctx, 0, power(rdram, ctx, vexo::fpr_f64(ctx, 12), vexo::fpr_f64(ctx, 14)));
}

// f12 x: f0 tanh x.
GAME_FUNCTION(math_tanh) { vexo::set_fpr_f64(ctx, 0, hyperbolic_tangent(rdram, ctx, vexo::fpr_f64(ctx, 12))); }

// f12 x, a2 the address of a word: f0 the mantissa in [0.5, 1) with the sign of x, the
// binary exponent stored in the word. Subnormals are not normalised.
GAME_FUNCTION(math_frexp) {
    const double x = vexo::fpr_f64(ctx, 12);
    const std::uint32_t exponent_at = vexo::arg_u32(ctx, 2);
    const double zero = f64_at(rdram, frexp_zero);
    if (x == zero) {
        vexo::store_u32(rdram, exponent_at, 0);
        vexo::set_fpr_f64(ctx, 0, zero);
        return;
    }
    vexo::store_u32(rdram, exponent_at, static_cast<std::uint32_t>(exponent_field(x) - 1022));
    vexo::set_fpr_f64(ctx, 0, with_exponent(x, 0x3FE));
}

}  // namespace game
