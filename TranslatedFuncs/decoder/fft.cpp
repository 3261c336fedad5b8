// The decoder's radix-2 FFT, in place on {re, im} f32 pairs in RDRAM, with the twiddle
// factors taken from the descriptor's cosine and sine tables.

#include "../audio/acodec_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// One complex element as stored: real part at offset 0, imaginary at offset 4, eight bytes each.
struct Complex {
    float re;
    float im;
};

Complex load_complex(const std::uint8_t* rdram, std::uint32_t data, std::int32_t index) {
    const std::uint32_t at = data + 8 * static_cast<std::uint32_t>(index);
    return {vexo::load_f32(rdram, at), vexo::load_f32(rdram, at + 4)};
}

void store_complex(std::uint8_t* rdram, std::uint32_t data, std::int32_t index, Complex value) {
    const std::uint32_t at = data + 8 * static_cast<std::uint32_t>(index);
    vexo::store_f32(rdram, at, value.re);
    vexo::store_f32(rdram, at + 4, value.im);
}

}  // namespace

// a0 complex array, a1 N, a2 direction, a3 cosine table, stack words 0 and 1 the sine and
// bit-reversal tables.
GAME_FUNCTION(acodec_fft) {
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    // Becomes a float sign on the sine table, so -1 conjugates the twiddles, as acodec_transform's
    // inverse call uses.
    const auto direction = static_cast<float>(static_cast<std::int32_t>(vexo::arg_u32(ctx, 2)));
    const std::uint32_t cos_table = vexo::arg_u32(ctx, 3);
    const std::uint32_t sin_table = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t bitrev_table = vexo::stack_arg_u32(rdram, ctx, 1);

    // Reorders by the bit-reversal table, swapping each pair only when j < r so no pair is swapped
    // back.
    for (std::int32_t j = 0; j < n; ++j) {
        const auto r = static_cast<std::int32_t>(vexo::load_u32(rdram, bitrev_table + 4 * static_cast<std::uint32_t>(j)));
        if (j < r) {
            const Complex a = load_complex(rdram, data, j);
            store_complex(rdram, data, j, load_complex(rdram, data, r));
            store_complex(rdram, data, r, a);
        }
    }
    // Butterfly stages of half-size 1, 2, 4 up to n/2; e.g. n = 128 gives seven stages.
    for (std::int32_t half = 1; half <= n / 2; half *= 2) {
        // The tables span a full n, so butterfly g reads entry g x step; e.g. n = 128, half = 4
        // gives step 16 and entries 0, 16, 32, 48.
        const std::int32_t step = n / (2 * half);
        for (std::int32_t g = 0; g < half; ++g) {
            const auto at = 4 * static_cast<std::uint32_t>(g * step);
            const float wr = vexo::load_f32(rdram, cos_table + at);
            const float wi = direction * vexo::load_f32(rdram, sin_table + at);
            // Every butterfly sharing twiddle g, spaced 2 x half apart.
            for (std::int32_t k = g; k < n; k += 2 * half) {
                const Complex top = load_complex(rdram, data, k);
                const Complex bottom = load_complex(rdram, data, k + half);
                // t = w x bottom with w = wr + i wi; top + t and top - t are written back in
                // place.
                const float t_re = wr * bottom.re - wi * bottom.im;
                const float t_im = bottom.re * wi + wr * bottom.im;
                store_complex(rdram, data, k + half, {top.re - t_re, top.im - t_im});
                store_complex(rdram, data, k, {top.re + t_re, top.im + t_im});
            }
        }
    }
}

// a0 complex array, a1 descriptor, a2 direction.
GAME_FUNCTION(acodec_fft_desc) {
    using namespace acodec;
    const std::uint32_t data = vexo::arg_u32(ctx, 0);
    const std::uint32_t desc = vexo::arg_u32(ctx, 1);
    const std::uint32_t direction = vexo::arg_u32(ctx, 2);
    // Unpacks the descriptor's point count and tables and forwards the caller's direction.
    abi::call(rdram, ctx, acodec_fft,
              {data, vexo::load_u32(rdram, desc + fft_desc::points), direction,
               vexo::load_u32(rdram, desc + fft_desc::cosTable), vexo::load_u32(rdram, desc + fft_desc::sinTable),
               vexo::load_u32(rdram, desc + fft_desc::bitrevTable)});
}

}  // namespace game
