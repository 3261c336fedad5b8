/*
 * Declares one DescriptorSetBuilder subclass per shader interface; each constructor's device
 * defaults to null, so one type serves both as the template a pipeline layout is built from and,
 * given a device, as a real set. Apart from BindlessTexturesDescriptorSet's textureCount and
 * upperBound, every member is a descriptor index as returned by the builder, counted over the
 * set's ranges in the order they are added. Sets with sampler members take a ShaderLibrary or a
 * sampler in their constructor; the others need only the device. The builder cannot be copied, so
 * these sets cannot be either, and each is used in place or through a pointer.
 */
#pragma once
// The descriptor sets of the renderer, one class per shader interface. Each fixes its
// ranges (binding, kind, count) once; its members hold the descriptor index of each range.
// Made without a device, an object is only a template for a pipeline layout.

#include <cstdint>

#include "lumora/descriptor_set_builder.hpp"

namespace Lumora {

// Only pointers to const ShaderLibrary are taken, so a forward declaration is enough and this
// header need not include the library's definition.
class ShaderLibrary;

struct TextureDecodeDescriptorSet : DescriptorSetBuilder {
    // explicit keeps a bare device pointer from converting into a set by accident; with the
    // default argument this is also the default constructor, which builds a template.
    explicit TextureDecodeDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t TMEM;
    std::uint32_t RGBA32;
};

struct BicubicScalingDescriptorSet : DescriptorSetBuilder {
    // Every constructor that takes a ShaderLibrary belongs to a set that also has a sampler index;
    // the library pointer is const and may sit beside a null device when only a template is
    // wanted.
    explicit BicubicScalingDescriptorSet(const ShaderLibrary* library, tessel::RenderDevice* device = nullptr);
    std::uint32_t gInput;
    std::uint32_t gOutput;
    std::uint32_t gSampler;
};

struct BoxFilterDescriptorSet : DescriptorSetBuilder {
    explicit BoxFilterDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gInput;
    std::uint32_t gOutput;
};

// Eight indices: one sampler and seven inputs.
struct ComposeDescriptorSet : DescriptorSetBuilder {
    explicit ComposeDescriptorSet(const ShaderLibrary* library, tessel::RenderDevice* device = nullptr);
    std::uint32_t gSampler;
    std::uint32_t texture1;
    std::uint32_t gDiffuse;
    std::uint32_t gDirectLight;
    std::uint32_t gIndirectLight;
    std::uint32_t gReflection;
    std::uint32_t gRefraction;
    std::uint32_t gTransparent;
};

struct FramebufferChangesClearDescriptorSet : DescriptorSetBuilder {
    explicit FramebufferChangesClearDescriptorSet(tessel::RenderDevice* device = nullptr);
    // The same member name in two classes, such as gOutputCount here and in
    // FramebufferChangesInputDescriptorSet, names an index local to each set, and the two values
    // need not be equal.
    std::uint32_t gOutputCount;
};

struct FramebufferChangesInputDescriptorSet : DescriptorSetBuilder {
    explicit FramebufferChangesInputDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gNewInput;
    std::uint32_t gCurInput;
    std::uint32_t gOutputCount;
};

struct FramebufferChangesOutputDescriptorSet : DescriptorSetBuilder {
    explicit FramebufferChangesOutputDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gOutputChangeColor;
    std::uint32_t gOutputChangeDepth;
    std::uint32_t gOutputChangeBoolean;
};

struct FramebufferReinterpretDescriptorSet : DescriptorSetBuilder {
    explicit FramebufferReinterpretDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gInputColor;
    std::uint32_t gInputTLUT;
    std::uint32_t gOutput;
};

struct FramebufferReadOutputDescriptorSet : DescriptorSetBuilder {
    explicit FramebufferReadOutputDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gOutput;
};

struct FramebufferReadInputDescriptorSet : DescriptorSetBuilder {
    explicit FramebufferReadInputDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gInput;
};

struct TextureProcessDescriptorSet : DescriptorSetBuilder {
    explicit TextureProcessDescriptorSet(const ShaderLibrary* library, tessel::RenderDevice* device = nullptr);
    std::uint32_t gInput;
    std::uint32_t gOutput;
    std::uint32_t gSampler;
};

struct HistogramAverageDescriptorSet : DescriptorSetBuilder {
    explicit HistogramAverageDescriptorSet(tessel::RenderDevice* device = nullptr);
    // LuminanceHistogram appears in three histogram sets; each holds its own index, numbered
    // within its own set only.
    std::uint32_t LuminanceHistogram;
    std::uint32_t LuminanceOutput;
};

struct HistogramClearDescriptorSet : DescriptorSetBuilder {
    explicit HistogramClearDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t LuminanceHistogram;
};

struct HistogramSetDescriptorSet : DescriptorSetBuilder {
    explicit HistogramSetDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t LuminanceOutput;
};

struct LuminanceHistogramDescriptorSet : DescriptorSetBuilder {
    explicit LuminanceHistogramDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t HDRTexture;
    std::uint32_t LuminanceHistogram;
};

struct RSPModifyDescriptorSet : DescriptorSetBuilder {
    explicit RSPModifyDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t srcModifyPos;
    std::uint32_t screenPos;
};

// Indices follow the order in which ranges are appended, so adding a range before an existing one
// moves every later index of the set; twenty-one ranges here make that order easy to disturb.
struct RSPProcessDescriptorSet : DescriptorSetBuilder {
    explicit RSPProcessDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t srcPos;
    std::uint32_t srcVel;
    std::uint32_t srcTc;
    std::uint32_t srcTcVel;
    std::uint32_t srcCol;
    std::uint32_t srcNorm;
    std::uint32_t srcViewProjIndices;
    std::uint32_t srcWorldIndices;
    std::uint32_t srcFogIndices;
    std::uint32_t srcLightIndices;
    std::uint32_t srcLightCounts;
    std::uint32_t srcLookAtIndices;
    std::uint32_t rspViewportVector;
    std::uint32_t rspFogVector;
    std::uint32_t rspLightVector;
    std::uint32_t rspLookAtVector;
    std::uint32_t viewProjTransforms;
    std::uint32_t worldTransforms;
    std::uint32_t dstPos;
    std::uint32_t dstTc;
    std::uint32_t dstCol;
};

struct RSPSmoothNormalDescriptorSet : DescriptorSetBuilder {
    explicit RSPSmoothNormalDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t srcWorldPos;
    std::uint32_t srcCol;
    std::uint32_t srcFaceIndices;
    std::uint32_t dstWorldNorm;
};

struct RSPWorldDescriptorSet : DescriptorSetBuilder {
    explicit RSPWorldDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t srcPos;
    std::uint32_t srcVel;
    std::uint32_t srcNorm;
    std::uint32_t srcIndices;
    std::uint32_t worldMats;
    std::uint32_t invTWorldMats;
    std::uint32_t prevWorldMats;
    std::uint32_t dstPos;
    std::uint32_t dstNorm;
    std::uint32_t dstVel;
};

struct RenderTargetCopyDescriptorSet : DescriptorSetBuilder {
    explicit RenderTargetCopyDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gInput;
};

// Its layout depends on the sampler: use it only with a pipeline whose layout was built
// from the same one.
struct VideoInterfaceDescriptorSet : DescriptorSetBuilder {
    // The sampler pointer is taken next to the device, not from a ShaderLibrary, so two objects of
    // this type built with different samplers describe different layouts.
    explicit VideoInterfaceDescriptorSet(const tessel::RenderSampler* sampler, tessel::RenderDevice* device = nullptr);
    std::uint32_t gInput;
    std::uint32_t gSampler;
};

struct FramebufferChangesDrawDescriptorSet : DescriptorSetBuilder {
    explicit FramebufferChangesDrawDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gColor;
    std::uint32_t gDepth;
    std::uint32_t gBoolean;
};

struct RenderTargetConvertDescriptorSet : DescriptorSetBuilder {
    explicit RenderTargetConvertDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t gInput;
};

struct PostProcessDescriptorSet : DescriptorSetBuilder {
    explicit PostProcessDescriptorSet(const ShaderLibrary* library, tessel::RenderDevice* device = nullptr);
    std::uint32_t RtParams;
    std::uint32_t gInput;
    std::uint32_t gFlow;
    std::uint32_t gLumaAvg;
    std::uint32_t gSampler;
};

// Set 0 of the raster pipelines and of the visualization pass.
struct FramebufferRendererDescriptorSet : DescriptorSetBuilder {
    // No explicit here: the library and the raytracing flag are both required, so no
    // single-argument conversion exists to guard against. The flag decides whether gRtScene gets a
    // range.
    FramebufferRendererDescriptorSet(const ShaderLibrary* library, bool raytracing,
                                     tessel::RenderDevice* device = nullptr);
    std::uint32_t FrParams;
    std::uint32_t instanceRDPParams;
    std::uint32_t RDPTiles;
    std::uint32_t GPUTiles;
    std::uint32_t instanceRenderIndices;
    std::uint32_t DynamicRenderParams;
    // Eighteen samplers: two filters, linear and nearest, times three by three address-mode pairs
    // from wrap, mirror and clamp, named in that filter, first-mode, second-mode order.
    std::uint32_t gLinearWrapWrapSampler;
    std::uint32_t gLinearWrapMirrorSampler;
    std::uint32_t gLinearWrapClampSampler;
    std::uint32_t gLinearMirrorWrapSampler;
    std::uint32_t gLinearMirrorMirrorSampler;
    std::uint32_t gLinearMirrorClampSampler;
    std::uint32_t gLinearClampWrapSampler;
    std::uint32_t gLinearClampMirrorSampler;
    std::uint32_t gLinearClampClampSampler;
    std::uint32_t gNearestWrapWrapSampler;
    std::uint32_t gNearestWrapMirrorSampler;
    std::uint32_t gNearestWrapClampSampler;
    std::uint32_t gNearestMirrorWrapSampler;
    std::uint32_t gNearestMirrorMirrorSampler;
    std::uint32_t gNearestMirrorClampSampler;
    std::uint32_t gNearestClampWrapSampler;
    std::uint32_t gNearestClampMirrorSampler;
    std::uint32_t gNearestClampClampSampler;
    std::uint32_t RtParams;
    // 0 when the set is built without ray tracing.
    std::uint32_t gRtScene = 0;
    // Fixed-size index arrays: valid subscripts are 0 to 8 here, 0 to 4 for structuredBuffers and
    // 0 to 3 for readWriteFormattedBuffers.
    std::uint32_t byteAddressBuffers[9];
    std::uint32_t structuredBuffers[5];
    std::uint32_t readWriteFormattedBuffers[4];
    std::uint32_t gReadWriteTexture45;
    std::uint32_t gShadingPosition;
    std::uint32_t gShadingNormal;
    std::uint32_t gShadingSpecular;
    std::uint32_t gDiffuse;
    std::uint32_t gInstanceId;
    std::uint32_t gDirectLightAccum;
    std::uint32_t gIndirectLightAccum;
    std::uint32_t gReflection;
    std::uint32_t gRefraction;
    std::uint32_t gTransparent;
    std::uint32_t gFlow;
    std::uint32_t gReactiveMask;
    std::uint32_t gLockMask;
    std::uint32_t gReadWriteTexture59;
    std::uint32_t gDepth;
    // Four entries, subscripts 0 to 3.
    std::uint32_t gReadWriteTextures61To64[4];
    std::uint32_t gFilteredDirectLight;
    std::uint32_t gFilteredIndirectLight;
    std::uint32_t gTexture67;
};

struct FramebufferPairDescriptorSet : DescriptorSetBuilder {
    explicit FramebufferPairDescriptorSet(tessel::RenderDevice* device = nullptr);
    // FbParams, backgroundColor and gBackgroundDepth are indices like any other member, numbered
    // within this set.
    std::uint32_t FbParams;
    std::uint32_t backgroundColor;
    std::uint32_t gBackgroundDepth;
};

struct RSPVertexTestZDescriptorSet : DescriptorSetBuilder {
    explicit RSPVertexTestZDescriptorSet(tessel::RenderDevice* device = nullptr);
    std::uint32_t screenPos;
    std::uint32_t srcFaceIndices;
    std::uint32_t dstFaceIndices;
};

struct TextureSamplersDescriptorSet : DescriptorSetBuilder {
    explicit TextureSamplersDescriptorSet(tessel::RenderDevice* device = nullptr);
    // Parallel arrays of eight: entry t of gTileTexture and entry t of gTileSampler belong to the
    // same tile t, from 0 to 7.
    std::uint32_t gTileTexture[8];
    std::uint32_t gTileSampler[8];
};

struct TextureDataDescriptorSet : DescriptorSetBuilder {
    explicit TextureDataDescriptorSet(tessel::RenderDevice* device = nullptr);
    // A single index; this set holds one range.
    std::uint32_t gTMEM;
};

// One boundless texture array, sized by `textureCount` when the real set is made.
struct BindlessTexturesDescriptorSet : DescriptorSetBuilder {
    // static constexpr makes 8192 usable in constant expressions and, as an inline variable, needs
    // no out-of-class definition.
    static constexpr std::uint32_t upperBound = 8192;
    explicit BindlessTexturesDescriptorSet(std::uint32_t textureCount, tessel::RenderDevice* device = nullptr);
    // The one plain count among the members: it is not a descriptor index and keeps the value the
    // set was built with.
    std::uint32_t textureCount;
    std::uint32_t gTextures;
    std::uint32_t gTMEMPool;
};

}  // namespace Lumora
