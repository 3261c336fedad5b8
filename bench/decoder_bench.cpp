// The transform audio decoder: blocks of 256 samples decoded per second, and how many
// times faster than a 22050 Hz stream plays them. The stream is synthetic: 3-bit codes of
// small coefficients over one code tree, with the game's cosine and sine building the
// transform tables at each open.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "../TranslatedFuncs/audio/acodec_records.hpp"
#include "../TranslatedFuncs/math/constants.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

using namespace game::acodec;

constexpr std::uint32_t stream_address = 0x80400000;
// Passed to the decoder's open as its third argument. It lies 16 bytes below the stream.
constexpr std::uint32_t word0_out = 0x803FFFF0;
constexpr std::uint32_t codebook_address = 0x80300000;
constexpr std::uint32_t tree_address = 0x80300100;
constexpr std::uint32_t fft_tables = 0x80301000;
constexpr std::uint32_t stack_top = 0x80FF0000;
// When this many blocks have been decoded, the decoder returns 0 and the loop reopens the stream.
constexpr std::uint32_t blocks_per_stream = 1000;
constexpr std::uint32_t sample_rate = 22050;
// 22050 / 256 ≈ 86.13 blocks of audio per second. x_realtime divides the block rate by this.
constexpr double blocks_per_second_of_audio = sample_rate / 256.0;

// A complete tree of depth 3: the 3-bit code c is leaf 7 + c, holding literal c - 4.
void put_code_tree(std::uint8_t* rdram) {
    // Inner nodes 0 to 6 each hold child indices 2n + 1 and 2n + 2 as two halfwords, 4 bytes per
    // node. Node 0 points to 1 and 2; node 6 points to 13 and 14.
    for (std::uint32_t node = 0; node < 7; ++node) {
        vexo::store_u16(rdram, tree_address + 4 * node, static_cast<std::uint16_t>(2 * node + 1));
        vexo::store_u16(rdram, tree_address + 4 * node + 2, static_cast<std::uint16_t>(2 * node + 2));
    }
    for (std::uint32_t code = 0; code < 8; ++code) {
        // Leaves 7 to 14 carry the leaf marker, then the literal code − 4. Code 0 gives −4 stored
        // as 0xFFFC, and code 7 gives 3.
        vexo::store_u16(rdram, tree_address + 4 * (7 + code), tree_node::leaf);
        vexo::store_u16(rdram, tree_address + 4 * (7 + code) + 2, static_cast<std::uint16_t>(code - 4));
    }
    vexo::store_u16(rdram, codebook_address + codebook::escapeWidth, 16);
    vexo::store_u32(rdram, codebook_address + codebook::tree, tree_address);
    vexo::store_u32(rdram, codebook_address + codebook::patterns, 0);
}

void put_tables(std::uint8_t* rdram) {
    for (std::uint32_t n = 0; n < 18; ++n) {
        // masks[n] = 2^n − 1 and sign_bits[n] = 2^(n − 1) for n = 0 to 17. For n = 3 that is mask
        // 7 and sign bit 4.
        vexo::store_u16(rdram, data::masks + 2 * n, static_cast<std::uint16_t>((1u << n) - 1));
        vexo::store_u16(rdram, data::sign_bits + 2 * n, static_cast<std::uint16_t>(n == 0 ? 0 : 1u << (n - 1)));
    }
    // Band ends 16, 32, up to 256: sixteen bands of sixteen coefficients each.
    for (std::uint32_t b = 0; b < 16; ++b) vexo::store_u16(rdram, data::band_ends + 2 * b, static_cast<std::uint16_t>(16 * (b + 1)));
    // divisor[i] = 2^(i / 4 − 4) with integer division. i = 0 to 3 give 1/16, i = 16 gives 1, and
    // i = 63 gives 2^11 = 2048.
    for (std::uint32_t i = 0; i < 64; ++i) vexo::store_f32(rdram, data::scale_divisors + 4 * i, std::ldexp(1.0f, static_cast<int>(i / 4) - 4));
    vexo::store_f32(rdram, data::pre_step, 1.0f);
    vexo::store_f32(rdram, data::pre_offset, 0.125f);
    vexo::store_f32(rdram, data::pre_scale, static_cast<float>(2 * std::numbers::pi / 256));
    // π / 128 equals the pre_scale value 2π / 256.
    vexo::store_f32(rdram, data::post_step, static_cast<float>(std::numbers::pi / 128));
    vexo::store_f32(rdram, data::fft_angle, static_cast<float>(2 * std::numbers::pi));
    vexo::store_f32(rdram, data::dequantize_gain, 64.0f);
    vexo::store_f32(rdram, data::output_gain, 1.0f);
    // The cosine, sine and bit-reverse tables lie 0x100 bytes apart from fft_tables.
    vexo::store_u32(rdram, fft_desc_address + fft_desc::cosTable, fft_tables);
    vexo::store_u32(rdram, fft_desc_address + fft_desc::sinTable, fft_tables + 0x100);
    vexo::store_u32(rdram, fft_desc_address + fft_desc::bitrevTable, fft_tables + 0x200);
    // Region 0 codes the scale differences, regions 1 and 2 the coefficients.
    const std::int32_t regions_layout[][3] = {{1, 0, 16}, {0, 0, 256}, {0, 256, 1 << 20}};
    // Each row is {scale-stream flag, start, length}. All three regions share the one codebook.
    for (std::uint32_t r = 0; r < 3; ++r) {
        const std::uint32_t at = regions + region::size * r;
        vexo::store_u32(rdram, at + region::scaleStream, static_cast<std::uint32_t>(regions_layout[r][0]));
        vexo::store_u32(rdram, at + region::start, static_cast<std::uint32_t>(regions_layout[r][1]));
        vexo::store_u32(rdram, at + region::length, static_cast<std::uint32_t>(regions_layout[r][2]));
        vexo::store_u32(rdram, at + region::codebook, codebook_address);
    }
    put_code_tree(rdram);
}

// The constants of the game's cosine and sine: Taylor coefficients and pi in two parts.
void put_trig_constants(std::uint8_t* rdram) {
    namespace cd = game::math::cos_data;
    namespace sd = game::math::sin_data;
    // The same four Taylor terms, −1/3!, 1/5!, −1/7! and 1/9!, go to both cosine and sine.
    const double coefficients[] = {-1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880};
    const double pi_high = 3.1415926218032837;
    for (std::uint32_t i = 0; i < 4; ++i) {
        vexo::store_f64(rdram, cd::p1 + 8 * i, coefficients[i]);
        vexo::store_f64(rdram, sd::s1 + 8 * i, coefficients[i]);
    }
    for (std::uint32_t inv_pi : {cd::inv_pi, sd::inv_pi}) vexo::store_f64(rdram, inv_pi, 1.0 / std::numbers::pi);
    for (std::uint32_t high : {cd::pi_high, sd::pi_high}) vexo::store_f64(rdram, high, pi_high);
    // The low part is π minus the high part, so the two together give π.
    for (std::uint32_t low : {cd::pi_low, sd::pi_low}) vexo::store_f64(rdram, low, std::numbers::pi - pi_high);
    vexo::store_f64(rdram, cd::half, 0.5);
    vexo::store_f64(rdram, cd::quadrant_offset, 0.5);
    vexo::store_f32(rdram, sd::round_up, 0.5f);
    vexo::store_f32(rdram, sd::round_down, 0.5f);
}

// Raw scale indices for the first block, then per block 16 zero differences and 256
// random 3-bit codes, most significant bit first.
void put_stream(std::uint8_t* rdram) {
    std::vector<bool> bits;
    auto put = [&](std::uint32_t value, unsigned width) {
        // Appends width bits, most significant first. put(4, 3) appends 1, 0, 0.
        for (unsigned i = width; i-- > 0;) bits.push_back(((value >> i) & 1) != 0);
    };
    // The fixed seed makes every run build the same stream.
    std::mt19937 random(1);
    // The first block begins with sixteen raw 6-bit scale indices, each 20.
    for (int band = 0; band < 16; ++band) put(20, 6);
    for (std::uint32_t block = 0; block < blocks_per_stream; ++block) {
        if (block != 0) {
            // Code 4 reaches leaf 11, whose literal is 4 − 4 = 0, so each later block repeats the
            // previous scales.
            for (int band = 0; band < 16; ++band) put(4, 3);
        }
        for (int k = 0; k < 256; ++k) put(random() % 8, 3);
    }
    vexo::store_u32(rdram, stream_address + stream::word0, 0);
    vexo::store_u32(rdram, stream_address + stream::blocks, blocks_per_stream);
    // The stream holds 96 + 768 bits for the first block and 48 + 768 for each of the other 999,
    // 816,048 bits in all. That is 51,003 words, and the 4 added words leave zero padding past the
    // last code.
    const std::uint32_t words = static_cast<std::uint32_t>(bits.size() / 16 + 4);
    for (std::uint32_t w = 0; w < words; ++w) {
        std::uint16_t word = 0;
        for (std::uint32_t i = 0; i < 16 && 16 * w + i < bits.size(); ++i) {
            // Bit i of each group goes to mask 0x8000 >> i, so the earliest bit lands in the
            // word's top bit.
            if (bits[16 * w + i]) word |= static_cast<std::uint16_t>(0x8000 >> i);
        }
        vexo::store_u16(rdram, stream_address + stream::bits + 2 * w, word);
    }
}

std::uint8_t* prepared_rdram() {
    // The lambda runs once. If reservation fails it returns null without writing any tables, and
    // the benchmark then skips.
    static std::uint8_t* const rdram = [] {
        std::uint8_t* memory = vexo::reserve_rdram();
        if (memory != nullptr) {
            put_tables(memory);
            put_trig_constants(memory);
            put_stream(memory);
        }
        return memory;
    }();
    return rdram;
}

void BM_AcodecDecodeBlock(benchmark::State& state) {
    std::uint8_t* rdram = prepared_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    MipsContext ctx;
    vexo::reset_context(ctx);
    // The FPU mode is set before open, so it holds for every call on this context.
    vexo::set_fpu_64bit_mode(&ctx);
    ctx.gpr[vexo::reg::sp] = vexo::sign_extend(stack_top);
    auto open = [&] {
        ctx.gpr[vexo::reg::a0] = vexo::sign_extend(stream_address);
        ctx.gpr[vexo::reg::a1] = sample_rate;
        ctx.gpr[vexo::reg::a2] = vexo::sign_extend(word0_out);
        game::acodec_open(rdram, &ctx);
    };
    // The first open happens outside the timed loop. Later reopens fall inside it, once every 1000
    // blocks.
    open();
    for (auto _ : state) {
        game::acodec_decode_block(rdram, &ctx);
        // A v0 of 0 is taken as the end of the stream. Reopening and decoding again keeps every
        // iteration at exactly one decoded block.
        if (ctx.gpr[vexo::reg::v0] == 0) {
            open();
            game::acodec_decode_block(rdram, &ctx);
        }
        benchmark::DoNotOptimize(ctx.gpr[vexo::reg::v0]);
    }
    const auto blocks = static_cast<double>(state.iterations());
    state.counters["blocks/s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
    // With kIsRate, blocks / 86.13 is divided by elapsed time. For example, 8,613 blocks a second
    // reads as 100 times real time.
    state.counters["x_realtime"] = benchmark::Counter(blocks / blocks_per_second_of_audio, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_AcodecDecodeBlock);
