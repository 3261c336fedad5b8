// Vertices through the RSP's vertex load (draw-data records, CPU clip and screen positions,
// scaled texture coordinates) beside a bare loop transforming the same positions by a 4 × 4
// matrix (the limit). The workload is begun afresh before each round.

#include <vector>

#include <benchmark/benchmark.h>

#include "device_free_state.hpp"
#include "fastest_round.hpp"
#include "vexo/memory.hpp"

namespace {

// Each reported figure is the fastest of five rounds, which keeps one slow round from moving the
// result.
constexpr int vertexRounds = 5;
// 2000 loads of 32 vertices each gives 64,000 vertices per round.
constexpr std::uint32_t loads = 2000;
constexpr std::uint32_t verticesPerLoad = 32;
// The vertices are written at 0x80000000 plus this offset, and setVertex is handed the bare
// offset.
constexpr std::uint32_t vertexAddress = 0x10000;

void BM_VertexLoad(benchmark::State& state) {
    std::vector<std::uint8_t> rdram(Lumora::State::rdramSize);
    // Each vertex takes 16 bytes: x = i, y = 2i and z = 100 at offsets 0, 2 and 4, and i << 5 at
    // offset 8. Vertex 3, for example, is (3, 6, 100) with 96 at offset 8. The bare loop rebuilds
    // the same positions.
    for (std::uint32_t i = 0; i < verticesPerLoad; ++i) {
        const std::uint32_t at = 0x80000000u + vertexAddress + 16 * i;
        vexo::store_u16(rdram.data(), at, static_cast<std::uint16_t>(i));
        vexo::store_u16(rdram.data(), at + 2, static_cast<std::uint16_t>(2 * i));
        vexo::store_u16(rdram.data(), at + 4, 100);
        vexo::store_u16(rdram.data(), at + 8, static_cast<std::uint16_t>(i << 5));
    }
    DeviceFreeState bench(rdram.data());
    Lumora::State& lumoraState = bench.state;
    Lumora::WorkloadQueue& queue = bench.queue;
    Lumora::RSP& rsp = lumoraState.rsp;
    // The same projection goes into both projection stacks and into the bare loop's mvp, so both
    // paths transform by one matrix.
    Lumora::Matrix4 projection = Lumora::Math::identityMatrix();
    projection[2][3] = -1.0f;
    projection[3][2] = -2.0f;
    projection[3][3] = 0.0f;
    // This translation moves vertex 3 from (3, 6, 100) to (4, 8, -200).
    rsp.modelViewStack[0] = Lumora::Math::translationMatrix({1, 2, -300, 1});
    rsp.mergedProjectionStack[0] = projection;
    rsp.projectionStack[0] = projection;
    rsp.viewportStack[0] = {{160, 120, 1}, 0, {160, 120, 0}, 0};
    rsp.textureScaleS = 0x8000;
    rsp.textureScaleT = 0x8000;

    // The count is computed in 64 bits before it is used as a loop bound and as a divisor.
    const std::uint64_t vertices = std::uint64_t{loads} * verticesPerLoad;
    // bare is allocated outside the timed rounds, so the bare loop measures only the transforms.
    std::vector<Lumora::Vector4> bare(vertices);
    for (auto _ : state) {
        // frame restarts at 0 in each iteration, so the rounds begin frames 1 to 5, each on a
        // fresh workload.
        std::uint64_t frame = 0;
        const double loaded = fastest_round_seconds(vertexRounds, [&] {
            queue.currentWorkload().begin(++frame);
            // Both flags are raised before every round, so each round pays for the matrix update
            // that a first load after a change costs.
            rsp.modelViewProjectionChanged = 1;
            rsp.projectionChanged = 1;
            for (std::uint32_t i = 0; i < loads; ++i) rsp.setVertex(vertexAddress, verticesPerLoad, 0);
            benchmark::DoNotOptimize(queue.currentWorkload().drawData.posScreen.data());
        });
        const Lumora::Matrix4 mvp = Lumora::Math::multiply(rsp.modelViewStack[0], projection);
        const double transformed = fastest_round_seconds(vertexRounds, [&] {
            for (std::uint64_t v = 0; v < vertices; ++v) {
                // v % 32 replays the 32 vertices in the same order as the 2000 loads.
                const auto i = static_cast<float>(v % verticesPerLoad);
                bare[v] = Lumora::Math::transform({i, 2 * i, 100.0f, 1.0f}, mvp);
            }
            benchmark::ClobberMemory();
        });
        state.counters["vertices_per_s"] = static_cast<double>(vertices) / loaded;
        state.counters["bare_transform_per_s_limit"] = static_cast<double>(vertices) / transformed;
        // A result above 1 means the load is slower than the bare transform: 4 ms against 1 ms
        // gives 4.
        state.counters["ratio_to_limit"] = loaded / transformed;
    }
}

}  // namespace

// Iterations(1) runs a single pass, because the repetition happens inside fastest_round_seconds.
BENCHMARK(BM_VertexLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
