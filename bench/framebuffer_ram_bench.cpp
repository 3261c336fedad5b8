// The byte swap of a framebuffer's RDRAM rows into the console's order, as every upload of
// a framebuffer to the GPU stages them: a 640 × 480 32-bit image, in GB/s, beside memcpy of
// the same bytes (the limit). Each figure is the fastest of several rounds, timed beside
// its limit in the same run.

#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "lumora/frame/framebuffer.hpp"
#include "lumora/interpreter/rdram_view.hpp"

namespace {

constexpr std::uint32_t imageWidth = 640;
constexpr std::uint32_t imageHeight = 480;
constexpr std::uint32_t imageBytes = imageWidth * imageHeight * 4;
constexpr std::uint32_t imageAddress = 0x100000;
constexpr int rounds = 20;
constexpr int copiesPerRound = 20;

void BM_FramebufferRDRAMSwap(benchmark::State& state) {
    std::vector<std::uint8_t> rdram(imageAddress + imageBytes);
    for (std::size_t i = 0; i < rdram.size(); ++i) rdram[i] = static_cast<std::uint8_t>(i * 131 + 7);
    const Lumora::RDRAMView view(rdram.data(), rdram.size());
    Lumora::Framebuffer framebuffer;
    framebuffer.address = imageAddress;
    framebuffer.siz = 3;
    framebuffer.width = imageWidth;
    framebuffer.height = imageHeight;
    framebuffer.stageRAM(view, 0, imageHeight);
    std::vector<std::uint8_t> destination(imageBytes);
    for (auto _ : state) {
        const double swapped = fastest_round_seconds(rounds, [&] {
            for (int i = 0; i < copiesPerRound; ++i) {
                framebuffer.stageRAM(view, 0, imageHeight);
                benchmark::ClobberMemory();
            }
        });
        const double copied = fastest_round_seconds(rounds, [&] {
            for (int i = 0; i < copiesPerRound; ++i) {
                std::memcpy(destination.data(), rdram.data() + imageAddress, imageBytes);
                benchmark::ClobberMemory();
            }
        });
        const double bytes = double{imageBytes} * copiesPerRound;
        state.counters["swap_GB_per_s"] = bytes / swapped / 1e9;
        state.counters["memcpy_GB_per_s_limit"] = bytes / copied / 1e9;
        state.counters["ratio_to_limit"] = swapped / copied;
    }
}

}  // namespace

BENCHMARK(BM_FramebufferRDRAMSwap)->Iterations(1)->Unit(benchmark::kMillisecond);
