#pragma once
// The renderer's fixed pipelines, each created from a shader module embedded in the
// program, and the two sampler sets that pipelines and other renderer parts share.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "lumora/sampler_set.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

// A pipeline and the layout to bind with it.
struct PipelineRecord {
    std::unique_ptr<tessel::RenderPipeline> pipeline;
    std::unique_ptr<tessel::RenderPipelineLayout> pipelineLayout;
};

// Push-constant blocks of the library's shaders, laid out as the shaders declare them.
struct BicubicCB {
    std::uint32_t InputResolution[2];
    std::uint32_t OutputResolution[2];
};
struct BoxFilterCB {
    std::int32_t Resolution[2];
    std::int32_t ResolutionScale[2];
    std::int32_t Misalignment[2];
};
struct FbCommonCB {
    std::uint32_t offset[2];
    std::uint32_t resolution[2];
    std::uint32_t fmt;
    std::uint32_t siz;
    std::uint32_t ditherPattern;
    std::uint32_t ditherRandomSeed;
    std::uint32_t usesHDR;
};
struct FbReinterpretCB {
    std::uint32_t resolution[2];
    float sampleScale;
    std::uint32_t srcSiz;
    std::uint32_t srcFmt;
    std::uint32_t dstSiz;
    std::uint32_t dstFmt;
    std::uint32_t tlutFormat;
    std::uint32_t ditherPattern;
    std::uint32_t ditherRandomSeed;
    std::uint32_t ditherOffset[2];
    std::uint32_t usesHDR;
};
struct FbChangesDrawCommonCB {
    std::uint32_t Resolution[2];
};
struct TextureCB {
    std::uint32_t TextureSize[2];
    float TexelSize[2];
};
struct HistogramAverageCB {
    std::uint32_t pixelCount;
    float minLuminance;
    float luminanceRange;
    float timeDelta;
    float tau;
};
struct HistogramSetCB {
    float luminanceValue;
};
struct LuminanceHistogramCB {
    std::uint32_t inputWidth;
    std::uint32_t inputHeight;
    float minLuminance;
    float oneOverLuminanceRange;
};
struct RSPModifyCB {
    std::uint32_t modifyCount;
};
struct RSPProcessCB {
    std::uint32_t vertexStart;
    std::uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};
struct RSPSmoothNormalCB {
    std::uint32_t indexStart;
    std::uint32_t indexCount;
};
struct RSPVertexTestZCB {
    float resolutionScale[2];
    std::uint32_t vertexIndex;
    std::uint32_t srcIndexStart;
    std::uint32_t dstIndexStart;
    std::uint32_t indexCount;
};
struct RSPWorldCB {
    std::uint32_t vertexStart;
    std::uint32_t vertexCount;
    float prevFrameWeight;
    float curFrameWeight;
};

struct RenderTargetCopyCB {
    std::uint32_t usesHDR;
};
struct TextureCopyCB {
    float uvScroll[2];
    float uvScale[2];
};
struct TextureDecodeCB {
    std::uint32_t Resolution[2];
    std::uint32_t fmt;
    std::uint32_t siz;
    std::uint32_t address;
    std::uint32_t stride;
    std::uint32_t tlut;
    std::uint32_t palette;
};
struct VideoInterfaceCB {
    float videoResolution[2];
    float textureResolution[2];
    float gamma;
};

// The builds of the multisampled-input passes for one sample count.
struct MultisampledModules {
    std::span<const std::uint32_t> msaaResolve;
    std::span<const std::uint32_t> copyColorToDepth;
    std::span<const std::uint32_t> copyDepthToColor;
};
// The builds for 2, 4 and 8 samples; none for any other count.
std::optional<MultisampledModules> multisampledModulesFor(std::uint32_t sampleCount);

class ShaderLibrary {
public:
    ShaderLibrary(std::uint8_t usesHDR, bool usesHardwareResolve);
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // Makes both sampler sets and the pipelines that do not depend on the multisampling.
    void setupCommonShaders(tessel::RenderInterface* renderInterface, tessel::RenderDevice* device);
    // Makes the pipelines that follow the multisampling; the multisampled-input variants
    // only for 2, 4 and 8 samples (other counts leave the earlier ones in place).
    void setupMultisamplingShaders(tessel::RenderInterface* renderInterface, tessel::RenderDevice* device,
                                   const tessel::RenderMultisampling& multisampling);

    SamplerSet linearSamplers;
    SamplerSet nearestSamplers;
    std::uint8_t usesHDR;
    bool usesHardwareResolve;
    PipelineRecord bicubicScaling;
    PipelineRecord boxFilter;
    PipelineRecord compose;
    PipelineRecord visualization;
    PipelineRecord fbChangesClearCount;
    PipelineRecord fbChangesDrawColor;
    PipelineRecord fbChangesDrawDepth;
    PipelineRecord fbChangesCompare;
    PipelineRecord fbChangesNew;
    PipelineRecord fbReinterpret;
    PipelineRecord fbReadColor;
    PipelineRecord fbReadDepth;
    PipelineRecord fbReadDepthMS;
    PipelineRecord textureProcess;
    PipelineRecord histogramAverage;
    PipelineRecord histogramClear;
    PipelineRecord histogramSet;
    PipelineRecord idle;
    PipelineRecord luminanceHistogram;
    PipelineRecord postProcess;
    PipelineRecord rspModify;
    PipelineRecord rspProcess;
    PipelineRecord rspSmoothNormal;
    PipelineRecord rspVertexTestZ;
    PipelineRecord rspVertexTestZMS;
    PipelineRecord rspWorld;
    // The multisampled variant of each copy sits two records after the single-sample one.
    PipelineRecord copyColorToDepth;
    PipelineRecord copyDepthToColor;
    PipelineRecord copyColorToDepthMS;
    PipelineRecord copyDepthToColorMS;
    PipelineRecord textureDecode;
    PipelineRecord textureCopy;
    PipelineRecord msaaResolve;
    PipelineRecord videoInterfaceLinear;
    PipelineRecord videoInterfaceNearest;
    PipelineRecord videoInterfacePixelScaling;
};

}  // namespace Lumora
