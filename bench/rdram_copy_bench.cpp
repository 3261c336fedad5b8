// Moving 1 MiB between RDRAM and a plain byte stream with the byte rule, beside plain
// memcpy of the same size (the limit) and a byte-at-a-time loop (the naive form).

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace {

// 1 MiB, 1,048,576 bytes. Starting at rdram_addr, the copies cover 0x80100000 up to, but not
// including, 0x80200000.
constexpr std::size_t copy_size = 1 << 20;
constexpr std::uint32_t rdram_addr = 0x80100000;

// The function-local static reserves the range once, on first use, and every benchmark here shares
// it. When the reservation fails it stays null, and ready() skips the benchmark.
std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = vexo::reserve_rdram();
    return rdram;
}

std::vector<std::uint8_t> stream() {
    std::vector<std::uint8_t> bytes(copy_size);
    // 131 is odd, so i * 131 mod 256 takes every byte value once in each run of 256 bytes.
    for (std::size_t i = 0; i < copy_size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}

bool ready(benchmark::State& state) {
    if (bench_rdram() != nullptr) return true;
    state.SkipWithError("could not reserve the RDRAM range");
    return false;
}

void BM_CopyToRdram(benchmark::State& state) {
    if (!ready(state)) return;
    const auto source = stream();
    for (auto _ : state) {
        vexo::copy_to_rdram(bench_rdram(), rdram_addr, source.data(), copy_size);
        // ClobberMemory keeps the stores into RDRAM from being dropped as unobserved.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * copy_size);
}

void BM_CopyFromRdram(benchmark::State& state) {
    if (!ready(state)) return;
    const auto source = stream();
    // Seeded once, before timing, so every read-back copies the known pattern.
    vexo::copy_to_rdram(bench_rdram(), rdram_addr, source.data(), copy_size);
    std::vector<std::uint8_t> destination(copy_size);
    for (auto _ : state) {
        vexo::copy_from_rdram(destination.data(), bench_rdram(), rdram_addr, copy_size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * copy_size);
}

void BM_Memcpy(benchmark::State& state) {
    const auto source = stream();
    std::vector<std::uint8_t> destination(copy_size);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), copy_size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * copy_size);
}

void BM_BytewiseToRdram(benchmark::State& state) {
    if (!ready(state)) return;
    const auto source = stream();
    std::uint8_t* rdram = bench_rdram();
    for (auto _ : state) {
        for (std::size_t i = 0; i < copy_size; ++i) {
            // One store_u8 call per address, 1,048,576 calls per iteration. rdram_addr + i peaks
            // at 0x801FFFFF, which fits in 32 bits.
            vexo::store_u8(rdram, static_cast<std::uint32_t>(rdram_addr + i), source[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * copy_size);
}

void BM_BytewiseFromRdram(benchmark::State& state) {
    if (!ready(state)) return;
    const auto source = stream();
    const std::uint8_t* rdram = bench_rdram();
    vexo::copy_to_rdram(bench_rdram(), rdram_addr, source.data(), copy_size);
    std::vector<std::uint8_t> destination(copy_size);
    for (auto _ : state) {
        for (std::size_t i = 0; i < copy_size; ++i) {
            destination[i] = vexo::load_u8(rdram, static_cast<std::uint32_t>(rdram_addr + i));
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * copy_size);
}

// Both copies beside memcpy of the same size, each the fastest of many rounds; the goal is
// at least 60 % of memcpy's rate both ways.
void BM_CopiesBesideMemcpy(benchmark::State& state) {
    if (!ready(state)) return;
    const auto source = stream();
    std::vector<std::uint8_t> destination(copy_size);
    std::uint8_t* rdram = bench_rdram();
    // Takes the fastest of 300 rounds. A 20 µs round, for example, gives 1,048,576 / 20e-6 / 1e9 ≈
    // 52.4 GB/s.
    const auto gigabytes_per_second = [](auto copy) {
        const double seconds = fastest_round_seconds(300, [&] {
            copy();
            benchmark::ClobberMemory();
        });
        return static_cast<double>(copy_size) / seconds / 1e9;
    };
    double into = 0;
    double out_of = 0;
    double plain = 0;
    for (auto _ : state) {
        into = gigabytes_per_second([&] { vexo::copy_to_rdram(rdram, rdram_addr, source.data(), copy_size); });
        out_of = gigabytes_per_second([&] { vexo::copy_from_rdram(destination.data(), rdram, rdram_addr, copy_size); });
        plain = gigabytes_per_second([&] { std::memcpy(destination.data(), source.data(), copy_size); });
    }
    state.counters["into_rdram_GBps"] = into;
    state.counters["out_of_rdram_GBps"] = out_of;
    state.counters["memcpy_GBps"] = plain;
    // A share of 1.0 equals memcpy's rate. The goal is met when both shares reach goal_share_min.
    state.counters["into_share"] = into / plain;
    state.counters["out_of_share"] = out_of / plain;
    state.counters["goal_share_min"] = 0.6;
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_CopyToRdram);
BENCHMARK(BM_CopyFromRdram);
BENCHMARK(BM_BytewiseToRdram);
BENCHMARK(BM_BytewiseFromRdram);
// Three iterations of three measurements each; the counters keep the last iteration's figures.
BENCHMARK(BM_CopiesBesideMemcpy)->Iterations(3);
