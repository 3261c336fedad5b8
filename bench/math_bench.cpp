// The game's matrix product followed by its conversion to the fixed-point form, as the
// drawing code runs them for every model: pairs per second through the RDRAM accessors,
// beside the same product and conversion on host floats (the limit).

#include <array>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

// Each matrix is sixteen floats of four bytes, so the four blocks sit 0x40 bytes apart.
constexpr std::uint32_t left_address = 0x80300000;
constexpr std::uint32_t right_address = 0x80300040;
constexpr std::uint32_t product_address = 0x80300080;
constexpr std::uint32_t fixed_address = 0x803000C0;
constexpr std::uint32_t affine_scale_words = 0x800FA208;  // scale, threshold per element
constexpr std::uint32_t stack_top = 0x80FF0000;

using Matrix = std::array<float, 16>;

constexpr Matrix left = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 12.5f, -3, 40, 1};
constexpr Matrix right = {1.5f, 0, 0.25f, 0, 0, 2, 0, 0, -0.25f, 0, 1.5f, 0, -7, 8.75f, 100, 1};

// The RDRAM range is reserved and filled once for the whole process; it is null when the
// reservation fails, and the benchmark then skips.
std::uint8_t* prepared_rdram() {
    static std::uint8_t* const rdram = [] {
        std::uint8_t* memory = vexo::reserve_rdram();
        if (memory != nullptr) {
            for (std::uint32_t i = 0; i < 16; ++i) {
                vexo::store_f32(memory, left_address + 4 * i, left[i]);
                vexo::store_f32(memory, right_address + 4 * i, right[i]);
            }
            // Twelve scale and threshold pairs, eight bytes apart, are stored at the table the
            // math routines read.
            for (std::uint32_t n = 0; n < 12; ++n) {
                vexo::store_f32(memory, affine_scale_words + 8 * n, 65536.0f);
                vexo::store_f32(memory, affine_scale_words + 8 * n + 4, 2147483648.0f);
            }
        }
        return memory;
    }();
    return rdram;
}

void BM_GameMatrixProductToFixed(benchmark::State& state) {
    std::uint8_t* rdram = prepared_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    MipsContext ctx;
    vexo::reset_context(ctx);
    // Registers are 64-bit and take 32-bit addresses sign-extended, so the stack top 0x80FF0000
    // becomes 0xFFFFFFFF80FF0000.
    vexo::set_fpu_64bit_mode(&ctx);
    ctx.gpr[vexo::reg::sp] = vexo::sign_extend(stack_top);
    for (auto _ : state) {
        // The arguments are set again before each call because the MIPS calling convention does
        // not preserve the argument registers; the product written at product_address is then the
        // source of the conversion.
        ctx.gpr[vexo::reg::a0] = vexo::sign_extend(product_address);
        ctx.gpr[vexo::reg::a1] = vexo::sign_extend(left_address);
        ctx.gpr[vexo::reg::a2] = vexo::sign_extend(right_address);
        game::math_mtx_mul(rdram, &ctx);
        ctx.gpr[vexo::reg::a0] = vexo::sign_extend(product_address);
        ctx.gpr[vexo::reg::a1] = vexo::sign_extend(fixed_address);
        game::math_mtx_f2l(rdram, &ctx);
        // Reading one fixed-point word back keeps the stores from being treated as unused.
        benchmark::DoNotOptimize(vexo::load_u32(rdram, fixed_address));
    }
    // kIsRate divides the iteration count by the elapsed time, which gives pairs per second.
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The same work on host arrays, the speed the translated pair is measured against.
void BM_HostMatrixProductToFixed_Limit(benchmark::State& state) {
    Matrix a = left;
    Matrix b = right;
    Matrix product{};
    std::array<std::uint32_t, 16> fixed{};
    for (auto _ : state) {
        // Hiding the inputs on every iteration stops the compiler from computing the constant
        // product only once.
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                // Row-major product with the additions grouped left to right, so the order of the
                // float sums stays fixed.
                product[4 * i + j] =
                    ((a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j]) + a[4 * i + 2] * b[8 + j]) + a[4 * i + 3] * b[12 + j];
            }
        }
        for (int i = 0; i < 4; ++i) {
            std::uint32_t e[3];
            for (int j = 0; j < 3; ++j)
                e[j] = static_cast<std::uint32_t>(static_cast<std::int32_t>(product[4 * i + j] * 65536.0f));
            // Words 0 to 7 pack the integer halves two elements per word, and words 8 to 15 hold
            // the matching fraction halves; the fourth element of each row is not converted, and
            // its integer half is written as 1 on the last row and 0 on the others.
            fixed[2 * i] = (e[0] & 0xFFFF0000) | (e[1] >> 16);
            fixed[8 + 2 * i] = (e[0] << 16) | (e[1] & 0xFFFF);
            fixed[2 * i + 1] = (e[2] & 0xFFFF0000) | (i == 3 ? 1 : 0);
            fixed[8 + 2 * i + 1] = e[2] << 16;
        }
        benchmark::DoNotOptimize(fixed.data());
        benchmark::ClobberMemory();
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_GameMatrixProductToFixed);
BENCHMARK(BM_HostMatrixProductToFixed_Limit);
