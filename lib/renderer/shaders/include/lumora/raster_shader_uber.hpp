#pragma once
// The ubershader set: one vertex and one pixel shader that read each draw's RDP state at run
// time, built into eight pipelines (one per depth test, depth write and coverage wrap) on
// background threads, and three post-blend pipelines that add dither noise after a draw.
// Nothing may draw with the eight before waitForPipelineCreation has returned.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "lumora/pipeline_creation_threads.hpp"
#include "lumora/raster_pipeline.hpp"

namespace Lumora {

class ShaderLibrary;

// The 32 push-constant bytes of every raster pipeline, for the vertex and pixel stages.
struct RasterParams {
    std::uint32_t renderIndex;
    std::uint32_t padding[3];
    float screenScale[2];
    float screenOffset[2];
};
static_assert(sizeof(RasterParams) == 32);

// The layout of every raster pipeline: the raster parameters' push constants and the
// framebuffer renderer's, texture and pair sets.
std::unique_ptr<tessel::RenderPipelineLayout> rasterPipelineLayout(tessel::RenderDevice* device,
                                                                   const ShaderLibrary& library);

class RasterShaderUber {
public:
    // A shader format other than SPIR-V or DXIL leaves the set empty. `requestedThreads`
    // creation threads are started, at most eight and at least one.
    RasterShaderUber(tessel::RenderDevice* device, tessel::RenderShaderFormat shaderFormat,
                     const tessel::RenderMultisampling& multisampling, const ShaderLibrary& library,
                     std::uint32_t requestedThreads);
    RasterShaderUber(const RasterShaderUber&) = delete;
    RasterShaderUber& operator=(const RasterShaderUber&) = delete;
    ~RasterShaderUber();

    // Parses the specialised raster programs carried in the program into slots 0, 1, 2, 3, 8
    // and 9, in the build for the device's descriptor indexing; a slot whose program does
    // not parse is left empty. Returns whether the last parse succeeded.
    static bool loadSpirvLibrary(RasterPrograms& programs, const tessel::RenderDeviceCapabilities& capabilities);

    // Returns when all eight pipelines exist; at once after the first call.
    void waitForPipelineCreation();
    // None before the pipelines are created or for an unsupported format.
    tessel::RenderPipeline* getPipeline(bool depthTest, bool depthWrite, bool coverageWrap) const;
    const tessel::RenderMultisampling& multisampling() const { return multisampling_; }
    // Creation threads started by the constructor (0 for an empty set).
    std::size_t creationThreadCount() const { return creationThreadCount_; }

    UberPipelines pipelines;
    std::unique_ptr<tessel::RenderPipeline> postBlendDitherNoiseAdd;
    std::unique_ptr<tessel::RenderPipeline> postBlendDitherNoiseSubtract;
    std::unique_ptr<tessel::RenderPipeline> postBlendDitherNoiseSubtractOnly;
    std::unique_ptr<tessel::RenderPipelineLayout> pipelineLayout;

private:
    void createPostBlendPipelines(tessel::RenderDevice* device, const ShaderLibrary& library,
                                  tessel::RenderShaderFormat shaderFormat);

    tessel::RenderMultisampling multisampling_;
    bool pipelinesCreated_ = false;
    std::size_t creationThreadCount_ = 0;
    std::unique_ptr<tessel::RenderShader> vertexShader_;
    std::unique_ptr<tessel::RenderShader> pixelShader_;
    std::unique_ptr<PipelineCreationThreads> creationThreads_;
};

}  // namespace Lumora
