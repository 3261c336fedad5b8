// Volume ramps of the envelope mixer: the rate that takes one volume to another in a
// number of samples (a factor per 8 samples, 16.16 fixed point), and the volume a ramp
// has reached after some samples.

#include <algorithm>
#include <array>

#include "game/functions.hpp"
#include "records.hpp"
#include "truncate.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

double k(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f64(rdram, addr); }

struct Split {
    double mantissa;
    std::int32_t exponent;
};

// Mantissa and binary exponent of a value, by halving and doubling.
Split split(const std::uint8_t* rdram, double value) {
    Split result{value, 0};
    if (value == k(rdram, data::split_zero)) return result;
    double m = value < 0 ? -value : value;
    while (m >= k(rdram, data::split_upper)) {
        m *= k(rdram, data::split_halve);
        ++result.exponent;
    }
    while (m < k(rdram, data::split_lower)) {
        m += m;
        --result.exponent;
    }
    result.mantissa = value > k(rdram, data::split_sign) ? m : -m;
    return result;
}

}  // namespace

// f12 start volume (f64), f14 target (f64), stack word 5 samples, stack word 6 address
// of the u16 fraction; v0 = the integer part of the rate.
GAME_FUNCTION(_getRate) {
    double volume = vexo::fpr_f64(ctx, 12);
    double target = vexo::fpr_f64(ctx, 14);
    const auto samples = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t fraction_addr = vexo::stack_arg_u32(rdram, ctx, 1);

    const double invn = k(rdram, data::rate_one) / static_cast<double>(samples);
    if (samples == 0) {
        const bool rising = target >= volume;
        vexo::store_u16(rdram, fraction_addr, rising ? 0xFFFF : 0);
        vexo::return_s32(ctx, rising ? 0x7FFF : 0);
        return;
    }
    if (target < k(rdram, data::rate_floor)) target = k(rdram, data::rate_floor);
    if (k(rdram, data::rate_volume_limit) >= volume) volume = k(rdram, data::rate_floor);

    std::array<double, 8> log2_table;
    for (std::uint32_t i = 0; i < log2_table.size(); ++i) log2_table[i] = k(rdram, data::log2_table + 8 * i);

    const auto invn_fixed = static_cast<std::uint32_t>(truncate_to_s32(k(rdram, data::rate_invn_scale) * invn));
    const Split a = split(rdram, target / volume);
    // The mantissa lies in [0.5, 1) for any volume and target the mixer passes; an index
    // outside the table is held at its nearest end.
    const std::int32_t index = std::clamp(truncate_to_s32(k(rdram, data::rate_index_scale) * a.mantissa) - 8, 0, 7);
    const double log2 = static_cast<double>(a.exponent) + log2_table[static_cast<std::size_t>(index)];

    const double g = k(rdram, data::rate_log_factor) * log2 / k(rdram, data::rate_log_divisor) + k(rdram, data::rate_unit);
    double r = k(rdram, data::rate_unit);
    double square = g;
    for (std::uint32_t bits = invn_fixed; bits != 0; bits >>= 1) {
        if (bits & 1) r *= square;
        square *= square;
    }

    const double r4 = (r * r) * (r * r);
    const double r8 = r4 * r4;
    const std::int32_t integer = truncate_to_s32(r8);
    vexo::store_u16(rdram, fraction_addr, static_cast<std::uint16_t>(
                                              truncate_to_s32(k(rdram, data::rate_fraction_scale) * (r8 - integer))));
    vexo::return_s32(ctx, static_cast<std::int16_t>(integer));
}

// f12 volume (f32), a1 samples, a2 rate integer part, a3 rate fraction; f0 = the volume
// after the ramp has run that many samples (in whole steps of 8).
GAME_FUNCTION(_getVol) {
    const float volume = vexo::fpr_f32(ctx, 12);
    auto steps = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)) >> 3;
    if (steps == 0) {
        vexo::set_fpr_f32(ctx, 0, volume);
        return;
    }
    const auto integer = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2) << 16);
    const auto fraction = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    float r = (static_cast<float>(integer) + static_cast<float>(fraction)) * vexo::load_f32(rdram, data::vol_rate_scale);
    float a = vexo::load_f32(rdram, data::vol_unit);
    for (int pass = 0; pass < 32; ++pass) {
        if (steps & 1) a *= r;
        steps >>= 1;
        if (steps == 0) break;
        r *= r;
    }
    vexo::set_fpr_f32(ctx, 0, a * volume);
}

// No game code calls this copy of the split: f12 value (f64), a2 address of the s32
// exponent; f0 = the mantissa (f64).
GAME_FUNCTION(func_002E8630) {
    const Split result = split(rdram, vexo::fpr_f64(ctx, 12));
    vexo::store_u32(rdram, vexo::arg_u32(ctx, 2), static_cast<std::uint32_t>(result.exponent));
    vexo::set_fpr_f64(ctx, 0, result.mantissa);
}

}  // namespace game
