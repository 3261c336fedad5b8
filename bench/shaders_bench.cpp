// The renderer's shaders on lavapipe: texels decoded per second by the texture-decode pass
// for a batch of 64 x 64 textures, beside memcpy of the same RGBA bytes (the limit); and
// dirty-range bytes per second through the buffer uploader, beside memcpy of those bytes.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "lumora/buffer_uploader.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "tessel/vulkan_interface.hpp"

namespace {

using namespace tessel;

constexpr int rounds = 5;
constexpr std::uint32_t side = 64;
constexpr std::uint32_t batch = 32;

struct Lavapipe {
    Lavapipe() {
        setenv("VK_DRIVER_FILES", TESSEL_LAVAPIPE_ICD, 0);
        setenv("VK_ICD_FILENAMES", TESSEL_LAVAPIPE_ICD, 0);
        renderInterface = CreateVulkanInterface();
        if (renderInterface) device = renderInterface->createDevice("");
    }
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
};

double memcpySeconds(std::size_t bytes) {
    const std::vector<std::uint8_t> in(bytes, 0x5A);
    std::vector<std::uint8_t> out(bytes);
    return fastest_round_seconds(rounds, [&] {
        std::memcpy(out.data(), in.data(), bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

void BM_TextureDecodeBatch(benchmark::State& state) {
    Lavapipe gpu;
    if (!gpu.device) return state.SkipWithError("no lavapipe device");
    RenderDevice& device = *gpu.device;
    auto library = std::make_unique<Lumora::ShaderLibrary>(0, false);
    library->setupCommonShaders(gpu.renderInterface.get(), &device);
    Lumora::RenderWorker worker(&device, "Texture Direct", RenderCommandListType::DIRECT);

    RenderTextureDesc tmemDesc;
    tmemDesc.dimension = RenderTextureDimension::TEXTURE_1D;
    tmemDesc.width = 4096;
    tmemDesc.height = tmemDesc.depth = tmemDesc.mipLevels = tmemDesc.arraySize = 1;
    tmemDesc.format = RenderFormat::R8_UINT;
    auto tmem = device.createTexture(tmemDesc);
    auto staging = device.createBuffer({4096, RenderHeapType::UPLOAD});
    std::vector<std::uint8_t> bytes(4096);
    std::iota(bytes.begin(), bytes.end(), 0);
    std::memcpy(staging->map(), bytes.data(), bytes.size());
    staging->unmap();

    std::vector<std::unique_ptr<RenderTexture>> outputs;
    std::vector<std::unique_ptr<Lumora::TextureDecodeDescriptorSet>> sets;
    for (std::uint32_t i = 0; i < batch; ++i) {
        RenderTextureDesc desc;
        desc.dimension = RenderTextureDimension::TEXTURE_2D;
        desc.width = desc.height = side;
        desc.depth = desc.mipLevels = desc.arraySize = 1;
        desc.format = RenderFormat::R8G8B8A8_UNORM;
        desc.flags = RenderTextureFlag::STORAGE;
        outputs.push_back(device.createTexture(desc));
        sets.push_back(std::make_unique<Lumora::TextureDecodeDescriptorSet>(&device));
        sets.back()->descriptorSet->setTexture(sets.back()->TMEM, tmem.get(), RenderTextureLayout::SHADER_READ);
        sets.back()->descriptorSet->setTexture(sets.back()->RGBA32, outputs.back().get(), RenderTextureLayout::GENERAL);
    }
    {
        Lumora::RenderWorkerExecution execution(&worker);
        const RenderTextureBarrier toCopy{tmem.get(), RenderTextureLayout::COPY_DEST};
        worker.commandList->barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        worker.commandList->copyTextureRegion(
            RenderTextureCopyLocation::ofSubresource(tmem.get()),
            RenderTextureCopyLocation::ofPlacedFootprint(staging.get(), RenderFormat::R8_UINT, 4096, 1, 1, 4096));
        std::vector<RenderTextureBarrier> barriers = {{tmem.get(), RenderTextureLayout::SHADER_READ}};
        for (auto& output : outputs) barriers.push_back({output.get(), RenderTextureLayout::GENERAL});
        worker.commandList->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers.data(),
                                     static_cast<std::uint32_t>(barriers.size()));
    }

    const Lumora::TextureDecodeCB cb{{side, side}, 0, 2, 0, side * 2, 0, 0};
    const auto decodeBatch = [&] {
        Lumora::RenderWorkerExecution execution(&worker);
        RenderCommandList& list = *worker.commandList;
        list.setPipeline(library->textureDecode.pipeline.get());
        list.setComputePipelineLayout(library->textureDecode.pipelineLayout.get());
        list.setComputePushConstants(0, &cb);
        for (auto& set : sets) {
            list.setComputeDescriptorSet(set->descriptorSet.get(), 0);
            list.dispatch(side / 8, side / 8, 1);
        }
    };
    const double texels = double(side) * side * batch;
    double decodeSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        decodeSeconds = fastest_round_seconds(rounds, decodeBatch);
        limitSeconds = memcpySeconds(static_cast<std::size_t>(texels) * 4);
    }
    state.counters["decoded_texels_per_s"] = texels / decodeSeconds;
    state.counters["memcpy_rgba_texels_per_s_limit"] = texels / limitSeconds;
    sets.clear();
    outputs.clear();
    staging.reset();
    tmem.reset();
    library.reset();
}

void BM_BufferUploaderDirtyRanges(benchmark::State& state) {
    Lavapipe gpu;
    if (!gpu.device) return state.SkipWithError("no lavapipe device");
    RenderDevice& device = *gpu.device;
    Lumora::RenderWorker worker(&device, "Workload Graphics", RenderCommandListType::DIRECT);
    auto uploader = std::make_unique<Lumora::BufferUploader>(&device);
    constexpr std::size_t arrays = 6;
    constexpr std::size_t elements = 1 << 16;
    constexpr std::uint64_t stride = 16;
    std::vector<std::vector<std::uint8_t>> data(arrays, std::vector<std::uint8_t>(elements * stride, 0x33));
    std::vector<Lumora::BufferPair> pairs(arrays);
    std::vector<Lumora::BufferUpload> list(arrays);
    for (std::size_t i = 0; i < arrays; ++i) {
        list[i] = {data[i].data(), 0, elements, stride, RenderBufferFlag::STORAGE, {}, &pairs[i]};
    }
    const auto frame = [&](std::uint64_t begin) {
        for (auto& upload : list) upload.begin = begin;
        uploader->submit(&worker, list);
        Lumora::RenderWorkerExecution execution(&worker);
        uploader->addBuffer(&worker);
        uploader->commandListCopyDirtyRanges(&worker);
        uploader->addResizableBuffer(&worker);
        uploader->waitForIdle();
    };
    frame(0);  // the buffers exist from here on
    const std::uint64_t dirtyBegin = elements / 2;
    const double dirtyBytes = double(elements - dirtyBegin) * stride * arrays;
    double uploadSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        uploadSeconds = fastest_round_seconds(rounds, [&] { frame(dirtyBegin); });
        limitSeconds = memcpySeconds(static_cast<std::size_t>(dirtyBytes));
    }
    state.counters["dirty_bytes_per_s"] = dirtyBytes / uploadSeconds;
    state.counters["memcpy_bytes_per_s_limit"] = dirtyBytes / limitSeconds;
    uploader.reset();
    pairs.clear();
}

BENCHMARK(BM_TextureDecodeBatch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferUploaderDirtyRanges)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
