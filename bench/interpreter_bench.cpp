// Reads through the renderer's checked view of RDRAM beside the same reads without checks
// (the limit): 32-bit words, 64-byte fixed-point matrices converted to floats, and 4 KiB
// bulk copies in the console's byte order beside memcpy of the same bytes. Each figure is
// the fastest of several rounds, timed beside its limit in the same run.

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "lumora/interpreter/rdram_view.hpp"
#include "lumora/interpreter/renderer_math.hpp"
#include "vexo/memory.hpp"

namespace {

// 8 MiB, so the benchmarks cover 2,097,152 words, 131,072 matrices of 64 bytes and 2,048 copies of
// 4 KiB.
constexpr std::uint32_t sandboxSize = 8u << 20;
constexpr int rounds = 5;

std::vector<std::uint8_t> sandbox() {
    std::vector<std::uint8_t> bytes(sandboxSize);
    // The byte pattern changes with the index, so the summed words and converted matrices are not
    // constant.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}

// Rates are items per second; a ratio_to_limit above 1 tells how many times slower the checked
// read is, e.g. 0.012 s checked beside 0.010 s plain gives 1.2.
void report(benchmark::State& state, double checkedSeconds, double plainSeconds, double items) {
    state.counters["checked_per_s"] = items / checkedSeconds;
    state.counters["plain_per_s_limit"] = items / plainSeconds;
    state.counters["ratio_to_limit"] = checkedSeconds / plainSeconds;
}

void BM_CheckedWords(benchmark::State& state) {
    auto bytes = sandbox();
    // Every offset read below stays inside the size given to the view.
    const Lumora::RDRAMView view(bytes.data(), bytes.size());
    constexpr std::uint32_t words = sandboxSize / 4;
    for (auto _ : state) {
        // The sum is shared by both timed paths and is only kept alive through DoNotOptimize; its
        // value is never checked.
        std::uint32_t sum = 0;
        const double checked = fastest_round_seconds(rounds, [&] {
            for (std::uint32_t i = 0; i < words; ++i) sum += view.readU32(i * 4);
            benchmark::DoNotOptimize(sum);
        });
        const double plain = fastest_round_seconds(rounds, [&] {
            for (std::uint32_t i = 0; i < words; ++i) {
                std::uint32_t word;
                // memcpy into a local is a portable unaligned load in host byte order, with no
                // bounds check.
                std::memcpy(&word, bytes.data() + i * 4, 4);
                sum += word;
            }
            benchmark::DoNotOptimize(sum);
        });
        report(state, checked, plain, words);
    }
}

void BM_CheckedMatrices(benchmark::State& state) {
    auto bytes = sandbox();
    const Lumora::RDRAMView view(bytes.data(), bytes.size());
    // Both paths step through the sandbox 64 bytes per matrix.
    constexpr std::uint32_t matrices = sandboxSize / Lumora::RDRAMView::fixedMatrixBytes;
    float out[16];
    for (auto _ : state) {
        const double checked = fastest_round_seconds(rounds, [&] {
            for (std::uint32_t i = 0; i < matrices; ++i) {
                view.readMatrix(i * 64, out);
                benchmark::DoNotOptimize(out);
            }
        });
        const double plain = fastest_round_seconds(rounds, [&] {
            for (std::uint32_t i = 0; i < matrices; ++i) {
                Lumora::FixedMatrix fixed;
                // The plain path passes the vexo loads the offset plus 0x80000000, while
                // readMatrix receives the bare offset.
                const std::uint32_t game = 0x80000000u + i * 64;
                for (std::uint32_t e = 0; e < 16; ++e) {
                    // A matrix holds sixteen signed 16-bit integer parts followed, at byte 32, by
                    // sixteen unsigned 16-bit fractions, which fixedToFloatMatrix combines into
                    // sixteen floats.
                    fixed.integer[e] = vexo::load_s16(bytes.data(), game + 2 * e);
                    fixed.fraction[e] = vexo::load_u16(bytes.data(), game + 32 + 2 * e);
                }
                Lumora::Math::fixedToFloatMatrix(fixed, out);
                benchmark::DoNotOptimize(out);
            }
        });
        report(state, checked, plain, matrices);
    }
}

void BM_CheckedBulkCopies(benchmark::State& state) {
    auto bytes = sandbox();
    const Lumora::RDRAMView view(bytes.data(), bytes.size());
    constexpr std::uint32_t copySize = 4096;
    constexpr std::uint32_t copies = sandboxSize / copySize;
    std::vector<std::uint8_t> destination(copySize);
    for (auto _ : state) {
        const double checked = fastest_round_seconds(rounds, [&] {
            for (std::uint32_t i = 0; i < copies; ++i) {
                view.copyConsoleBytes(i * copySize, destination.data(), copySize);
                // ClobberMemory makes each copy count as written, so the compiler cannot merge or
                // drop the repeated copies into the same destination.
                benchmark::ClobberMemory();
            }
        });
        const double plain = fastest_round_seconds(rounds, [&] {
            for (std::uint32_t i = 0; i < copies; ++i) {
                std::memcpy(destination.data(), bytes.data() + i * copySize, copySize);
                benchmark::ClobberMemory();
            }
        });
        report(state, checked, plain, copies);
        // Bytes per second from 2,048 copies of 4,096 bytes, that is, 8 MiB divided by the fastest
        // checked round.
        state.counters["checked_bytes_per_s"] = copies * double{copySize} / checked;
    }
}

}  // namespace

BENCHMARK(BM_CheckedWords)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedMatrices)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedBulkCopies)->Iterations(1)->Unit(benchmark::kMillisecond);
