// Texture uses per second through the texture manager for hashes the cache already holds (the
// TMEM hash of a 64 x 64 16-bit texture and the cache's use of its slot), on the texture cache
// on lavapipe, beside XXH3-64 of the same 4,096 TMEM bytes alone (the limit).

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "fastest_round.hpp"
#include "lavapipe_bench.hpp"
#include "lumora/interpreter/state.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "lumora/textures/texture_manager.hpp"

namespace {

using namespace tessel;

constexpr int managerRounds = 5;
constexpr std::uint32_t managerUses = 4096;
constexpr std::uint16_t managerSide = 64;

void BM_TextureManagerKnownUses(benchmark::State& state) {
    Lavapipe gpu;
    if (!gpu.device) return state.SkipWithError("no lavapipe device");
    RenderDevice& device = *gpu.device;
    auto library = std::make_unique<Lumora::ShaderLibrary>(0, false);
    library->setupCommonShaders(gpu.renderInterface.get(), &device);
    auto direct = std::make_unique<Lumora::RenderWorker>(&device, "Texture Direct", RenderCommandListType::DIRECT);
    auto copy = std::make_unique<Lumora::RenderWorker>(&device, "Texture Copy", RenderCommandListType::COPY);
    auto cache = std::make_unique<Lumora::TextureCache>(direct.get(), copy.get(), 1, library.get());

    // A full-size RDRAM buffer and an interrupt word that outlive rsp, which is reset first at the
    // end.
    std::vector<std::uint8_t> rdram(Lumora::State::rdramSize);
    std::uint32_t miIntr = 0;
    auto rsp = std::make_unique<Lumora::State>(rdram.data(), &miIntr, nullptr);
    // Gives TMEM a varying byte pattern that the manager and XXH3 both hash.
    for (std::size_t i = 0; i < rsp->rdp.tmem.size(); ++i) rsp->rdp.tmem[i] = static_cast<std::uint8_t>(i * 167 + 1);
    Lumora::TileDescriptor tile;
    tile.siz = 2;
    tile.line = managerSide * 2 / 8;
    Lumora::TextureManager& manager = rsp->textureManager;
    std::uint64_t frame = 1;
    // The only untimed use. It queues the texture under its hash, and waitForGPUUploads lets every
    // later use find the hash already known.
    const std::uint64_t hash = manager.uploadTMEM(*rsp, tile, *cache, frame, managerSide, managerSide, 0);
    cache->waitForGPUUploads();

    std::uint64_t sink = 0;
    double managerSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        managerSeconds = fastest_round_seconds(managerRounds, [&] {
            // Each timed round uses a new frame number, and all 4,096 uses within the round share
            // it.
            ++frame;
            for (std::uint32_t i = 0; i < managerUses; ++i) {
                // The returned hashes are summed into sink, so no call can be dropped as unused.
                sink += manager.uploadTMEM(*rsp, tile, *cache, frame, managerSide, managerSide, 0);
            }
        });
        limitSeconds = fastest_round_seconds(managerRounds, [&] {
            for (std::uint32_t i = 0; i < managerUses; ++i) {
                // Hashes the whole TMEM array, the same bytes the manager's hash covers.
                sink += XXH3_64bits(rsp->rdp.tmem.data(), rsp->rdp.tmem.size());
                benchmark::ClobberMemory();
            }
        });
    }
    benchmark::DoNotOptimize(sink);
    // After every round, hashSet must still hold exactly the first hash; any other size means a
    // use added an entry.
    if (manager.hashSet.size() != 1 || !manager.hashSet.contains(hash)) {
        state.SkipWithError("a known hash was queued again");
    }
    state.counters["uses_per_s"] = managerUses / managerSeconds;
    state.counters["xxh3_4096_bytes_per_s_limit"] = managerUses / limitSeconds;
    // rsp owns the manager, which was used with this cache, so it goes before the cache, the
    // workers and the library.
    rsp.reset();
    cache.reset();
    copy.reset();
    direct.reset();
    library.reset();
}

BENCHMARK(BM_TextureManagerKnownUses)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
