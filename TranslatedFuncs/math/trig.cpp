// Single-precision cosine, sine and square root. The cosine reduces and evaluates in
// double precision; the sine evaluates its small-argument polynomial partly in single.

#include <bit>
#include <cmath>

#include "../support/abi.hpp"
#include "constants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"

namespace game {

namespace {

constexpr std::uint32_t exponent_mask = 0x7F800000;
constexpr std::uint32_t cos_exponent_limit = 0x4D800000;  // |x| >= 2^28
// Exponent and top mantissa bit: (bits >> 22) & 0x1FF.
constexpr std::uint32_t sin_tiny = 230;   // |x| < 2^-12
constexpr std::uint32_t sin_small = 255;  // |x| < 1.5
constexpr std::uint32_t sin_huge = 310;

double f64(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f64(rdram, addr); }

// x + x^3 (S1 + S2 x^2 + S3 x^4 + S4 x^6), the tail in double.
float sin_polynomial(const std::uint8_t* rdram, float x) {
    using namespace math::sin_data;
    const float xsq = x * x;
    const double dxsq = xsq;
    const double poly = ((f64(rdram, s4) * dxsq + f64(rdram, s3)) * dxsq + f64(rdram, s2)) * dxsq;
    return x + (xsq * x) * static_cast<float>(f64(rdram, s1) + poly);
}

bool is_odd(std::int32_t n) { return (n & 1) != 0; }

}  // namespace

GAME_FUNCTION(cosf) {
    using namespace math::cos_data;
    const float x = vexo::fpr_f32(ctx, 12);
    if ((std::bit_cast<std::uint32_t>(x) & exponent_mask) >= cos_exponent_limit) {
        vexo::set_fpr_f32(ctx, 0, vexo::load_f32(rdram, out_of_range));
        return;
    }
    double dx = std::fabs(static_cast<double>(x));
    double dn = dx * f64(rdram, inv_pi) + f64(rdram, half);
    const std::int32_t n =
        abi::truncate_to_s32(dn >= f64(rdram, round_threshold) ? dn + f64(rdram, half) : dn - f64(rdram, half));
    dn = static_cast<double>(n) - f64(rdram, quadrant_offset);
    dx = dx - dn * f64(rdram, pi_high) - dn * f64(rdram, pi_low);
    const double xsq = dx * dx;
    const double poly = f64(rdram, p1) + xsq * (f64(rdram, p2) + xsq * (f64(rdram, p3) + xsq * f64(rdram, p4)));
    const auto result = static_cast<float>(dx + (dx * xsq) * poly);
    vexo::set_fpr_f32(ctx, 0, is_odd(n) ? -result : result);
}

GAME_FUNCTION(sinf) {
    using namespace math::sin_data;
    const float x = vexo::fpr_f32(ctx, 12);
    const std::uint32_t xpt = (std::bit_cast<std::uint32_t>(x) >> 22) & 0x1FF;
    if (xpt < sin_tiny) {
        vexo::set_fpr_f32(ctx, 0, x);
        return;
    }
    if (xpt < sin_small) {
        vexo::set_fpr_f32(ctx, 0, sin_polynomial(rdram, x));
        return;
    }
    if (xpt >= sin_huge) {
        vexo::set_fpr_f32(ctx, 0, vexo::load_f32(rdram, out_of_range));
        return;
    }
    auto f = static_cast<float>(static_cast<double>(x) * f64(rdram, inv_pi));
    f = f >= 0.0f ? f + vexo::load_f32(rdram, round_up) : f - vexo::load_f32(rdram, round_down);
    const std::int32_t n = abi::truncate_to_s32(f);
    const auto dn = static_cast<double>(n);
    auto dx = static_cast<float>(static_cast<double>(x) - dn * f64(rdram, pi_high));
    dx = static_cast<float>(static_cast<double>(dx) - dn * f64(rdram, pi_low));
    const float result = sin_polynomial(rdram, dx);
    vexo::set_fpr_f32(ctx, 0, is_odd(n) ? -result : result);
}

// The body is shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(sqrtf) {
    vexo::set_fpr_f32(ctx, 0, std::sqrt(vexo::fpr_f32(ctx, 12)));
}

}  // namespace game
