// Signed 64-bit comparison and conversion to single precision, from register pairs
// (high word first).

#include "constants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Magnitudes of 2^53 and more have dropped bits that the double sum would round away.
constexpr std::uint32_t exact_double_limit_high = 0x00200000;
constexpr std::uint32_t dropped_bits = 0x7FF;
constexpr std::uint32_t sticky_bit = 0x800;

// An unsigned word as a double: converted as signed, plus 2^32 (game data) when negative.
double unsigned_word(const std::uint8_t* rdram, std::uint32_t word, std::uint32_t wrap) {
    const auto as_signed = static_cast<std::int32_t>(word);
    double value = as_signed;
    if (as_signed < 0) value += vexo::load_f64(rdram, wrap);
    return value;
}

}  // namespace

// v0 = 0 when a < b, 1 when equal, 2 when a > b.
GAME_FUNCTION(__cmpdi2) {
    const auto a_high = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const auto b_high = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t a_low = vexo::arg_u32(ctx, 1);
    const std::uint32_t b_low = vexo::arg_u32(ctx, 3);
    std::int32_t result = 1;
    if (a_high != b_high) {
        result = a_high < b_high ? 0 : 2;
    } else if (a_low != b_low) {
        result = a_low < b_low ? 0 : 2;
    }
    vexo::return_s32(ctx, result);
}

// a0/a1 signed value; f0 = the nearest float.
GAME_FUNCTION(__floatdisf) {
    using namespace math::int64_data;
    const std::uint64_t value = vexo::arg_pair_u64(ctx, 0);
    const bool negative = (value >> 63) != 0;
    const std::uint64_t magnitude = negative ? 0 - value : value;
    const auto high = static_cast<std::uint32_t>(magnitude >> 32);
    auto low = static_cast<std::uint32_t>(magnitude);
    if (high >= exact_double_limit_high && (low & dropped_bits) != 0) low |= sticky_bit;

    const double half_shift = vexo::load_f64(rdram, half_word);
    double d = unsigned_word(rdram, high, high_wrap);
    d = d * half_shift * half_shift;
    d = d + unsigned_word(rdram, low, low_wrap);
    if (negative) d = -d;
    vexo::set_fpr_f32(ctx, 0, static_cast<float>(d));
}

}  // namespace game
