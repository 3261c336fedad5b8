// The block transform: an inverse modified cosine transform of 256 coefficients through a
// 128-point complex FFT, with overlap-add into 256 16-bit samples; and the standalone
// forms of its steps.

#include "../audio/acodec_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace acodec;

constexpr std::uint32_t coefficients_bytes = 4 * coefficients;
constexpr std::uint32_t complex_bytes = 8 * points;

std::uint32_t at(std::uint32_t table, std::uint32_t index) { return table + 4 * index; }

// Z[n] = (X[2n], X[255 - 2n]).
void fold(std::uint8_t* rdram, std::uint32_t z, std::uint32_t x) {
    for (std::uint32_t n = 0; n < points; ++n) {
        vexo::store_f32(rdram, z + 8 * n, vexo::load_f32(rdram, at(x, 2 * n)));
        vexo::store_f32(rdram, z + 8 * n + 4, vexo::load_f32(rdram, at(x, coefficients - 1 - 2 * n)));
    }
}

// Z[n] = Z[n] x (cos[n] + i sin[n]).
void pre_twiddle(std::uint8_t* rdram, std::uint32_t z, std::uint32_t cos_table, std::uint32_t sin_table) {
    for (std::uint32_t n = 0; n < points; ++n) {
        const float re = vexo::load_f32(rdram, z + 8 * n);
        const float im = vexo::load_f32(rdram, z + 8 * n + 4);
        const float pc = vexo::load_f32(rdram, at(cos_table, n));
        const float ps = vexo::load_f32(rdram, at(sin_table, n));
        vexo::store_f32(rdram, z + 8 * n, re * pc - im * ps);
        vexo::store_f32(rdram, z + 8 * n + 4, im * pc + ps * re);
    }
}

void fft(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t z, std::uint32_t desc) {
    constexpr std::uint32_t inverse = static_cast<std::uint32_t>(-1);
    abi::call(rdram, ctx, acodec_fft,
              {z, vexo::load_u32(rdram, desc + fft_desc::points), inverse,
               vexo::load_u32(rdram, desc + fft_desc::cosTable), vexo::load_u32(rdram, desc + fft_desc::sinTable),
               vexo::load_u32(rdram, desc + fft_desc::bitrevTable)});
}

void build_tables(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, acodec_window_tables, {});
    vexo::store_u32(rdram, vars::fftDescInUse, abi::call(rdram, ctx, acodec_fft_tables, {points}));
    vexo::store_u16(rdram, vars::tablesBuilt, 1);
}

// The low 16 bits of the value truncated toward zero, without clipping.
std::uint16_t to_sample(float value) { return static_cast<std::uint16_t>(abi::truncate_to_s32(value)); }

}  // namespace

// a0 output block (256 s16), a1 decoder record.
GAME_FUNCTION(acodec_transform) {
    const std::uint32_t output = vexo::arg_u32(ctx, 0);
    const std::uint32_t record = vexo::arg_u32(ctx, 1);
    if (vexo::load_u16(rdram, vars::tablesBuilt) == 0) build_tables(rdram, ctx);

    abi::StackFrame frame(ctx, coefficients_bytes + complex_bytes);
    const std::uint32_t x = frame.at(0);
    const std::uint32_t z = frame.at(coefficients_bytes);
    abi::call(rdram, ctx, acodec_dequantize, {x, record + state::scale});
    fold(rdram, z, x);
    pre_twiddle(rdram, z, vars::preCos, vars::preSin);
    fft(rdram, ctx, z, vexo::load_u32(rdram, vars::fftDescInUse));

    const float gain = vexo::load_f32(rdram, data::output_gain);
    for (std::uint32_t n = 0; n < points; ++n) {
        const float re = vexo::load_f32(rdram, z + 8 * n);
        const float im = vexo::load_f32(rdram, z + 8 * n + 4);
        const float pr = vexo::load_f32(rdram, at(vars::postRe, n));
        const float pi = vexo::load_f32(rdram, at(vars::postIm, n));
        const float twiddled_re = re * pr - im * pi;
        const float twiddled_im = re * pi + im * pr;

        const float ov = vexo::load_f32(rdram, at(vars::overlap, n));
        const float pc = vexo::load_f32(rdram, at(vars::preCos, n));
        const float ps = vexo::load_f32(rdram, at(vars::preSin, n));
        vexo::store_u16(rdram, output + 4 * n, to_sample((twiddled_im * ps + ov * pc) * gain));
        vexo::store_u16(rdram, output + 2 * (coefficients - 1 - 2 * n), to_sample((ov * ps - twiddled_im * pc) * gain));
        vexo::store_f32(rdram, at(vars::overlap, n), twiddled_re);
    }
}

// The bodies of the two step functions are shorter than the redirect the mod system
// writes over an entry.

// a0 complex array, a1 the 256 floats.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(acodec_fold_input) { fold(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 128 complex values, a1 cosines, a2 sines.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(acodec_twiddle) {
    pre_twiddle(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2));
}

// f12 value; v0 = the 16-bit sample, sign-extended.
GAME_FUNCTION(acodec_float_to_pcm) {
    const float value = vexo::fpr_f32(ctx, 12);
    float shifted;
    if (value >= 0.0f) {
        shifted = value + vexo::load_f32(rdram, data::pcm_positive_offset);
        const float max = vexo::load_f32(rdram, data::pcm_max);
        if (shifted > max) shifted = max;
    } else {
        shifted = value - vexo::load_f32(rdram, data::pcm_negative_offset);
        const float min = vexo::load_f32(rdram, data::pcm_min);
        if (shifted < min) shifted = min;
    }
    vexo::return_s32(ctx, static_cast<std::int16_t>(abi::truncate_to_s32(shifted)));
}

}  // namespace game
