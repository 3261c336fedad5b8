// The renderer's shaders on lavapipe: texels decoded per second by the texture-decode pass
// for a batch of 64 x 64 textures, beside memcpy of the same RGBA bytes (the limit);
// dirty-range bytes per second through the buffer uploader, beside memcpy of those bytes;
// and vertices per second through the RSP vertex pass, beside the CPU reference loop over
// the same vertices.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "lavapipe_bench.hpp"
#include "lumora/buffer_uploader.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "rsp_reference.hpp"

namespace {

using namespace tessel;

// Number of timed runs handed to each fastest_round_seconds call in this file.
constexpr int rounds = 5;
constexpr std::uint32_t side = 64;
// Count of 64 x 64 outputs decoded per timed batch, so one batch is 64 * 64 * 32 = 131,072 texels.
constexpr std::uint32_t batch = 32;

// Times a memcpy of bytes between two host vectors, which is the limit figure beside each GPU
// measurement. Both vectors are filled before timing, so page faults on first touch stay out of
// the timed copy.
double memcpySeconds(std::size_t bytes) {
    const std::vector<std::uint8_t> in(bytes, 0x5A);
    std::vector<std::uint8_t> out(bytes);
    return fastest_round_seconds(rounds, [&] {
        std::memcpy(out.data(), in.data(), bytes);
        // DoNotOptimize and ClobberMemory keep the compiler from dropping the copy, since out is
        // never read.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    });
}

void BM_TextureDecodeBatch(benchmark::State& state) {
    Lavapipe gpu;
    // Returning SkipWithError's void result leaves the benchmark before any GPU object is made
    // when no lavapipe device exists.
    if (!gpu.device) return state.SkipWithError("no lavapipe device");
    RenderDevice& device = *gpu.device;
    auto library = std::make_unique<Lumora::ShaderLibrary>(0, false);
    library->setupCommonShaders(gpu.renderInterface.get(), &device);
    Lumora::RenderWorker worker(&device, "Texture Direct", RenderCommandListType::DIRECT);

    RenderTextureDesc tmemDesc;
    tmemDesc.dimension = RenderTextureDimension::TEXTURE_1D;
    // A single 4096-byte 1D texture of R8_UINT texels, filled below from the staging buffer.
    tmemDesc.width = 4096;
    tmemDesc.height = tmemDesc.depth = tmemDesc.mipLevels = tmemDesc.arraySize = 1;
    tmemDesc.format = RenderFormat::R8_UINT;
    auto tmem = device.createTexture(tmemDesc);
    auto staging = device.createBuffer({4096, RenderHeapType::UPLOAD});
    std::vector<std::uint8_t> bytes(4096);
    // std::iota on uint8_t wraps, so the 4096 bytes are 0 to 255 repeated 16 times.
    std::iota(bytes.begin(), bytes.end(), 0);
    std::memcpy(staging->map(), bytes.data(), bytes.size());
    staging->unmap();

    std::vector<std::unique_ptr<RenderTexture>> outputs;
    std::vector<std::unique_ptr<Lumora::TextureDecodeDescriptorSet>> sets;
    // Each output gets its own descriptor set that binds the shared tmem texture for reading and
    // that output for writing, so the timed loop only switches sets between dispatches.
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
        // One-time setup recorded outside the timing: tmem moves to COPY_DEST, takes the staging
        // bytes, then moves to SHADER_READ while every output moves to GENERAL, the layouts the
        // descriptor sets were written with.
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

    // The same push constants serve every dispatch in the batch. The fifth value, side * 2 = 128,
    // equals what the texture cache bench passes as tile.line * 8u (16 * 8).
    const Lumora::TextureDecodeCB cb{{side, side}, 0, 2, 0, side * 2, 0, 0};
    // Pipeline, layout and push constants are set once per batch; only the descriptor set changes
    // per texture.
    const auto decodeBatch = [&] {
        Lumora::RenderWorkerExecution execution(&worker);
        RenderCommandList& list = *worker.commandList;
        list.setPipeline(library->textureDecode.pipeline.get());
        list.setComputePipelineLayout(library->textureDecode.pipelineLayout.get());
        list.setComputePushConstants(0, &cb);
        for (auto& set : sets) {
            list.setComputeDescriptorSet(set->descriptorSet.get(), 0);
            // 64 / 8 = 8 groups on each axis, 64 groups per texture. A side that is not a multiple
            // of 8 would lose its remainder to the integer division.
            list.dispatch(side / 8, side / 8, 1);
        }
    };
    const double texels = double(side) * side * batch;
    double decodeSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        decodeSeconds = fastest_round_seconds(rounds, decodeBatch);
        // The limit copies 131,072 * 4 = 524,288 bytes, one RGBA8 output's worth per decoded
        // texel.
        limitSeconds = memcpySeconds(static_cast<std::size_t>(texels) * 4);
    }
    // Iterations(3) runs the state loop three times and each pass overwrites both timings, so the
    // counters come from the last pass only.
    state.counters["decoded_texels_per_s"] = texels / decodeSeconds;
    state.counters["memcpy_rgba_texels_per_s_limit"] = texels / limitSeconds;
    // These explicit resets free GPU objects while worker and gpu are still alive, and destroy
    // library before worker, the reverse of what scope exit would do.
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
    // 65,536 elements of 16 bytes make 1 MiB per array and 6 MiB across the six arrays.
    constexpr std::size_t elements = 1 << 16;
    constexpr std::uint64_t stride = 16;
    std::vector<std::vector<std::uint8_t>> data(arrays, std::vector<std::uint8_t>(elements * stride, 0x33));
    std::vector<Lumora::BufferPair> pairs(arrays);
    std::vector<Lumora::BufferUpload> list(arrays);
    for (std::size_t i = 0; i < arrays; ++i) {
        // The begin member is overwritten by each frame call, so the value given here does not
        // reach the uploader.
        list[i] = {data[i].data(), 0, elements, stride, RenderBufferFlag::STORAGE, {}, &pairs[i]};
    }
    // One uploader frame: submit the list, then record the uploader's buffer, dirty-range copy and
    // resizable-buffer steps inside one worker execution scope. waitForIdle runs before that scope
    // ends when the lambda returns.
    const auto frame = [&](std::uint64_t begin) {
        for (auto& upload : list) upload.begin = begin;
        uploader->submit(&worker, list);
        Lumora::RenderWorkerExecution execution(&worker);
        uploader->addBuffer(&worker);
        uploader->commandListCopyDirtyRanges(&worker);
        uploader->addResizableBuffer(&worker);
        uploader->waitForIdle();
    };
    // The untimed first frame starts at element 0, so the timed frames below only refresh the
    // upper half of buffers that already exist.
    frame(0);  // the buffers exist from here on
    const std::uint64_t dirtyBegin = elements / 2;
    // Elements 32,768 to 65,535 of each array: 32,768 * 16 * 6 = 3,145,728 bytes per frame.
    const double dirtyBytes = double(elements - dirtyBegin) * stride * arrays;
    double uploadSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        uploadSeconds = fastest_round_seconds(rounds, [&] { frame(dirtyBegin); });
        limitSeconds = memcpySeconds(static_cast<std::size_t>(dirtyBytes));
    }
    state.counters["dirty_bytes_per_s"] = dirtyBytes / uploadSeconds;
    state.counters["memcpy_bytes_per_s_limit"] = dirtyBytes / limitSeconds;
    // uploader goes first, while the BufferPair objects its uploads pointed at still exist.
    uploader.reset();
    pairs.clear();
}

// Uploaded 32-bit elements read through a formatted view.
struct Elements {
    // Declared before view, so view is destroyed first.
    std::unique_ptr<RenderBuffer> buffer;
    std::unique_ptr<RenderBufferFormattedView> view;
};

// Callers pair T with a format of the same width: float with R32_FLOAT, uint32_t with R32_UINT,
// int32_t with R32_SINT.
template <typename T>
Elements elementsOf(RenderDevice& device, const std::vector<T>& items, RenderFormat format) {
    Elements elements;
    elements.buffer = uploaded(device, items, RenderBufferFlag::FORMATTED);
    elements.view = elements.buffer->createBufferFormattedView(format);
    return elements;
}

// Lit, fogged vertices under a perspective transform, half of them with generated texture
// coordinates.
Lumora::Testing::RspState benchmarkState() {
    Lumora::Testing::RspState state;
    Lumora::RSPViewport viewport;
    viewport.scale[0] = 160;
    viewport.scale[1] = 120;
    viewport.scale[2] = 511;
    viewport.translate[0] = 160;
    viewport.translate[1] = 120;
    viewport.translate[2] = 511;
    state.viewports = {viewport};
    Lumora::Testing::Matrix perspective = Lumora::Testing::identityMatrix();
    perspective[11] = 1.0f;
    perspective[15] = 0.0f;
    state.viewProjTransforms = {perspective};
    state.worldTransforms = {Lumora::Testing::identityMatrix()};
    state.fogs = {{1000.0f, -300.0f}};
    Lumora::RSPLight directional;
    directional.posDir[1] = 1.0f;
    directional.col[0] = directional.col[1] = directional.col[2] = 0.5f;
    // point starts as a copy of directional, so it keeps its colour and posDir[1] before its own
    // fields are set.
    Lumora::RSPLight point = directional;
    point.posDir[2] = 40.0f;
    point.kc = 8;
    point.kl = 100;
    Lumora::RSPLight ambient;
    ambient.col[0] = ambient.col[1] = ambient.col[2] = 0.2f;
    state.lights = {directional, point, ambient};
    Lumora::RSPLookAt lookAt;
    lookAt.x[0] = 1.0f;
    lookAt.y[1] = 1.0f;
    state.lookAts = {lookAt};
    return state;
}

void BM_RspProcessVertices(benchmark::State& state) {
    Lavapipe gpu;
    if (!gpu.device) return state.SkipWithError("no lavapipe device");
    RenderDevice& device = *gpu.device;
    auto library = std::make_unique<Lumora::ShaderLibrary>(0, false);
    library->setupCommonShaders(gpu.renderInterface.get(), &device);
    Lumora::RenderWorker worker(&device, "Framebuffer Graphics", RenderCommandListType::DIRECT);

    // 65,536 vertices. The dispatch below divides this by 64, so it must stay a multiple of 64 or
    // the remainder goes unprocessed.
    constexpr std::uint32_t count = 1 << 16;
    const Lumora::Testing::RspState rsp = benchmarkState();
    std::vector<Lumora::Testing::RspVertex> vertices(count);
    std::vector<float> positions, velocities, texCoords, texCoordVelocities;
    // The per-vertex index arrays hold constants that match the fields set on each RspVertex below
    // (fogIndex 1, lightCount 3), so the GPU inputs and the CPU reference see the same values.
    std::vector<std::uint32_t> colours, zeros(count, 0), fogs(count, 1), lightCounts(count, 3), lookAts(count);
    std::vector<std::int32_t> normals;
    // Each vertex is built once as an RspVertex for the reference loop and flattened into the
    // parallel arrays the GPU pass reads.
    for (std::uint32_t i = 0; i < count; ++i) {
        Lumora::Testing::RspVertex& v = vertices[i];
        const float t = static_cast<float>(i) / count;
        // t runs over [0, 1), giving x from -20 toward 20, y from -15 to 13.8 by i % 97, and z
        // from 30 toward 80.
        v.position = {t * 40.0f - 20.0f, static_cast<float>(i % 97) * 0.3f - 15.0f, 30.0f + t * 50.0f};
        v.velocity = {0.1f, 0.2f, -0.1f};
        v.texCoord = {t * 1024.0f, 512.0f};
        // The colour channels i & 255 and (i >> 8) & 255 between them cover all 65,536 vertices
        // without repeating.
        v.colour = {i & 255, (i >> 8) & 255, 128, 255};
        v.normal = {static_cast<std::int32_t>(i % 255) - 127, 60, 90};
        v.fogIndex = 1;
        v.lightCount = 3;
        v.lookAtIndex = i & 1;
        positions.insert(positions.end(), v.position.begin(), v.position.end());
        velocities.insert(velocities.end(), v.velocity.begin(), v.velocity.end());
        texCoords.insert(texCoords.end(), v.texCoord.begin(), v.texCoord.end());
        texCoordVelocities.insert(texCoordVelocities.end(), {0.0f, 0.0f});
        colours.insert(colours.end(), v.colour.begin(), v.colour.end());
        // Normals are widened to four int32 values per vertex, the last always 0.
        normals.insert(normals.end(), {v.normal[0], v.normal[1], v.normal[2], 0});
        lookAts[i] = v.lookAtIndex;
    }
    // Entry i here is bound to formattedSlots[i] below, so the two arrays must keep the same
    // order. zeros is uploaded three times, giving three separate buffers.
    const Elements formatted[] = {
        elementsOf(device, positions, RenderFormat::R32_FLOAT),
        elementsOf(device, velocities, RenderFormat::R32_FLOAT),
        elementsOf(device, texCoords, RenderFormat::R32_FLOAT),
        elementsOf(device, texCoordVelocities, RenderFormat::R32_FLOAT),
        elementsOf(device, colours, RenderFormat::R32_UINT),
        elementsOf(device, normals, RenderFormat::R32_SINT),
        elementsOf(device, zeros, RenderFormat::R32_UINT),        // view-projection indices
        elementsOf(device, zeros, RenderFormat::R32_UINT),        // world indices
        elementsOf(device, fogs, RenderFormat::R32_UINT),
        elementsOf(device, zeros, RenderFormat::R32_UINT),        // first lights
        elementsOf(device, lightCounts, RenderFormat::R32_UINT),
        elementsOf(device, lookAts, RenderFormat::R32_UINT),
    };
    const auto storage = RenderBufferFlag::STORAGE;
    // Entry i is bound to recordSlots[i]. The last three are zeroed outputs sized count * 4, count
    // * 2 and count * 4 floats for dstPos, dstTc and dstCol.
    std::unique_ptr<RenderBuffer> records[] = {
        uploaded(device, rsp.viewports, storage),          uploaded(device, rsp.fogs, storage),
        uploaded(device, rsp.lights, storage),             uploaded(device, rsp.lookAts, storage),
        uploaded(device, rsp.viewProjTransforms, storage), uploaded(device, rsp.worldTransforms, storage),
        uploaded(device, std::vector<float>(count * 4), storage), uploaded(device, std::vector<float>(count * 2), storage),
        uploaded(device, std::vector<float>(count * 4), storage)};
    Lumora::RSPProcessDescriptorSet set(&device);
    const std::uint32_t formattedSlots[] = {set.srcPos, set.srcVel, set.srcTc, set.srcTcVel,
                                            set.srcCol, set.srcNorm, set.srcViewProjIndices, set.srcWorldIndices,
                                            set.srcFogIndices, set.srcLightIndices, set.srcLightCounts,
                                            set.srcLookAtIndices};
    for (std::size_t i = 0; i < std::size(formattedSlots); ++i) {
        set.descriptorSet->setBuffer(formattedSlots[i], formatted[i].buffer.get(), 0, nullptr, formatted[i].view.get());
    }
    const std::uint32_t recordSlots[] = {set.rspViewportVector, set.rspFogVector, set.rspLightVector,
                                         set.rspLookAtVector, set.viewProjTransforms, set.worldTransforms,
                                         set.dstPos, set.dstTc, set.dstCol};
    for (std::size_t i = 0; i < std::size(recordSlots); ++i) {
        set.descriptorSet->setBuffer(recordSlots[i], records[i].get());
    }

    // The same cb goes to the GPU push constants and to every processReference call, so both sides
    // use identical constants.
    const Lumora::RSPProcessCB cb{0, count, 1.0f, 0.75f};
    const auto process = [&] {
        Lumora::RenderWorkerExecution execution(&worker);
        RenderCommandList& list = *worker.commandList;
        list.setPipeline(library->rspProcess.pipeline.get());
        list.setComputePipelineLayout(library->rspProcess.pipelineLayout.get());
        list.setComputeDescriptorSet(set.descriptorSet.get(), 0);
        list.setComputePushConstants(0, &cb);
        // 65,536 / 64 = 1,024 workgroups for one pass over all vertices.
        list.dispatch(count / 64, 1, 1);
    };
    std::vector<Lumora::Testing::RspProcessed> reference(count);
    const auto referenceLoop = [&] {
        // Results are stored into reference and then passed to DoNotOptimize, so the loop is not
        // discarded.
        for (std::uint32_t i = 0; i < count; ++i) reference[i] = Lumora::Testing::processReference(rsp, vertices[i], cb);
        benchmark::DoNotOptimize(reference.data());
        benchmark::ClobberMemory();
    };
    double gpuSeconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        gpuSeconds = fastest_round_seconds(rounds, process);
        cpuSeconds = fastest_round_seconds(rounds, referenceLoop);
    }
    state.counters["rsp_process_vertices_per_s"] = count / gpuSeconds;
    state.counters["cpu_reference_vertices_per_s"] = count / cpuSeconds;
    // Only library is reset early; it is destroyed before worker, the reverse of scope-exit order.
    library.reset();
}

BENCHMARK(BM_TextureDecodeBatch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferUploaderDirtyRanges)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RspProcessVertices)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
