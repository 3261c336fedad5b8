// Cubic-key components: each key holds a duration and four samples of a cubic over its
// frames; the decoder rebuilds the cubic's coefficients and evaluates it frame by frame.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "anim_records.hpp"
#include "bit_fields.hpp"
#include "game_math.hpp"
#include "stream_range.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace {

namespace constant {
constexpr std::uint32_t third = 0x800F99D0;
constexpr std::uint32_t flat_fraction = 0x800F99D4;
constexpr std::uint32_t step_unit = 0x800F99E0;
constexpr std::uint32_t short_step = 0x800F99E4;
}  // namespace constant

constexpr std::uint32_t duration_bits = 6;

std::uint32_t key_bits(std::uint32_t width) { return 4 * width + duration_bits; }

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t r, std::uint32_t field) {
    return vexo::load_u32(rdram, r + field);
}

// Makes the key that covers frame F current, stepping forward from the current key, or
// from key 0 when F lies before it. The search stops at the component's last key, which
// then covers every later frame.
void seek(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t f) {
    const std::uint32_t start = word(rdram, r, anim::cubic::start);
    const std::uint32_t end = start + word(rdram, r, anim::cubic::duration);
    if (f >= start && f < end) return;
    const std::uint32_t w = key_bits(word(rdram, r, anim::cubic::width));
    const std::uint32_t last = word(rdram, r, anim::cubic::key_count) - 1;
    std::uint32_t k, s, e, pos;
    if (f < start) {
        k = 0;
        s = 0;
        pos = word(rdram, r, anim::cubic::key0);
        e = anim::peek_field(rdram, pos, duration_bits);
    } else {
        k = word(rdram, r, anim::cubic::key);
        s = start;
        e = end;
        pos = word(rdram, r, anim::cubic::key0) + w * k;
    }
    while (!(s <= f && f < e) && static_cast<std::int32_t>(k) < static_cast<std::int32_t>(last)) {
        pos += w;
        ++k;
        s = e;
        e += anim::peek_field(rdram, pos, duration_bits);
    }
    if (k != word(rdram, r, anim::cubic::key)) {
        vexo::store_u32(rdram, r + anim::cubic::start, s);
        vexo::store_u32(rdram, r + anim::cubic::key, k);
        abi::call(rdram, ctx, game::anim_decode_block, {r});
    }
}

float eval(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, float t) {
    seek(rdram, ctx, r, math::truncate_word(t));
    const float x = t - static_cast<float>(word(rdram, r, anim::cubic::start));
    const float a = vexo::load_f32(rdram, r + anim::cubic::a);
    const float b = vexo::load_f32(rdram, r + anim::cubic::b);
    const float c = vexo::load_f32(rdram, r + anim::cubic::c);
    const float d = vexo::load_f32(rdram, r + anim::cubic::d);
    return ((a + (b * x)) + ((c * x) * x)) + (((d * x) * x) * x);
}

}  // namespace

// a0 address of the stream cursor, a1 frame 0's component, a2 N: the component's N frames;
// the cursor is left after all of its keys.
GAME_FUNCTION(anim_decode_cubic) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const auto frames = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    abi::StackFrame frame(ctx, anim::cubic::size + 8);
    const std::uint32_t r = frame.at(0);
    const std::uint32_t cursor_at = frame.at(anim::cubic::size);
    vexo::store_u32(rdram, cursor_at, vexo::load_u32(rdram, at));
    abi::call(rdram, ctx, game::anim_cubic_init, {r, cursor_at});
    for (std::int32_t j = 0; j < frames; ++j) {
        abi::call(rdram, ctx, game::anim_cubic_sample, {r, math::bits(static_cast<float>(j))});
        vexo::store_f32(rdram, out + anim::frame_bytes * static_cast<std::uint32_t>(j), vexo::fpr_f32(ctx, 0));
    }
    vexo::store_u32(rdram, at,
                    vexo::load_u32(rdram, cursor_at) +
                        key_bits(word(rdram, r, anim::cubic::width)) * word(rdram, r, anim::cubic::key_count));
}

// a0 record, a1 address of the stream cursor: the component header read, key 0 decoded;
// the cursor is left at key 0.
GAME_FUNCTION(anim_cubic_init) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t at = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, r + anim::cubic::key_count, anim::read_field(rdram, at, duration_bits));
    const anim::Range range = anim::read_range(rdram, ctx, at);
    vexo::store_f32(rdram, r + anim::cubic::base, range.min);
    vexo::store_f32(rdram, r + anim::cubic::range, range.max - range.min);
    vexo::store_u32(rdram, r + anim::cubic::width, anim::read_field(rdram, at, 6));
    vexo::store_u32(rdram, r + anim::cubic::key, 0);
    vexo::store_u32(rdram, r + anim::cubic::start, 0);
    vexo::store_u32(rdram, r + anim::cubic::key0, vexo::load_u32(rdram, at));
    abi::call(rdram, ctx, game::anim_decode_block, {r});
}

// a0 record: the current key's duration and cubic coefficients.
GAME_FUNCTION(anim_decode_block) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = word(rdram, r, anim::cubic::width);
    std::uint32_t c = word(rdram, r, anim::cubic::key0) + key_bits(n) * word(rdram, r, anim::cubic::key);
    auto next = [&](std::uint32_t bits) {
        const std::uint32_t v = anim::peek_field(rdram, c, bits);
        c += bits;
        return v;
    };
    const std::uint32_t d = next(duration_bits);
    const std::uint32_t p0 = next(n), p1 = next(n), p2 = next(n), p3 = next(n);
    const auto b3 = static_cast<std::int32_t>(32 * p1 - 21 * p0 - 12 * p2 + p3);
    const auto c3 = static_cast<std::int32_t>((14 * p0 + 20 * p2) - (2 * p3 + 32 * p1));
    const auto e3 = static_cast<std::int32_t>((64 * p1 - 24 * p0) - 16 * (3 * p2) + 8 * p3);
    const float third = vexo::load_f32(rdram, constant::third);
    const float fb = static_cast<float>(b3) * third;
    const float fc = static_cast<float>(c3);
    const float fe = static_cast<float>(e3) * third;

    float s = 0.0f;
    if (n == 0) {
        const float range = vexo::load_f32(rdram, r + anim::cubic::range);
        vexo::store_f32(rdram, r + anim::cubic::base,
                        vexo::load_f32(rdram, r + anim::cubic::base) + (range * vexo::load_f32(rdram, constant::flat_fraction)));
        vexo::store_f32(rdram, r + anim::cubic::range, 0.0f);
    } else {
        s = vexo::load_f32(rdram, r + anim::cubic::range) /
            static_cast<float>(static_cast<std::int32_t>(anim::field_mask(n)));
    }
    const float a = (s * static_cast<float>(p0)) + vexo::load_f32(rdram, r + anim::cubic::base);
    float u = vexo::load_f32(rdram, constant::short_step);
    if (d >= 2) {
        const float unit = vexo::load_f32(rdram, constant::step_unit);
        u = unit / (static_cast<float>(d) - unit);
    }
    const float su = s * u;
    const float su2 = u * su;
    const float su3 = u * su2;
    vexo::store_u32(rdram, r + anim::cubic::duration, d);
    vexo::store_f32(rdram, r + anim::cubic::b, su * fb);
    vexo::store_f32(rdram, r + anim::cubic::a, a);
    vexo::store_f32(rdram, r + anim::cubic::c, su2 * fc);
    vexo::store_f32(rdram, r + anim::cubic::d, fe * su3);
}

// a0 record, a1 frame t (float): f0 = the component's value at t.
GAME_FUNCTION(anim_cubic_eval) {
    math::return_f32(ctx, eval(rdram, ctx, vexo::arg_u32(ctx, 0), math::float_arg(ctx, 1)));
}

// As anim_cubic_eval.
GAME_FUNCTION(anim_cubic_sample) {
    abi::call(rdram, ctx, game::anim_cubic_eval, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)});
}

// a0 record, a1 frame (unsigned): the key that covers it becomes current.
GAME_FUNCTION(anim_cubic_seek) { seek(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0-a3 A, B, C, D, stack word 1 x: f0 = the cubic at x.
GAME_FUNCTION(anim_cubic_poly) {
    const float a = math::float_arg(ctx, 0);
    const float b = math::float_arg(ctx, 1);
    const float c = math::float_arg(ctx, 2);
    const float d = math::float_arg(ctx, 3);
    const float x = math::stack_float_arg(rdram, ctx, 1);
    math::return_f32(ctx, (((b * x) + a) + ((c * x) * x)) + (((d * x) * x) * x));
}

// a0 record: v0 = its word +0x0C.
GAME_FUNCTION(anim_rec_word_0c) { vexo::return_s32(ctx, vexo::load_s32(rdram, vexo::arg_u32(ctx, 0) + 0x0C)); }

}  // namespace game
