// The transform's tables, built once per stream: the pre- and post-twiddle factors with
// the cleared overlap, and the FFT's cosine, sine and bit-reversal tables.

#include "../audio/acodec_records.hpp"
#include "../math/float_call.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace acodec;

// 0 .. n-1, then permuted by the in-place scan over interleaved indices: entry j ends as
// the bit reversal of j.
void build_bit_reversal(std::uint8_t* rdram, std::uint32_t table, std::int32_t n) {
    auto entry = [&](std::int32_t index) { return table + 4 * static_cast<std::uint32_t>(index); };
    for (std::int32_t i = 0; i < n; ++i) vexo::store_u32(rdram, entry(i), static_cast<std::uint32_t>(i));
    std::int32_t j = 1;
    for (std::int32_t i = 1; i < 2 * n; i += 2) {
        if (i < j) {
            const std::uint32_t a = vexo::load_u32(rdram, entry((i - 1) / 2));
            const std::uint32_t b = vexo::load_u32(rdram, entry((j - 1) / 2));
            vexo::store_u32(rdram, entry((i - 1) / 2), b);
            vexo::store_u32(rdram, entry((j - 1) / 2), a);
        }
        std::int32_t m = n;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
}

}  // namespace

GAME_FUNCTION(acodec_window_tables) {
    const float pre_step = vexo::load_f32(rdram, data::pre_step);
    const float pre_offset = vexo::load_f32(rdram, data::pre_offset);
    const float pre_scale = vexo::load_f32(rdram, data::pre_scale);
    for (std::uint32_t k = 0; k < points; ++k) {
        const float theta = (static_cast<float>(k) * pre_step + pre_offset) * pre_scale;
        vexo::store_f32(rdram, vars::preCos + 4 * k, math::call_f32(rdram, ctx, cosf, theta));
        vexo::store_f32(rdram, vars::preSin + 4 * k, math::call_f32(rdram, ctx, sinf, theta));
        vexo::store_f32(rdram, vars::overlap + 4 * k, 0.0f);
    }
    const float post_step = vexo::load_f32(rdram, data::post_step);
    for (std::uint32_t k = 0; k < points; ++k) {
        const float phi = static_cast<float>(k) * post_step;
        const float c = math::call_f32(rdram, ctx, cosf, phi);
        const float s = math::call_f32(rdram, ctx, sinf, phi);
        vexo::store_f32(rdram, vars::postRe + 4 * k, c + s);
        vexo::store_f32(rdram, vars::postIm + 4 * k, s - c);
    }
}

// a0 point count N; v0 = the descriptor's address.
GAME_FUNCTION(acodec_fft_tables) {
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t cos_table = vexo::load_u32(rdram, fft_desc_address + fft_desc::cosTable);
    const std::uint32_t sin_table = vexo::load_u32(rdram, fft_desc_address + fft_desc::sinTable);
    const float angle = vexo::load_f32(rdram, data::fft_angle);
    for (std::int32_t j = 0; j < n / 2; ++j) {
        const float a = static_cast<float>(j) * angle / static_cast<float>(n);
        const auto at = 4 * static_cast<std::uint32_t>(j);
        vexo::store_f32(rdram, cos_table + at, math::call_f32(rdram, ctx, cosf, a));
        vexo::store_f32(rdram, sin_table + at, -math::call_f32(rdram, ctx, sinf, a));
    }
    build_bit_reversal(rdram, vexo::load_u32(rdram, fft_desc_address + fft_desc::bitrevTable), n);
    vexo::store_u32(rdram, fft_desc_address + fft_desc::points, static_cast<std::uint32_t>(n));
    vexo::return_s32(ctx, static_cast<std::int32_t>(fft_desc_address));
}

// a0 table (u32 entries), a1 point count. The body is shorter than the redirect the mod
// system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(acodec_bitrev_table) {
    build_bit_reversal(rdram, vexo::arg_u32(ctx, 0), static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
}

}  // namespace game
