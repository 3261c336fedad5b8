// Queued uploads decoded and committed per second by the texture cache's upload thread on
// lavapipe, in batches of 64 textures of 64 x 64 16-bit texels, beside the decode pass alone
// for the same 64 textures recorded and submitted directly (the limit: the GPU's share of a
// batch, without TMEM copies, texture creation or the commit).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "lavapipe_bench.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace {

using namespace tessel;

// Timed batches per benchmark iteration, both for the cache and for the decode-only limit.
constexpr int cacheRounds = 5;
constexpr std::uint32_t cacheSide = 64;
constexpr std::uint32_t cacheBatch = 64;

Lumora::TileDescriptor rgba16Tile() {
    Lumora::TileDescriptor tile;
    tile.fmt = 0;
    tile.siz = 2;
    // 64 texels * 2 bytes / 8 = 16. The decode push constants below use tile.line * 8u, which
    // gives 128 again.
    tile.line = cacheSide * 2 / 8;
    return tile;
}

// The limit: 64 decode dispatches into textures made beforehand, from one TMEM texture.
double decodeOnlySeconds(RenderDevice& device, Lumora::ShaderLibrary& library) {
    // Each call builds its own worker, tmem texture and 64 outputs, so setup repeats per benchmark
    // iteration but stays outside the timed lambda.
    Lumora::RenderWorker worker(&device, "Texture Direct", RenderCommandListType::DIRECT);
    auto tmem = device.createTexture(
        singleLevelTextureDesc(RenderTextureDimension::TEXTURE_1D, 4096, 1, RenderFormat::R8_UINT, RenderTextureFlag::NONE));
    std::vector<std::unique_ptr<RenderTexture>> outputs;
    std::vector<std::unique_ptr<Lumora::TextureDecodeDescriptorSet>> sets;
    for (std::uint32_t i = 0; i < cacheBatch; ++i) {
        outputs.push_back(device.createTexture(
            singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, cacheSide, cacheSide, RenderFormat::R8G8B8A8_UNORM,
                                   RenderTextureFlag::STORAGE | RenderTextureFlag::UNORDERED_ACCESS)));
        sets.push_back(std::make_unique<Lumora::TextureDecodeDescriptorSet>(&device));
        sets.back()->descriptorSet->setTexture(sets.back()->TMEM, tmem.get(), RenderTextureLayout::SHADER_READ);
        sets.back()->descriptorSet->setTexture(sets.back()->RGBA32, outputs.back().get(), RenderTextureLayout::GENERAL);
    }
    {
        // tmem only gets a layout barrier, never a copy, so the limit times dispatches without any
        // TMEM transfer.
        Lumora::RenderWorkerExecution execution(&worker);
        std::vector<RenderTextureBarrier> barriers = {{tmem.get(), RenderTextureLayout::SHADER_READ}};
        for (auto& output : outputs) barriers.push_back({output.get(), RenderTextureLayout::GENERAL});
        worker.commandList->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers.data(),
                                     static_cast<std::uint32_t>(barriers.size()));
    }
    const Lumora::TileDescriptor tile = rgba16Tile();
    // Push constants are taken from the same tile the cache bench queues, so both paths decode
    // with identical settings.
    const Lumora::TextureDecodeCB cb{{cacheSide, cacheSide}, tile.fmt, tile.siz, 0, tile.line * 8u, 0, 0};
    return fastest_round_seconds(cacheRounds, [&] {
        Lumora::RenderWorkerExecution execution(&worker);
        RenderCommandList& list = *worker.commandList;
        list.setPipeline(library.textureDecode.pipeline.get());
        list.setComputePipelineLayout(library.textureDecode.pipelineLayout.get());
        list.setComputePushConstants(0, &cb);
        for (auto& set : sets) {
            list.setComputeDescriptorSet(set->descriptorSet.get(), 0);
            list.dispatch(cacheSide / 8, cacheSide / 8, 1);
        }
    });
}

void BM_TextureCacheUploadBatches(benchmark::State& state) {
    Lavapipe gpu;
    if (!gpu.device) return state.SkipWithError("no lavapipe device");
    RenderDevice& device = *gpu.device;
    auto library = std::make_unique<Lumora::ShaderLibrary>(0, false);
    library->setupCommonShaders(gpu.renderInterface.get(), &device);
    auto direct = std::make_unique<Lumora::RenderWorker>(&device, "Texture Direct", RenderCommandListType::DIRECT);
    auto copy = std::make_unique<Lumora::RenderWorker>(&device, "Texture Copy", RenderCommandListType::COPY);
    // The cache is given raw pointers to both workers and the library, which is why it is reset
    // before them at the end.
    auto cache = std::make_unique<Lumora::TextureCache>(direct.get(), copy.get(), 1, library.get());

    std::vector<std::uint8_t> tmem(4096);
    std::iota(tmem.begin(), tmem.end(), 0);
    const Lumora::TileDescriptor tile = rgba16Tile();
    // Hashes start at 1 and only grow, so every queued texture in every round is new to the cache.
    std::uint64_t nextHash = 1;
    std::uint64_t frame = 1;
    // Each round queues 64 new textures and waits until all are in the map; the textures of
    // earlier rounds are evicted and released between rounds, outside the timing.
    const auto uploadBatch = [&] {
        for (std::uint32_t i = 0; i < cacheBatch; ++i) {
            cache->queueGPUUploadTMEM(nextHash++, frame, tmem.data(), 4096, cacheSide, cacheSide, 0, tile, true);
        }
        cache->waitForGPUUploads();
    };
    const auto releaseAll = [&] {
        // Advancing frame by 1000 puts every texture queued so far far behind the frame passed to
        // evict. The evicted hashes are collected and then discarded.
        frame += 1000;
        std::vector<std::uint64_t> evicted;
        cache->incrementLock();
        cache->evict(frame, evicted);
        cache->decrementLock();
    };
    double cacheSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        // Starting value for the running minimum, reset on each benchmark iteration.
        cacheSeconds = 1e300;
        for (int round = 0; round < cacheRounds; ++round) {
            // fastest_round_seconds is given 1 so that releaseAll can run between rounds outside
            // the timing; the minimum over cacheRounds is taken here instead.
            cacheSeconds = std::min(cacheSeconds, fastest_round_seconds(1, uploadBatch));
            releaseAll();
        }
        limitSeconds = decodeOnlySeconds(device, *library);
    }
    // 64 uploads divided by the fastest batch time.
    state.counters["uploads_per_s"] = cacheBatch / cacheSeconds;
    state.counters["decode_pass_only_uploads_per_s_limit"] = cacheBatch / limitSeconds;
    // Destroyed in reverse order of dependence: cache before the workers and library it points to.
    cache.reset();
    copy.reset();
    direct.reset();
    library.reset();
}

BENCHMARK(BM_TextureCacheUploadBatches)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
