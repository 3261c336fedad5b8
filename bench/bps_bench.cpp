// Applying a BPS patch of mixed actions to a 32 MiB cartridge image, in MB/s of output, beside
// memcpy of the same size (the limit no patch can beat). The patch builds a fresh image, so a
// memcpy into a fresh buffer, page faults included, is shown as well.

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "testkit/bps_builder.hpp"
#include "vexo/mods/bps_patch.hpp"

namespace {

constexpr std::size_t image_size = 32u << 20;
constexpr std::size_t block_size = 64u << 10;

std::vector<std::uint8_t> image() {
    std::vector<std::uint8_t> bytes(image_size);
    for (std::size_t i = 0; i < image_size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return bytes;
}

// Every 64 KiB block: 32 KiB kept, 4 KiB new bytes, 16 KiB moved from 1 MiB further on, and a
// 12 KiB run repeating the block's last 16 bytes.
std::vector<std::uint8_t> mixed_patch() {
    testkit::BpsBuilder patch(image_size, image_size);
    const std::vector<std::uint8_t> fresh(4u << 10, 0x5A);
    std::uint64_t source_offset = 0;
    std::uint64_t target_offset = 0;
    for (std::uint64_t block = 0; block < image_size; block += block_size) {
        patch.source_read(32u << 10).target_read(fresh);
        const std::uint64_t moved_from = (block + (1u << 20)) % (image_size - (16u << 10));
        patch.source_copy(static_cast<std::int64_t>(moved_from - source_offset), 16u << 10);
        source_offset = moved_from + (16u << 10);
        const std::uint64_t run_from = block + (52u << 10) - 16;
        patch.target_copy(static_cast<std::int64_t>(run_from - target_offset), 12u << 10);
        target_offset = run_from + (12u << 10);
    }
    return patch.finish();
}

void BM_BpsPatchBesideMemcpy(benchmark::State& state) {
    const auto source = image();
    const auto patch = mixed_patch();
    std::vector<std::uint8_t> output;
    std::vector<std::uint8_t> copy(image_size);
    const auto megabytes_per_second = [](auto work) {
        return static_cast<double>(image_size) / fastest_round_seconds(5, work) / 1e6;
    };
    double patched = 0;
    double plain = 0;
    double fresh = 0;
    for (auto _ : state) {
        patched = megabytes_per_second([&] {
            if (vexo::mods::apply_bps_patch(source, patch, output) != vexo::mods::BpsResult::Applied) {
                state.SkipWithError("the patch did not apply");
            }
            benchmark::DoNotOptimize(output.data());
        });
        plain = megabytes_per_second([&] {
            std::memcpy(copy.data(), source.data(), image_size);
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
        fresh = megabytes_per_second([&] {
            std::vector<std::uint8_t> new_copy(source.begin(), source.end());
            benchmark::DoNotOptimize(new_copy.data());
        });
    }
    state.counters["patch_MBps"] = patched;
    state.counters["memcpy_MBps_limit"] = plain;
    state.counters["memcpy_fresh_MBps"] = fresh;
    state.counters["patch_share_of_memcpy"] = patched / plain;
    state.counters["patch_share_of_fresh_memcpy"] = patched / fresh;
}

}  // namespace

BENCHMARK(BM_BpsPatchBesideMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);
