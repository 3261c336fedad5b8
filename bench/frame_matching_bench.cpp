// Frame matching on the workload thread: the time to gather a game frame and match it against
// the previous one, with 2,000 world transforms and 4,000 tiles a frame, beside the 16.7 ms a
// 60 Hz display gives each output frame; and the radix sort of pair lists shaped like the
// matcher's beside std::sort and std::unique of the same lists.
//
// The scene draws every transform with its own draw call over two tiles; four draws at a time
// share their render state, as a game's repeated objects do, so each run of equal draw keys
// offers 4 × 4 transform pairs and 32 tile pairs.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "lumora/buffer_uploader.hpp"
#include "lumora/frame/frame_matching.hpp"
#include "lumora/frame/game_frame.hpp"
#include "lumora/frame/workload_queue.hpp"

namespace {

using namespace Lumora;

constexpr std::uint32_t transformCount = 2000;
constexpr std::uint32_t tilesPerDraw = 2;
constexpr std::uint32_t drawsPerState = 4;

void fillWorkload(Workload& workload, float offset) {
    workload.reset();
    workload.addFramebufferPair(0x100000, 0, 2, 320, 0);
    DrawData& d = workload.drawData;
    FramebufferPair& pair = workload.framebufferPairs[0];
    pair.addProjection(0, Projection::Perspective);
    for (std::uint32_t i = 0; i < transformCount; ++i) {
        Matrix4 world = Math::identityMatrix();
        world[3] = {static_cast<float>(i % 50) * 10.0f + offset, static_cast<float>(i / 50) * 10.0f, 0.0f, 1.0f};
        d.worldTransforms.push_back(world);
        d.worldGroupIndices.push_back(0);
        d.worldVertexStarts.push_back(0);
        DrawCall call;
        call.ccL = i / drawsPerState;
        call.triangleCount = 12;
        call.minWorldMatrix = call.maxWorldMatrix = static_cast<std::uint16_t>(i + 1);
        call.tileIndex = static_cast<std::uint32_t>(d.rdpTiles.size());
        call.tileCount = tilesPerDraw;
        for (std::uint32_t t = 0; t < tilesPerDraw; ++t) {
            RDPTile tile;
            tile.masks = tile.maskt = 32;
            tile.uls = offset * 4.0f;
            tile.lrs = tile.uls + 124.0f;
            d.rdpTiles.push_back(tile);
            DrawTile drawTile;
            drawTile.texture = i / drawsPerState * tilesPerDraw + t;
            d.callTiles.push_back(drawTile);
        }
        pair.addGroupToLastProjection(call);
    }
}

void BM_GameFrameMatching(benchmark::State& state) {
    WorkloadQueue queue;
    BufferUploader uploader(nullptr);
    fillWorkload(queue.workload(0), 0.0f);
    fillWorkload(queue.workload(1), 1.0f);
    std::uint32_t current = 0;
    bool velocities = false;
    bool tiles = false;
    bool lookAts = false;
    for (auto _ : state) {
        // Game frames alternate between the two workloads, each matched against the other.
        current ^= 1;
        GameFrame& frame = queue.gameFrames[current];
        frame.build(queue, &current, 1);
        frame.match(nullptr, queue, queue.gameFrames[current ^ 1], uploader, velocities, tiles, lookAts);
        benchmark::DoNotOptimize(frame.workloadMatches[current].worldInterpolations.data());
    }
    const WorkloadMatch& match = queue.gameFrames[current].workloadMatches[current];
    const auto matched = std::count_if(match.worldInterpolations.begin(), match.worldInterpolations.end(),
                                       [](const TransformInterpolation& r) { return r.matched != 0; });
    const auto tilesMatched = std::count_if(match.tileInterpolations.begin(), match.tileInterpolations.end(),
                                            [](const TileInterpolation& r) { return r.valid != 0; });
    state.counters["transforms matched"] = static_cast<double>(matched);
    state.counters["tiles matched"] = static_cast<double>(tilesMatched);
    state.counters["share of a 60 Hz frame"] =
        benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Pair lists as the matcher collects them: runs of equal draw keys in key order (random here),
// every current element of a run with every previous one.
std::vector<std::uint64_t> collectedPairs(std::uint32_t elements, std::uint32_t runLength) {
    std::vector<std::uint32_t> runs(elements / runLength);
    for (std::uint32_t r = 0; r < runs.size(); ++r) runs[r] = r;
    std::shuffle(runs.begin(), runs.end(), std::mt19937(79));
    std::vector<std::uint64_t> pairs;
    for (const std::uint32_t run : runs) {
        for (std::uint32_t a = 0; a < runLength; ++a) {
            for (std::uint32_t b = 0; b < runLength; ++b) {
                pairs.push_back(FrameInterpolation::packPair(run * runLength + a, run * runLength + b));
            }
        }
    }
    return pairs;
}

std::vector<std::uint64_t> pairListOf(const benchmark::State& state) {
    return state.range(0) == 0 ? collectedPairs(transformCount, drawsPerState)
                               : collectedPairs(transformCount * tilesPerDraw, drawsPerState * tilesPerDraw);
}

void BM_PairSortRadix(benchmark::State& state) {
    const std::vector<std::uint64_t> list = pairListOf(state);
    std::vector<std::uint64_t> pairs;
    std::vector<std::uint64_t> scratch;
    for (auto _ : state) {
        pairs = list;
        FrameInterpolation::sortPairs(pairs, scratch);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
    state.SetLabel(state.range(0) == 0 ? "transform pairs" : "tile pairs");
}

void BM_PairSortStd(benchmark::State& state) {
    const std::vector<std::uint64_t> list = pairListOf(state);
    std::vector<std::uint64_t> pairs;
    for (auto _ : state) {
        pairs = list;
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
    state.SetLabel(state.range(0) == 0 ? "transform pairs" : "tile pairs");
}

}  // namespace

BENCHMARK(BM_GameFrameMatching)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairSortRadix)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairSortStd)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
