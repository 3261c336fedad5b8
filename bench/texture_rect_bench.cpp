// Texture rectangles through the State, each its own draw call stored in the workload,
// beside memcpy of the stored draw-call record (the limit). The workload is begun afresh
// before each round, so every round stores into storage the earlier rounds grew.

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "device_free_state.hpp"
#include "fastest_round.hpp"

namespace {

constexpr int rectangleRounds = 5;
constexpr std::uint32_t rectangles = 20000;

void BM_TextureRectangles(benchmark::State& state) {
    std::vector<std::uint8_t> rdram(Lumora::State::rdramSize);
    DeviceFreeState bench(rdram.data());
    Lumora::State& lumoraState = bench.state;
    Lumora::WorkloadQueue& queue = bench.queue;
    Lumora::RDP& rdp = lumoraState.rdp;
    rdp.setScissor(0, 0, 0, 1280, 960);
    rdp.setCombine(1u << 5);
    rdp.setTile(0, 0, 2, 8, 0, 0, 0, 0, 5, 5, 0, 0);
    rdp.setTileSize(0, 0, 0, 31 << 2, 31 << 2);

    std::vector<Lumora::DrawCall> copies(rectangles);
    const Lumora::DrawCall record = lumoraState.drawCall;
    std::uint64_t workloadId = 0;
    for (auto _ : state) {
        const double drawn = fastest_round_seconds(rectangleRounds, [&] {
            queue.currentWorkload().begin(++workloadId);
            rdp.setColorImage(0, 2, 320, 0x100000);
            for (std::uint32_t i = 0; i < rectangles; ++i) {
                const auto x = static_cast<std::int32_t>(i % 280) * 4;
                rdp.texRect(x, 40, x + 128, 168, 0, 0, 0, 1 << 10, 1 << 10, false);
            }
            lumoraState.flush();
            benchmark::DoNotOptimize(queue.currentWorkload().drawCallCount);
        });
        const double copied = fastest_round_seconds(rectangleRounds, [&] {
            for (std::uint32_t i = 0; i < rectangles; ++i) {
                std::memcpy(&copies[i], &record, sizeof record);
                benchmark::ClobberMemory();
            }
        });
        state.counters["texrects_per_s"] = rectangles / drawn;
        state.counters["draw_call_memcpy_per_s_limit"] = rectangles / copied;
        state.counters["ratio_to_limit"] = drawn / copied;
    }
}

}  // namespace

BENCHMARK(BM_TextureRectangles)->Iterations(1)->Unit(benchmark::kMillisecond);
