// Fragments per second of the ubershader on lavapipe for a textured two-cycle draw blended
// with the target (texel 0 x shade in both cycles, the common forced blend), beside the
// fragments per second of the pipeline specialised for that state and of a flat-colour
// pipeline over the same target (the rasteriser's limit). Specialisations per second of the
// raster programs for that state on one thread, vertex and pixel, with optimisation.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "lavapipe_bench.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/embedded_shaders.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/raster_pipeline.hpp"
#include "lumora/raster_shader_uber.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_compiler.hpp"
#include "lumora/shader_library.hpp"

namespace {

using namespace tessel;

// Each timed figure is the fastest of 5 rounds taken through fastest_round_seconds, not an
// average.
constexpr int rounds = 5;
// Every target is 256 x 256, so one draw that covers it writes 65,536 fragments.
constexpr std::uint32_t targetSide = 256;
constexpr std::uint32_t textureSide = 64;
// One round issues the covering triangle 4 times into the same target, giving 4 x 65,536 = 262,144
// fragments per round.
constexpr std::uint32_t drawsPerRound = 4;

// The draw records as the raster functions read them.
struct FrameParams {
    // Four 4-byte members give 16 bytes; field order and padding set the byte layout that the
    // uploaded buffer carries.
    std::uint32_t frameCount, viewUbershaders;
    float ditherNoiseStrength;
    std::uint32_t pad;
};
struct FramebufferParams {
    // 2 + 2 + 1 + 3 floats make 32 bytes; the three pads round horizontalMisalignment up to that
    // size.
    float resolution[2], resolutionScale[2], horizontalMisalignment, pad[3];
};
struct RDPParams {
    // 4 + 2 + 2 + 4 + 4 + 4 floats are 80 bytes; the next line adds 32 and convertK with its pad
    // another 32, which is the 144 the static_assert checks.
    float primColor[4], primLOD[2], primDepth[2], envColor[4], fogColor[4], blendColor[4];
    float keyCenter[3], keyCenterPad, keyScale[3], keyScalePad;
    std::int32_t convertK[6], convertKPad[2];
};
struct RDPTile {
    // Seven ints, six floats, two ints and one unsigned make sixteen 4-byte members, 64 bytes.
    std::int32_t fmt, siz, stride, address, palette, masks, maskt;
    float shifts, shiftt, uls, ult, lrs, lrt;
    std::int32_t cms, cmt;
    std::uint32_t nativeSampler;
};
struct GPUTile {
    // 2 + 2 + 2 + 2 + 3 + 1 + 1 + 1 + 2 four-byte members also add up to 64 bytes.
    float ulScale[2], tcScale[2];
    std::uint32_t texelShift[2], texelMask[2];
    float textureDimensions[3];
    std::uint32_t textureIndex, flags, drawSlot, pad[2];
};
struct RenderIndices {
    std::uint32_t instanceIndex, faceIndicesStart, rdpTileIndex, rdpTileCount, highlightColor;
};
struct RenderParams {
    // Holds the same five words as benchState, in the same order, so the ubershader reads at run
    // time the state the specialised pipeline has built in.
    std::uint32_t ccL, ccH, omL, omH, flags;
};
// Any change to these records that moves their size stops the build here, before a buffer with the
// wrong stride is uploaded.
static_assert(sizeof(RDPParams) == 144 && sizeof(RDPTile) == 64 && sizeof(GPUTile) == 64);

// Both cycles: colour (A - B) x C + D = texel 0 (cycle 1: combined) x shade, alpha likewise.
constexpr std::uint32_t combinerL = (1u << 20) | (4u << 15) | (1u << 12) | (4u << 9) | (0u << 5) | 4u;
constexpr std::uint32_t combinerH =
    (8u << 28) | (8u << 24) | (0u << 21) | (4u << 18) | (7u << 15) | (7u << 12) | (7u << 9) | (7u << 6) | (7u << 3) | 7u;
// The common forced blend in both cycles: combiner colour by combiner alpha over memory.
constexpr std::uint32_t otherModeL = (1u << 22) | (1u << 20) | (1u << 14);
constexpr std::uint32_t otherModeH = (1u << 20) | 0x2000u;  // two-cycle, bilinear filter
constexpr std::uint32_t drawFlags = 1u | (1u << 3) | (1u << 17);  // clip space, smooth shade, texture 0
// The field order is ccL, ccH, omL, omH, flags; BM_Specializations turns these same fields into
// spec constants 0 to 4.
constexpr Lumora::ShaderDescription benchState{combinerL, combinerH, otherModeL, otherModeH, drawFlags};

// Builds a square 2D texture with one mip level, one array layer and depth 1; the caller owns the
// returned texture.
std::unique_ptr<RenderTexture> texture2D(RenderDevice& device, std::uint32_t side, RenderFormat format,
                                         RenderTextureFlags flags) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = desc.height = side;
    desc.depth = desc.mipLevels = desc.arraySize = 1;
    desc.format = format;
    desc.flags = flags;
    return device.createTexture(desc);
}

// A 256 x 256 RGBA8 colour target with an optional depth target, and a framebuffer over them; each
// measured pipeline gets its own Target.
struct Target {
    Target(RenderDevice& device, bool withDepth) {
        colour = texture2D(device, targetSide, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
        if (withDepth) {
            depth = texture2D(device, targetSide, Lumora::RenderTarget::depthBufferFormat(),
                              RenderTextureFlag::DEPTH_TARGET);
        }
        // desc only points at this local array, which still exists when createFramebuffer is
        // called two lines below.
        RenderTexture* colours[] = {colour.get()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = colours;
        desc.colorAttachmentsCount = 1;
        // When the Target is built without depth, depth is empty and get() passes null here.
        desc.depthAttachment = depth.get();
        framebuffer = device.createFramebuffer(desc);
    }
    // Called at the start of every round, before setFramebuffer, to move the colour target and any
    // depth target into their write layouts for the graphics stage.
    void toTargets(RenderCommandList& list) {
        std::vector<RenderTextureBarrier> barriers{{colour.get(), RenderTextureLayout::COLOR_WRITE}};
        if (depth) barriers.push_back({depth.get(), RenderTextureLayout::DEPTH_WRITE});
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(), std::uint32_t(barriers.size()));
    }
    void cover(RenderCommandList& list) {
        // The viewport and scissor both cover the full 256 x 256 target, with depth range 0 to 1.
        const RenderViewport viewport{0, 0, float(targetSide), float(targetSide), 0, 1};
        list.setViewports(&viewport, 1);
        const RenderRect scissor{0, 0, std::int32_t(targetSide), std::int32_t(targetSide)};
        list.setScissors(&scissor, 1);
    }
    std::unique_ptr<RenderTexture> colour;
    std::unique_ptr<RenderTexture> depth;
    std::unique_ptr<RenderFramebuffer> framebuffer;
};

// Everything one ubershader draw reads, bound in the four sets of the raster layout.
struct UberDrawState {
    // Each record is built with one entry, uploaded into its own buffer and bound to its slot in
    // one of the four sets; the texture is then copied in on the worker.
    UberDrawState(RenderDevice& device, const Lumora::ShaderLibrary& library, Lumora::RenderWorker& worker)
        : rendererSet(&library, device.getCapabilities().raytracing, &device), textureSet(&device),
          tmemSet(&device), pairSet(&device) {
        // Zero-initialised, so every colour, LOD, depth, key and conversion value in the draw
        // record is 0.
        RDPParams rdp{};
        RDPTile tile{};
        tile.siz = 3;  // 32-bit texels
        // Each row is 64 texels of 4 bytes, so 256 bytes.
        tile.stride = textureSide * 4;
        tile.masks = tile.maskt = textureSide;  // wrap every 64 texels
        tile.shifts = tile.shiftt = 1.0f;
        tile.lrs = tile.lrt = float(textureSide - 1) * 4.0f;
        GPUTile gpuTile{};
        gpuTile.ulScale[0] = gpuTile.ulScale[1] = 1.0f;
        gpuTile.tcScale[0] = gpuTile.tcScale[1] = 1.0f;
        // A mask with every bit set keeps every bit of the texel coordinate.
        gpuTile.texelMask[0] = gpuTile.texelMask[1] = 0xFFFFFFFFu;
        gpuTile.textureDimensions[0] = gpuTile.textureDimensions[1] = float(textureSide);
        gpuTile.textureDimensions[2] = 1.0f;
        const FrameParams frame{0, 0, 0.0f, 0};
        // Resolution 256 x 256 with a scale of 1 in both axes and no horizontal misalignment.
        const FramebufferParams fb{{float(targetSide), float(targetSide)}, {1.0f, 1.0f}, 0.0f, {}};
        // buffers.back() is always the buffer pushed on the line before. The vector owns every
        // upload, so each one stays alive as long as the state whose sets refer to it.
        buffers.push_back(uploaded(device, std::vector<FrameParams>{frame}, RenderBufferFlag::CONSTANT));
        rendererSet.descriptorSet->setBuffer(rendererSet.FrParams, buffers.back().get());
        buffers.push_back(uploaded(device, std::vector<RDPParams>{rdp}, RenderBufferFlag::STORAGE));
        rendererSet.descriptorSet->setBuffer(rendererSet.instanceRDPParams, buffers.back().get());
        buffers.push_back(uploaded(device, std::vector<RDPTile>{tile}, RenderBufferFlag::STORAGE));
        rendererSet.descriptorSet->setBuffer(rendererSet.RDPTiles, buffers.back().get());
        buffers.push_back(uploaded(device, std::vector<GPUTile>{gpuTile}, RenderBufferFlag::STORAGE));
        rendererSet.descriptorSet->setBuffer(rendererSet.GPUTiles, buffers.back().get());
        // Instance 0, faces starting at 0, one RDP tile starting at tile 0, and highlight colour
        // 0.
        buffers.push_back(
            uploaded(device, std::vector<RenderIndices>{{0, 0, 0, 1, 0}}, RenderBufferFlag::STORAGE));
        rendererSet.descriptorSet->setBuffer(rendererSet.instanceRenderIndices, buffers.back().get());
        buffers.push_back(uploaded(device, std::vector<RenderParams>{{combinerL, combinerH, otherModeL, otherModeH,
                                                                      drawFlags}},
                                   RenderBufferFlag::STORAGE));
        rendererSet.descriptorSet->setBuffer(rendererSet.DynamicRenderParams, buffers.back().get());
        buffers.push_back(uploaded(device, std::vector<FramebufferParams>{fb}, RenderBufferFlag::CONSTANT));
        pairSet.descriptorSet->setBuffer(pairSet.FbParams, buffers.back().get());
        // 4096 zero bytes are bound as TMEM.
        buffers.push_back(uploaded(device, std::vector<std::uint8_t>(4096), RenderBufferFlag::STORAGE));
        tmemSet.descriptorSet->setBuffer(tmemSet.gTMEM, buffers.back().get());

        std::vector<std::uint32_t> texels(textureSide * textureSide);
        // The top byte is 0xFF, so every texel is opaque; the lower 24 bits come from i times a
        // fixed odd multiplier, shifted right by 8, so neighbouring texels differ.
        for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | (i * 2654435761u >> 8);
        texture = texture2D(device, textureSide, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
        backgroundDepth = texture2D(device, targetSide, RenderFormat::R32_FLOAT, RenderTextureFlag::NONE);
        // staging is declared outside the block below, so it still exists when the execution scope
        // ends.
        auto staging = uploaded(device, texels, RenderBufferFlag::NONE);
        {
            Lumora::RenderWorkerExecution execution(&worker);
            RenderCommandList& list = *worker.commandList;
            const RenderTextureBarrier toCopy{texture.get(), RenderTextureLayout::COPY_DEST};
            // The texture is moved to COPY_DEST before the copy writes into it.
            list.barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
            // The footprint is 64 x 64 x 1 with a row pitch of 64 texels, which matches the texels
            // vector exactly.
            list.copyTextureRegion(RenderTextureCopyLocation::ofSubresource(texture.get()),
                                   RenderTextureCopyLocation::ofPlacedFootprint(
                                       staging.get(), RenderFormat::R8G8B8A8_UNORM, textureSide, textureSide, 1,
                                       textureSide));
            // Both textures end in SHADER_READ, the layout that the setTexture calls below name.
            // backgroundDepth is only transitioned and never written.
            const RenderTextureBarrier toRead[] = {{texture.get(), RenderTextureLayout::SHADER_READ},
                                                   {backgroundDepth.get(), RenderTextureLayout::SHADER_READ}};
            list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, toRead, 2);
        }
        // All 8 tile slots get the same texture and the same wrap-wrap nearest sampler, so any
        // slot the pixel program samples has a valid binding.
        for (std::uint32_t k = 0; k < 8; ++k) {
            textureSet.descriptorSet->setTexture(textureSet.gTileTexture[k], texture.get(),
                                                 RenderTextureLayout::SHADER_READ);
            textureSet.descriptorSet->setSampler(textureSet.gTileSampler[k], library.nearestSamplers.wrapWrap.get());
        }
        pairSet.descriptorSet->setTexture(pairSet.backgroundColor, texture.get(), RenderTextureLayout::SHADER_READ);
        pairSet.descriptorSet->setTexture(pairSet.gBackgroundDepth, backgroundDepth.get(),
                                          RenderTextureLayout::SHADER_READ);

        // One triangle over the whole target; the texture repeats across it a few times.
        const float uvEnd = float(textureSide) * 8.0f;
        // The clip-space corners are (-1,-1), (3,-1) and (-1,3) with z 0 and w 1. The long edge
        // passes through (1,1), so the triangle covers the whole [-1,1] square. The buffer is 12
        // floats, 48 bytes.
        buffers.push_back(uploaded(device, std::vector<float>{-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1},
                                   RenderBufferFlag::VERTEX));
        // u runs from 0 to 512 across the 4 clip units from x = -1 to x = 3. The visible half
        // therefore spans 0 to 256, which is 4 repeats of the 64-texel texture in each axis.
        buffers.push_back(uploaded(device, std::vector<float>{0, 0, uvEnd, 0, 0, uvEnd}, RenderBufferFlag::VERTEX));
        // Four components for each of the three vertices, all 0.75, give a uniform shade colour.
        buffers.push_back(uploaded(device, std::vector<float>(12, 0.75f), RenderBufferFlag::VERTEX));
        const std::size_t first = buffers.size() - 3;
        // The sizes are 48, 24 and 48 bytes: 12, 6 and 12 floats.
        views[0] = {{buffers[first].get(), 0}, 48};
        views[1] = {{buffers[first + 1].get(), 0}, 24};
        views[2] = {{buffers[first + 2].get(), 0}, 48};
    }

    // The layout is set first, then sets 0 to 3 in the order the raster layout numbers them, then
    // push constants and vertex buffers. The specialised round reuses this because its pipeline
    // was built on uber's layout.
    void bind(RenderCommandList& list, const Lumora::RasterShaderUber& uber) {
        list.setGraphicsPipelineLayout(uber.pipelineLayout.get());
        list.setGraphicsDescriptorSet(rendererSet.descriptorSet.get(), 0);
        list.setGraphicsDescriptorSet(textureSet.descriptorSet.get(), 1);
        list.setGraphicsDescriptorSet(tmemSet.descriptorSet.get(), 2);
        list.setGraphicsDescriptorSet(pairSet.descriptorSet.get(), 3);
        const Lumora::RasterParams params{0, {}, {1.0f, 1.0f}, {0.0f, 0.0f}};
        list.setGraphicsPushConstants(0, &params);
        // Both pipelines take their vertex input slots from RasterShader::inputSlots().
        list.setVertexBuffers(0, views, 3, Lumora::RasterShader::inputSlots().data());
    }

    Lumora::FramebufferRendererDescriptorSet rendererSet;
    Lumora::TextureSamplersDescriptorSet textureSet;
    Lumora::TextureDataDescriptorSet tmemSet;
    Lumora::FramebufferPairDescriptorSet pairSet;
    std::vector<std::unique_ptr<RenderBuffer>> buffers;
    std::unique_ptr<RenderTexture> texture;
    std::unique_ptr<RenderTexture> backgroundDepth;
    RenderVertexBufferView views[3];
};

void BM_UbershaderFragments(benchmark::State& state) {
    Lavapipe gpu;
    // Returning the call to SkipWithError ends the benchmark with no counters written.
    if (!gpu.device) return state.SkipWithError("no lavapipe device");
    RenderDevice& device = *gpu.device;
    // Skipped when descriptor indexing is reported, because UberDrawState supplies textures only
    // through the eight per-tile texture slots.
    if (device.getCapabilities().descriptorIndexing) return state.SkipWithError("drawn with the tile texture sets");
    auto library = std::make_unique<Lumora::ShaderLibrary>(0, false);
    library->setupCommonShaders(gpu.renderInterface.get(), &device);
    library->setupMultisamplingShaders(gpu.renderInterface.get(), &device, {});
    auto uber = std::make_unique<Lumora::RasterShaderUber>(&device, RenderShaderFormat::SPIRV, RenderMultisampling{},
                                                           *library, 8);
    // Pipeline creation finishes here, so it is not counted in any round.
    uber->waitForPipelineCreation();
    Lumora::RenderWorker worker(&device, "Workload Graphics", RenderCommandListType::DIRECT);
    // Built after the worker, because its constructor records the texture upload on that worker.
    auto draw = std::make_unique<UberDrawState>(device, *library, worker);
    // The flat target has no depth attachment, which matches fillPipeline declaring only one
    // colour format.
    Target uberTarget(device, true);
    Target flatTarget(device, false);

    const auto uberRound = [&] {
        Lumora::RenderWorkerExecution execution(&worker);
        RenderCommandList& list = *worker.commandList;
        uberTarget.toTargets(list);
        list.setFramebuffer(uberTarget.framebuffer.get());
        list.setPipeline(uber->getPipeline(false, false, false));
        draw->bind(list, *uber);
        uberTarget.cover(list);
        for (std::uint32_t i = 0; i < drawsPerRound; ++i) list.drawInstanced(3, 1, 0, 0);
    };
    RenderPipelineLayoutDesc fillLayoutDesc;
    // 16 bytes of pixel-stage push constants, exactly the four floats of flatColour.
    const RenderPushConstantRange fillRange{0, 0, 0, sizeof(float) * 4, RenderShaderStageFlag::PIXEL};
    fillLayoutDesc.pushConstantRanges = &fillRange;
    fillLayoutDesc.pushConstantRangesCount = 1;
    auto fillLayout = device.createPipelineLayout(fillLayoutDesc);
    auto fillVertex = device.createShader(Lumora::EmbeddedShaders::FullScreenTriangleVS.data(),
                                          Lumora::EmbeddedShaders::FullScreenTriangleVS.size_bytes(), "main",
                                          RenderShaderFormat::SPIRV);
    auto fillPixel = device.createShader(Lumora::EmbeddedShaders::FillPS.data(),
                                         Lumora::EmbeddedShaders::FillPS.size_bytes(), "main",
                                         RenderShaderFormat::SPIRV);
    RenderGraphicsPipelineDesc fillDesc;
    fillDesc.pipelineLayout = fillLayout.get();
    fillDesc.vertexShader = fillVertex.get();
    fillDesc.pixelShader = fillPixel.get();
    fillDesc.renderTargetCount = 1;
    fillDesc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    auto fillPipeline = device.createGraphicsPipeline(fillDesc);
    const float flatColour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const auto flatRound = [&] {
        Lumora::RenderWorkerExecution execution(&worker);
        RenderCommandList& list = *worker.commandList;
        flatTarget.toTargets(list);
        list.setFramebuffer(flatTarget.framebuffer.get());
        list.setPipeline(fillPipeline.get());
        list.setGraphicsPipelineLayout(fillLayout.get());
        list.setGraphicsPushConstants(0, flatColour);
        flatTarget.cover(list);
        for (std::uint32_t i = 0; i < drawsPerRound; ++i) list.drawInstanced(3, 1, 0, 0);
    };

    // The same state in its own specialised pipeline, built as the cache builds it.
    Lumora::RasterPrograms programs;
    Lumora::RasterShaderUber::loadSpirvLibrary(programs, device.getCapabilities());
    const Lumora::ShaderCompiler compiler;
    // Built on uber->pipelineLayout, so the same descriptor sets, push constants and vertex inputs
    // bound by draw->bind serve this pipeline.
    const Lumora::RasterShader specialized(&device, benchState, uber->pipelineLayout.get(), RenderShaderFormat::SPIRV,
                                           RenderMultisampling{}, compiler, programs);
    if (!specialized.pipeline) return state.SkipWithError("the specialised pipeline was not built");
    Target specializedTarget(device, true);
    const auto specializedRound = [&] {
        Lumora::RenderWorkerExecution execution(&worker);
        RenderCommandList& list = *worker.commandList;
        specializedTarget.toTargets(list);
        list.setFramebuffer(specializedTarget.framebuffer.get());
        list.setPipeline(specialized.pipeline.get());
        draw->bind(list, *uber);
        specializedTarget.cover(list);
        for (std::uint32_t i = 0; i < drawsPerRound; ++i) list.drawInstanced(3, 1, 0, 0);
    };

    // One untimed round of each runs before measuring, so first-use costs fall outside the timed
    // rounds.
    uberRound();
    specializedRound();
    flatRound();
    // 256 x 256 x 4 = 262,144 fragments per round; the scissor clips the covering triangle to the
    // target, so each draw counts each pixel once.
    const double fragments = double(targetSide) * targetSide * drawsPerRound;
    double uberSeconds = 0;
    double specializedSeconds = 0;
    double flatSeconds = 0;
    // With Iterations(1) the body runs once, and the counters use that pass's fastest rounds.
    for (auto _ : state) {
        uberSeconds = fastest_round_seconds(rounds, uberRound);
        specializedSeconds = fastest_round_seconds(rounds, specializedRound);
        flatSeconds = fastest_round_seconds(rounds, flatRound);
    }
    // For example, a 2 ms fastest round gives 262,144 / 0.002 ≈ 131 million fragments per second.
    state.counters["ubershader_fragments_per_s"] = fragments / uberSeconds;
    state.counters["specialized_fragments_per_s"] = fragments / specializedSeconds;
    state.counters["flat_colour_fragments_per_s_limit"] = fragments / flatSeconds;
}
BENCHMARK(BM_UbershaderFragments)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs only on the CPU: the programs are loaded for default capabilities, and no device is
// created.
void BM_Specializations(benchmark::State& state) {
    Lumora::RasterPrograms programs;
    if (!Lumora::RasterShaderUber::loadSpirvLibrary(programs, RenderDeviceCapabilities{})) {
        return state.SkipWithError("the raster programs do not parse");
    }
    const Lumora::ShaderDescription& d = benchState;
    // Spec constant ids 0 to 4 carry omL, omH, ccL, ccH and flags, in that order.
    const std::vector<Lumora::SpecConstant> constants = {
        {0, {d.omL}}, {1, {d.omH}}, {2, {d.ccL}}, {3, {d.ccH}}, {4, {d.flags}}};
    // Both program slots are chosen from the same state. The pixel slot also depends on the
    // multisampling mode, here the default one.
    const Lumora::SpirvProgram& vertex = programs[Lumora::RasterShader::vertexProgramSlot(d)];
    const Lumora::SpirvProgram& pixel = programs[Lumora::RasterShader::pixelProgramSlot(d, RenderMultisampling{})];
    std::vector<std::uint8_t> vertexWords;
    std::vector<std::uint8_t> pixelWords;
    for (auto _ : state) {
        // Both output vectors are reused across iterations. The final true asks for the optimised
        // form, so each iteration measures one optimised vertex specialisation plus one optimised
        // pixel specialisation.
        if (!vertex.specialize(constants.data(), 5, vertexWords, true) ||
            !pixel.specialize(constants.data(), 5, pixelWords, true)) {
            return state.SkipWithError("specialising failed");
        }
        benchmark::DoNotOptimize(pixelWords.data());
    }
    // kIsRate divides the iteration count by elapsed time, which gives vertex-and-pixel pairs per
    // second.
    state.counters["vertex_and_pixel_specializations_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // wordCount counts 4-byte words, so this is the size of the pixel program before
    // specialisation; the next counter gives its size after.
    state.counters["pixel_input_bytes"] = double(pixel.wordCount * 4);
    state.counters["pixel_output_bytes"] = double(pixelWords.size());
}
BENCHMARK(BM_Specializations)->Unit(benchmark::kMillisecond);

}  // namespace
