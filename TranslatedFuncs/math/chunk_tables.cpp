// Chunk-table builders, the writers of bit-packed fields and quantised floats, bit-packed
// arrays and streams, cursor parts, field widths and the ratio pick.

#include "../support/abi.hpp"
#include "anim_records.hpp"
#include "bit_fields.hpp"
#include "chunk_layout.hpp"
#include "game_math.hpp"
#include "vexo/game_function.hpp"

namespace game {

namespace anim {

void lay_out_table(std::uint8_t* rdram, std::uint32_t table, std::uint32_t n) {
    vexo::store_u32(rdram, table + chunk_table::count, n);
    vexo::store_u32(rdram, table + chunk_table::offsets, table_bytes(n));
    if (static_cast<std::int32_t>(n) <= 0) return;
    for (std::uint32_t i = 1; i <= n; ++i) vexo::store_u32(rdram, table + chunk_table::offsets + 4 * i, chunk_table::unset);
}

std::uint32_t append_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t source,
                           std::uint32_t size) {
    const auto n = static_cast<std::int32_t>(vexo::load_u32(rdram, table + chunk_table::count));
    std::uint32_t j = 0;
    if (n >= 0) {
        j = static_cast<std::uint32_t>(n) + 1;
        for (std::uint32_t i = 0; i <= static_cast<std::uint32_t>(n); ++i) {
            if (vexo::load_u32(rdram, table + chunk_table::offsets + 4 * i) == chunk_table::unset) {
                j = i;
                break;
            }
        }
    }
    const std::uint32_t previous = vexo::load_u32(rdram, table + 4 * j);
    vexo::store_u32(rdram, table + 4 * j + 4, previous + size);
    const std::uint32_t dest = table + previous;
    if (source != 0) abi::call(rdram, ctx, game::memcpy, {dest, source, size});
    return dest;
}

}  // namespace anim

namespace {

namespace constant {
constexpr std::uint32_t poke_half = 0x800F9A18;
constexpr std::uint32_t write_half = 0x800F9A08;
constexpr std::uint32_t step_limit = 0x800F9A48;
constexpr std::uint32_t step_unit = 0x800F9A4C;
constexpr std::uint32_t ratio_zero = 0x800F99AC;
constexpr std::uint32_t ratio_floor = 0x800F99B0;
constexpr std::uint32_t ratio_first = 0x800F99B4;
constexpr std::uint32_t ratio_second = 0x800F99B8;
constexpr std::uint32_t ratio_limit = 0x801031D0;
}  // namespace constant

void return_u32(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

// The level of v: ((2^n − 1) · ((v − base) / range)) + half, rounded toward minus infinity.
std::uint32_t quantise(float v, std::uint32_t n, float base, float range, float half) {
    const auto levels = static_cast<std::int32_t>(anim::field_mask(n));
    const float y = (static_cast<float>(levels) * ((v - base) / range)) + half;
    std::uint32_t q = math::truncate_word(y);
    if (y < 0.0f && y != static_cast<float>(static_cast<std::int32_t>(q))) q -= 1;
    return q;
}

// x rounded up to an integer as the game does it: truncated, plus one when it had a
// positive fraction.
std::int32_t ceiling(float x) {
    const auto k = static_cast<std::int32_t>(math::truncate_word(x));
    if (x <= 0.0f) return k;
    return x != static_cast<float>(k) ? k + 1 : k;
}

// The width that holds x levels: the highest set bit, plus one when another bit is set.
std::uint32_t width_for_levels(std::uint32_t x) {
    std::uint32_t set = 0, highest = 0;
    for (std::uint32_t bit = 0; bit < 32; ++bit) {
        if ((x >> bit) & 1) {
            ++set;
            highest = bit;
        }
    }
    return set >= 2 ? highest + 1 : highest;
}

void init_record(std::uint8_t* rdram, MipsContext* ctx, bool with_count) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, r + anim::qarray::cursor, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, r + anim::qarray::width, vexo::arg_u32(ctx, 2));
    vexo::store_u32(rdram, r + anim::qarray::base, vexo::arg_u32(ctx, 3));
    vexo::store_u32(rdram, r + anim::qarray::range, vexo::stack_arg_u32(rdram, ctx, 0));
    if (with_count) vexo::store_u32(rdram, r + anim::qarray::count, vexo::stack_arg_u32(rdram, ctx, 1));
}

// The field of element i of a bit-packed array.
std::uint32_t array_field(const std::uint8_t* rdram, std::uint32_t r, std::uint32_t i) {
    const std::uint32_t n = vexo::load_u32(rdram, r + anim::qarray::width);
    return anim::peek_field(rdram, vexo::load_u32(rdram, r + anim::qarray::cursor) + i * n, n);
}

float record_value(const std::uint8_t* rdram, std::uint32_t r, std::uint32_t v) {
    return anim::dequantise(v, vexo::load_u32(rdram, r + anim::qarray::width),
                            vexo::load_f32(rdram, r + anim::qarray::base),
                            vexo::load_f32(rdram, r + anim::qarray::range));
}

}  // namespace

// a0 block, a1 count n: an empty table of n chunks.
GAME_FUNCTION(chunk_table_init) { anim::lay_out_table(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 block, a1 source or 0, a2 size: v0 = the new chunk, filled from the source.
GAME_FUNCTION(chunk_table_append) {
    return_u32(ctx, anim::append_chunk(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)));
}

// a0 cursor, a1 n, a2 value: the low n bits stored at the cursor.
GAME_FUNCTION(anim_bits_poke) { anim::poke_field(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)); }

// a0 address of a cursor, a1 n, a2 value: stored, the cursor advanced; v0 = the new cursor.
GAME_FUNCTION(anim_bits_write) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    const std::uint32_t c = vexo::load_u32(rdram, at);
    anim::poke_field(rdram, c, n, vexo::arg_u32(ctx, 2));
    vexo::store_u32(rdram, at, c + n);
    return_u32(ctx, c + n);
}

// a0 cursor, a1-a3 {n, base, range}, stack word 0 the value: its level stored.
GAME_FUNCTION(anim_bits_poke_quant) {
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    const std::uint32_t q = quantise(math::stack_float_arg(rdram, ctx, 0), n, math::float_arg(ctx, 2),
                                     math::float_arg(ctx, 3), vexo::load_f32(rdram, constant::poke_half));
    anim::poke_field(rdram, vexo::arg_u32(ctx, 0), n, q);
}

// a0 address of a cursor, a1-a3 {n, base, range}, stack word 0 the value: its level
// stored, the cursor advanced; v0 = the new cursor.
GAME_FUNCTION(anim_bits_write_quant) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    const std::uint32_t q = quantise(math::stack_float_arg(rdram, ctx, 0), n, math::float_arg(ctx, 2),
                                     math::float_arg(ctx, 3), vexo::load_f32(rdram, constant::write_half));
    const std::uint32_t c = vexo::load_u32(rdram, at);
    anim::poke_field(rdram, c, n, q);
    vexo::store_u32(rdram, at, c + n);
    return_u32(ctx, c + n);
}

// a0 cursor, a1-a3 {n, base, range}: f0 = the value of the field at the cursor.
GAME_FUNCTION(anim_bits_peek_dequant) {
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    math::return_f32(ctx, anim::dequantise(anim::peek_field(rdram, vexo::arg_u32(ctx, 0), n), n,
                                           math::float_arg(ctx, 2), math::float_arg(ctx, 3)));
}

// a0 record, a1 cursor, a2 n, a3 base, stack words range and count.
GAME_FUNCTION(anim_qarray_init) { init_record(rdram, ctx, true); }
GAME_FUNCTION(anim_uarray_init) { init_record(rdram, ctx, true); }
GAME_FUNCTION(anim_narray_init) { init_record(rdram, ctx, true); }

// a0 array, a1 index: f0 = the element's value.
GAME_FUNCTION(anim_qarray_get) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    math::return_f32(ctx, record_value(rdram, r, array_field(rdram, r, vexo::arg_u32(ctx, 1))));
}

// a0 array, a1 index: v0 = the element as an unsigned field.
GAME_FUNCTION(anim_uarray_get) { return_u32(ctx, array_field(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1))); }

// a0 array, a1 index: v0 = the element with every bit above the field set.
GAME_FUNCTION(anim_narray_get) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = vexo::load_u32(rdram, r + anim::qarray::width);
    return_u32(ctx, array_field(rdram, r, vexo::arg_u32(ctx, 1)) | (0xFFFFFFFFu << (n & 31)));
}

// a0 stream, a1 cursor, a2 n, a3 base, stack word range.
GAME_FUNCTION(anim_qstream_init) { init_record(rdram, ctx, false); }

// a0 stream: f0 = the next value; v0 = the advanced cursor.
GAME_FUNCTION(anim_qstream_next) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t c = vexo::load_u32(rdram, r + anim::qarray::cursor);
    const std::uint32_t n = vexo::load_u32(rdram, r + anim::qarray::width);
    math::return_f32(ctx, record_value(rdram, r, anim::peek_field(rdram, c, n)));
    vexo::store_u32(rdram, r + anim::qarray::cursor, c + n);
    return_u32(ctx, c + n);
}

// a0 stream, a1 count: the cursor moved past that many values; v0 = the new cursor.
GAME_FUNCTION(anim_qstream_skip) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t c = vexo::load_u32(rdram, r + anim::qarray::cursor) +
                            vexo::arg_u32(ctx, 1) * vexo::load_u32(rdram, r + anim::qarray::width);
    vexo::store_u32(rdram, r + anim::qarray::cursor, c);
    return_u32(ctx, c);
}

// a0 address of a cursor, a1 n: v0 = the field, the cursor advanced.
GAME_FUNCTION(anim_bits_read_b) { return_u32(ctx, anim::read_field(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1))); }

// a0 address of a cursor, a1 bit count: v0 = the advanced cursor.
GAME_FUNCTION(anim_bits_skip) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0);
    const std::uint32_t c = vexo::load_u32(rdram, at) + vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, at, c);
    return_u32(ctx, c);
}

// a0 cursor: v0 = the byte address it was made from.
GAME_FUNCTION(anim_bit_cursor_byte) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    return_u32(ctx, (c & 0xF0000000u) | ((c >> 3) & 0x01FFFFFFu));
}

// a0 cursor: v0 = its word address.
GAME_FUNCTION(anim_bit_cursor_word) { return_u32(ctx, anim::cursor_word(vexo::arg_u32(ctx, 0))); }

// a0 cursor: v0 = its bit offset in the word.
GAME_FUNCTION(anim_bit_cursor_offset) { return_u32(ctx, vexo::arg_u32(ctx, 0) & 31); }

// a0 number of levels: v0 = the width that holds them, v1 = 32.
GAME_FUNCTION(anim_bits_for_count) {
    return_u32(ctx, width_for_levels(vexo::arg_u32(ctx, 0)));
    ctx->gpr[vexo::reg::v1] = 32;
}

// f12 step: v0 = the width for values of that step; 0 for a step at or above the limit.
// A step too small for any width below 32 gets 32 (steps of 0 and NaN included).
GAME_FUNCTION(anim_bits_for_step) {
    const float s = vexo::fpr_f32(ctx, 12);
    const float unit = vexo::load_f32(rdram, constant::step_unit);
    std::uint32_t width = 0;
    if (vexo::load_f32(rdram, constant::step_limit) > s || s != s) {
        const float q = (unit / (s + s)) + unit;
        if (!(q <= unit)) {
            width = 1;
            while (width < 32 && !(static_cast<float>(static_cast<std::int32_t>(1u << width)) >= q)) ++width;
        }
    }
    return_u32(ctx, width);
}

// a0 destination, a1 min, a2 max, a3 step: {width, min, max − min} for that step.
GAME_FUNCTION(anim_quant_params) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const float min = math::float_arg(ctx, 1);
    const float range = math::float_arg(ctx, 2) - min;
    const float step = math::float_arg(ctx, 3);
    const float y = range / (step + step);
    const auto k = static_cast<std::int32_t>(math::truncate_word(y));
    std::int32_t levels = k + 1;
    if (y > 0.0f && y != static_cast<float>(k)) levels = k + 2;
    vexo::store_u32(rdram, out, width_for_levels(static_cast<std::uint32_t>(levels)));
    vexo::store_f32(rdram, out + 4, min);
    vexo::store_f32(rdram, out + 8, range);
}

// f12 a, f14 b: f0 = the first of ceil((a / b)·K2), ceil((a / b)·K3) below the limit, or a.
GAME_FUNCTION(anim_ratio_ceil_pick) {
    const float a = vexo::fpr_f32(ctx, 12);
    const float b = vexo::fpr_f32(ctx, 14);
    const float zero = vexo::load_f32(rdram, constant::ratio_zero);
    const float limit = vexo::load_f32(rdram, constant::ratio_limit);
    float result = a;
    if (a == zero || vexo::load_f32(rdram, constant::ratio_floor) >= b) {
        result = zero;
    } else {
        const float first = static_cast<float>(ceiling((a / b) * vexo::load_f32(rdram, constant::ratio_first)));
        const float second = static_cast<float>(ceiling((a / b) * vexo::load_f32(rdram, constant::ratio_second)));
        if (first < limit)
            result = first;
        else if (second < limit)
            result = second;
    }
    math::return_f32(ctx, result);
}

}  // namespace game
