// The transform's tables and its standalone steps.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "../audio/acodec_records.hpp"
#include "acodec_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace acodec_test {
namespace {

using namespace game::acodec;

// Scratch area that the transform steps read from and write to.
constexpr std::uint32_t work = 0x80390000;
// Holds 256 input floats, or the cosine table at floats and the sine table at floats + 0x200.
constexpr std::uint32_t floats = 0x80391000;

// Reverses the low `width` bits of value. For example, width 3 turns 6 (110) into 3 (011), and
// width 7 turns 1 into 64.
unsigned reversed(unsigned value, unsigned width) {
    unsigned result = 0;
    for (unsigned i = 0; i < width; ++i) result |= ((value >> i) & 1) << (width - 1 - i);
    return result;
}

class AcodecTransformTest : public AcodecTest {};

TEST_F(AcodecTransformTest, FftTablesHoldCosinesNegatedSinesAndTheBitReversal) {
    // For N = 128 the cosine and sine tables hold N/2 = 64 entries each, and the bit-reversal
    // table holds 128 entries of 7 bits.
    call(game::acodec_fft_tables, {128});
    EXPECT_EQ(v0(), fft_desc_address);
    EXPECT_EQ(u32_at(fft_desc_address + fft_desc::points), 128u);
    const float angle = static_cast<float>(2 * std::numbers::pi);
    for (std::uint32_t j = 0; j < 64; ++j) {
        // The same float expression as acodec_fft_tables (j x angle / N), so the exact equality
        // checks below hold only if the two compute it in the same order.
        const float a = static_cast<float>(j) * angle / 128.0f;
        EXPECT_EQ(f32_at(cos_table + 4 * j), std::cos(a)) << j;
        EXPECT_EQ(f32_at(sin_table + 4 * j), -std::sin(a)) << j;
    }
    for (std::uint32_t j = 0; j < 128; ++j) EXPECT_EQ(u32_at(bitrev_table + 4 * j), reversed(j, 7)) << j;
}

TEST_F(AcodecTransformTest, BitReversalTableOfAnySize) {
    for (unsigned bits : {1u, 3u, 4u, 9u}) {
        const unsigned n = 1u << bits;
        call(game::acodec_bitrev_table, {work, n});
        for (std::uint32_t j = 0; j < n; ++j) ASSERT_EQ(u32_at(work + 4 * j), reversed(j, bits)) << n << ":" << j;
    }
}

TEST_F(AcodecTransformTest, FftComputesThePositiveExponentTransformForDirectionMinusOne) {
    call(game::acodec_fft_tables, {128});
    std::mt19937 random(9);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<std::complex<double>> input(128);
    for (std::uint32_t n = 0; n < 128; ++n) {
        input[n] = {value(random), value(random)};
        put_f32(work + 8 * n, static_cast<float>(input[n].real()));
        put_f32(work + 8 * n + 4, static_cast<float>(input[n].imag()));
    }
    // Complex values are interleaved, with the real part at 8n and the imaginary part at 8n + 4.
    // Direction -1 gives the sum of x[n] x e^(+2 pi i n k / N), checked within 1e-4.
    call(game::acodec_fft, {work, 128, -1, cos_table, sin_table, bitrev_table});
    for (std::uint32_t k = 0; k < 128; ++k) {
        std::complex<double> sum;
        for (std::uint32_t n = 0; n < 128; ++n) sum += input[n] * std::polar(1.0, 2 * std::numbers::pi * n * k / 128);
        EXPECT_NEAR(f32_at(work + 8 * k), sum.real(), 1e-4) << k;
        EXPECT_NEAR(f32_at(work + 8 * k + 4), sum.imag(), 1e-4) << k;
    }
}

TEST_F(AcodecTransformTest, FftThroughADescriptor) {
    std::vector<std::uint32_t> seen;
    // The fake captures a0 to a3 and the fifth and sixth arguments, which sit on the stack at sp +
    // 0x10 and sp + 0x14.
    fake(game::acodec_fft, [&](std::uint8_t* ram, MipsContext* c) {
        for (unsigned i = 0; i < 4; ++i) seen.push_back(static_cast<std::uint32_t>(c->gpr[4 + i]));
        const auto sp = static_cast<std::uint32_t>(c->gpr[29]);
        seen.push_back(vexo::load_u32(ram, sp + 0x10));
        seen.push_back(vexo::load_u32(ram, sp + 0x14));
    });
    put_u32(fft_desc_address + fft_desc::points, 64);
    // acodec_fft_desc reads the point count and the three table addresses from the descriptor. It
    // passes the direction (1 here) through unchanged as fft's third argument.
    call(game::acodec_fft_desc, {work, fft_desc_address, 1});
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{work, 64, 1, cos_table, sin_table, bitrev_table}));
}

TEST_F(AcodecTransformTest, FoldAndTwiddleSteps) {
    for (std::uint32_t k = 0; k < 256; ++k) put_f32(floats + 4 * k, static_cast<float>(k) + 0.5f);
    // The fold pairs even input 2n as the real part with input 255 - 2n as the imaginary part. For
    // example, n = 0 gives 0.5 + 255.5i.
    call(game::acodec_fold_input, {work, floats});
    for (std::uint32_t n = 0; n < 128; ++n) {
        ASSERT_EQ(f32_at(work + 8 * n), static_cast<float>(2 * n) + 0.5f);
        ASSERT_EQ(f32_at(work + 8 * n + 4), static_cast<float>(255 - 2 * n) + 0.5f);
    }
    const std::uint32_t cosines = floats;
    const std::uint32_t sines = floats + 0x200;
    for (std::uint32_t n = 0; n < 128; ++n) {
        put_f32(cosines + 4 * n, std::cos(0.1f * static_cast<float>(n)));
        put_f32(sines + 4 * n, std::sin(0.1f * static_cast<float>(n)));
    }
    // The twiddle multiplies each complex value in place by cosines[n] + i x sines[n].
    call(game::acodec_twiddle, {work, cosines, sines});
    for (std::uint32_t n = 0; n < 128; ++n) {
        const float re = static_cast<float>(2 * n) + 0.5f;
        const float im = static_cast<float>(255 - 2 * n) + 0.5f;
        const float pc = std::cos(0.1f * static_cast<float>(n));
        const float ps = std::sin(0.1f * static_cast<float>(n));
        ASSERT_EQ(f32_at(work + 8 * n), re * pc - im * ps);
        ASSERT_EQ(f32_at(work + 8 * n + 4), im * pc + ps * re);
    }
}

TEST_F(AcodecTransformTest, DequantizeDividesByTheBandsDivisorAndZeroesTheTail) {
    const std::uint32_t record = state_address;
    for (std::uint32_t b = 0; b < 16; ++b) put_u16(record + state::scale + 2 * b, static_cast<std::uint16_t>(b * 3));
    // k x 37 - 4000 wraps to 16 bits and is read back as signed. For example, k = 0 gives -4000.
    for (std::uint32_t k = 0; k < 256; ++k) put_u16(record + state::coef + 2 * k, static_cast<std::uint16_t>(k * 37 - 4000));
    // Prefilling with 99 shows that every entry, including the tail, is overwritten.
    for (std::uint32_t k = 0; k < 256; ++k) put_f32(floats + 4 * k, 99.0f);
    call(game::acodec_dequantize, {floats, record + state::scale});
    EXPECT_EQ(v0(), 1u);
    std::uint32_t k = 0;
    for (std::uint32_t b = 0; b < 16; ++b) {
        // Band b's scale index (here b x 3) selects its divisor from scale_divisors.
        const float divisor = f32_at(data::scale_divisors + 4 * (b * 3));
        // Band b covers the coefficients from the previous band's end up to band_ends[b].
        // Everything past the last band's end must become 0.
        for (; k < u16_at(data::band_ends + 2 * b); ++k) {
            const auto coef = static_cast<float>(static_cast<std::int16_t>(k * 37 - 4000));
            ASSERT_EQ(f32_at(floats + 4 * k), coef / divisor * f32_at(data::dequantize_gain)) << k;
        }
    }
    for (; k < 256; ++k) ASSERT_EQ(f32_at(floats + 4 * k), 0.0f) << k;
}

TEST_F(AcodecTransformTest, FloatToSampleAddsOffsetsAndLimits) {
    put_f32(data::pcm_positive_offset, 0.5f);
    put_f32(data::pcm_max, 32767.0f);
    put_f32(data::pcm_negative_offset, 0.5f);
    put_f32(data::pcm_min, -32768.0f);
    const struct {
        float in;
        std::int32_t out;
    } cases[] = {{1.4f, 1}, {1.6f, 2}, {-1.4f, -1}, {-1.6f, -2}, {0.0f, 0}, {40000.0f, 32767}, {-40000.0f, -32768}};
    for (const auto& c : cases) {
        // The input goes in f12, the first float argument register.
        set_f12(c.in);
        call(game::acodec_float_to_pcm);
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.out) << c.in;
    }
}

}  // namespace
}  // namespace acodec_test
