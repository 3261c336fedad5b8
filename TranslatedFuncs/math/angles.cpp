// Angles: wrapping into a range, the shortest difference of two angles and interpolation
// along the shorter way round, and the table-interpolated arccosine.

#include "../support/abi.hpp"
#include "angle_wrap.hpp"
#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

using math::UpperBound;

constexpr std::uint32_t wrap_range = 0x800FA3C4;
constexpr std::uint32_t diff_periods = 0x800FA3BC;  // P3 (added), P4 (subtracted)
constexpr std::uint32_t lerp_periods = 0x800FA3B4;  // P5 (added), P6 (subtracted)
constexpr std::uint32_t wrap_neg_range = 0x800FA410;
constexpr std::uint32_t diff_neg_ranges = 0x800FA420;  // the range for b, then for a - b

namespace arccos {
constexpr std::uint32_t table = 0x80103A9C;  // 1024 floats
constexpr std::uint32_t last = 1023;
constexpr std::uint32_t negative_scale = 0x800FA3F4;
constexpr std::uint32_t scale = 0x800FA3F8;
constexpr std::uint32_t limit = 0x800FA3FC;
constexpr std::uint32_t half_turn = 0x800FA400;
constexpr std::uint32_t half_turn_at_end = 0x800FA404;
}  // namespace arccos

float wrapped(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at) {
    abi::call(rdram, ctx, math_angle_wrap, {at});
    return vexo::load_f32(rdram, at);
}

struct Pair {
    float a;
    float b;
};

// Both angles wrapped through stack words (the frame's first two), then b moved by one
// period when that brings it nearer to a; an exact tie keeps b.
Pair nearest_pair(std::uint8_t* rdram, MipsContext* ctx, const abi::StackFrame& frame, float a, float b,
                  std::uint32_t periods) {
    vexo::store_f32(rdram, frame.at(0), a);
    vexo::store_f32(rdram, frame.at(4), b);
    a = wrapped(rdram, ctx, frame.at(0));
    b = wrapped(rdram, ctx, frame.at(4));
    float g, h, e;
    if (a > b) {
        g = b + vexo::load_f32(rdram, periods);
        h = g - a;
        e = a - b;
    } else {
        g = b - vexo::load_f32(rdram, periods + 4);
        h = a - g;
        e = b - a;
    }
    return {a, e > h ? g : b};
}

}  // namespace

// a0 address of an angle: rewritten into [Lo, Hi) when it lies outside.
GAME_FUNCTION(math_angle_wrap) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const float v = vexo::load_f32(rdram, at);
    const float result = math::wrap_angle(v, math::load_wrap_range(rdram, wrap_range), UpperBound::exclusive);
    if (math::bits(result) != math::bits(v)) vexo::store_f32(rdram, at, result);
}

// f12 a, f14 b: f0 = a - b after both are wrapped and b is taken the nearer way round.
GAME_FUNCTION(math_angle_diff_00263E00) {
    const float a = vexo::fpr_f32(ctx, 12);
    const float b = vexo::fpr_f32(ctx, 14);
    abi::StackFrame frame(ctx, 8);
    const Pair p = nearest_pair(rdram, ctx, frame, a, b, diff_periods);
    math::return_f32(ctx, p.a - p.b);
}

// f12 fraction t, f14 a, a2 b: f0 = wrap(a + (b - a) t) the shorter way round.
GAME_FUNCTION(math_angle_lerp) {
    const float t = vexo::fpr_f32(ctx, 12);
    const float a = vexo::fpr_f32(ctx, 14);
    const float b = math::float_arg(ctx, 2);
    abi::StackFrame frame(ctx, 12);
    const Pair p = nearest_pair(rdram, ctx, frame, a, b, lerp_periods);
    vexo::store_f32(rdram, frame.at(8), (p.b - p.a) * t + p.a);
    math::return_f32(ctx, wrapped(rdram, ctx, frame.at(8)));
}

// f12 v: f0 = -(v wrapped into [A, C]).
GAME_FUNCTION(math_angle_wrap_neg) {
    const float v = vexo::fpr_f32(ctx, 12);
    math::return_f32(ctx, -math::wrap_angle(v, math::load_wrap_range(rdram, wrap_neg_range), UpperBound::inclusive));
}

// f12 a, f14 b: f0 = -wrap2(a - wrap1(b)).
GAME_FUNCTION(math_angle_diff_neg) {
    const float a = vexo::fpr_f32(ctx, 12);
    const float b =
        math::wrap_angle(vexo::fpr_f32(ctx, 14), math::load_wrap_range(rdram, diff_neg_ranges), UpperBound::inclusive);
    const float d = math::wrap_angle(a - b, math::load_wrap_range(rdram, diff_neg_ranges + 16), UpperBound::inclusive);
    math::return_f32(ctx, -d);
}

// f12 x, a cosine: f0 = its arccosine, interpolated in the table. The scale words and the
// callers' clamping to [-1, 1] keep the index inside the table.
GAME_FUNCTION(math_trig_table) {
    using namespace arccos;
    const float x = vexo::fpr_f32(ctx, 12);
    const bool negative = 0.0f > x;
    const float u = x * vexo::load_f32(rdram, negative ? negative_scale : scale);
    const std::uint32_t i = math::truncate_word(u);
    const auto fi = static_cast<float>(static_cast<std::int32_t>(i));
    auto entry = [&](std::uint32_t index) { return vexo::load_f32(rdram, table + 4 * index); };
    float result;
    if (fi < vexo::load_f32(rdram, limit)) {
        const float r = (entry(i + 1) - entry(i)) * (u - fi) + entry(i);
        result = negative ? vexo::load_f32(rdram, half_turn) - r : r;
    } else {
        result = negative ? vexo::load_f32(rdram, half_turn_at_end) - entry(last) : entry(last);
    }
    math::return_f32(ctx, result);
}

}  // namespace game
