/*
 * Each constructor lists one descriptor set's ranges with their bindings and stores each range's
 * returned first-descriptor index in a member, then ends the description and creates the set.
 * Immutable samplers come from the library's sampler sets, which must already exist.
 * PipelineLayoutBuilder::addTextureDescriptorSets builds the texture sets only to take their
 * descriptions into a layout.
 */
#include "lumora/descriptor_sets.hpp"

#include "lumora/pipeline_layout_builder.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {
namespace {

using Kind = tessel::RenderDescriptorRangeType;
// One-letter and short names for the range kinds keep the range lists below compact.
constexpr Kind CB = Kind::CONSTANT_BUFFER;
constexpr Kind FB = Kind::FORMATTED_BUFFER;
constexpr Kind RWFB = Kind::READ_WRITE_FORMATTED_BUFFER;
constexpr Kind T = Kind::TEXTURE;
constexpr Kind RWT = Kind::READ_WRITE_TEXTURE;
constexpr Kind S = Kind::SAMPLER;
constexpr Kind SB = Kind::STRUCTURED_BUFFER;
constexpr Kind RWSB = Kind::READ_WRITE_STRUCTURED_BUFFER;
constexpr Kind BAB = Kind::BYTE_ADDRESS_BUFFER;
constexpr Kind RWBAB = Kind::READ_WRITE_BYTE_ADDRESS_BUFFER;
constexpr Kind AS = Kind::ACCELERATION_STRUCTURE;

// Adds ranges of count 1 at consecutive bindings from `firstBinding`, one per member.
template <std::size_t N>
void addRanges(DescriptorSetBuilder& set, Kind kind, std::uint32_t firstBinding, std::uint32_t* const (&members)[N]) {
    // Example: firstBinding 1 with seven members gives bindings 1 to 7 and stores indices in list
    // order.
    for (std::size_t i = 0; i < N; ++i) *members[i] = set.addRange(kind, 1, firstBinding + static_cast<std::uint32_t>(i));
}

std::uint32_t addSampler(DescriptorSetBuilder& set, std::uint32_t binding, const tessel::RenderSampler* sampler) {
    // Pointing at the parameter is enough because addImmutableSampler copies the pointer at once.
    return set.addImmutableSampler(binding, &sampler, 1);
}

// The description is ended without a boundless range; with a null device create leaves only the
// description.
void finish(DescriptorSetBuilder& set, tessel::RenderDevice* device) {
    set.end();
    set.create(device);
}

}  // namespace

TextureDecodeDescriptorSet::TextureDecodeDescriptorSet(tessel::RenderDevice* device) {
    begin();
    TMEM = addRange(T, 1, 1);
    RGBA32 = addRange(RWT, 1, 2);
    finish(*this, device);
}

BicubicScalingDescriptorSet::BicubicScalingDescriptorSet(const ShaderLibrary* library, tessel::RenderDevice* device) {
    begin();
    gInput = addRange(T, 1, 1);
    gOutput = addRange(RWT, 1, 2);
    // The sampler is read from the library when the set is built, so the library's sampler sets
    // must be made first; otherwise a null sampler is recorded.
    gSampler = addSampler(*this, 3, library->nearestSamplers.clampClamp.get());
    finish(*this, device);
}

BoxFilterDescriptorSet::BoxFilterDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gInput = addRange(T, 1, 1);
    gOutput = addRange(RWT, 1, 2);
    finish(*this, device);
}

ComposeDescriptorSet::ComposeDescriptorSet(const ShaderLibrary* library, tessel::RenderDevice* device) {
    begin();
    gSampler = addSampler(*this, 0, library->linearSamplers.clampClamp.get());
    // Seven textures at bindings 1 to 7, after the sampler at 0.
    addRanges(*this, T, 1,
              {&texture1, &gDiffuse, &gDirectLight, &gIndirectLight, &gReflection, &gRefraction, &gTransparent});
    finish(*this, device);
}

FramebufferChangesClearDescriptorSet::FramebufferChangesClearDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gOutputCount = addRange(RWSB, 1, 0);
    finish(*this, device);
}

FramebufferChangesInputDescriptorSet::FramebufferChangesInputDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gNewInput = addRange(FB, 1, 1);
    gCurInput = addRange(FB, 1, 2);
    gOutputCount = addRange(RWSB, 1, 3);
    finish(*this, device);
}

FramebufferChangesOutputDescriptorSet::FramebufferChangesOutputDescriptorSet(tessel::RenderDevice* device) {
    begin();
    // Three writable textures at bindings 0, 1 and 2.
    addRanges(*this, RWT, 0, {&gOutputChangeColor, &gOutputChangeDepth, &gOutputChangeBoolean});
    finish(*this, device);
}

FramebufferReinterpretDescriptorSet::FramebufferReinterpretDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gInputColor = addRange(T, 1, 1);
    gInputTLUT = addRange(T, 1, 2);
    gOutput = addRange(RWT, 1, 3);
    finish(*this, device);
}

FramebufferReadOutputDescriptorSet::FramebufferReadOutputDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gOutput = addRange(RWFB, 1, 1);
    finish(*this, device);
}

FramebufferReadInputDescriptorSet::FramebufferReadInputDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gInput = addRange(T, 1, 0);
    finish(*this, device);
}

TextureProcessDescriptorSet::TextureProcessDescriptorSet(const ShaderLibrary* library, tessel::RenderDevice* device) {
    begin();
    gInput = addRange(T, 1, 1);
    gOutput = addRange(RWT, 1, 2);
    gSampler = addSampler(*this, 3, library->nearestSamplers.clampClamp.get());
    finish(*this, device);
}

HistogramAverageDescriptorSet::HistogramAverageDescriptorSet(tessel::RenderDevice* device) {
    begin();
    LuminanceHistogram = addRange(BAB, 1, 1);
    LuminanceOutput = addRange(RWT, 1, 2);
    finish(*this, device);
}

HistogramClearDescriptorSet::HistogramClearDescriptorSet(tessel::RenderDevice* device) {
    begin();
    LuminanceHistogram = addRange(RWBAB, 1, 0);
    finish(*this, device);
}

HistogramSetDescriptorSet::HistogramSetDescriptorSet(tessel::RenderDevice* device) {
    begin();
    LuminanceOutput = addRange(RWT, 1, 1);
    finish(*this, device);
}

LuminanceHistogramDescriptorSet::LuminanceHistogramDescriptorSet(tessel::RenderDevice* device) {
    begin();
    HDRTexture = addRange(T, 1, 1);
    LuminanceHistogram = addRange(RWBAB, 1, 2);
    finish(*this, device);
}

RSPModifyDescriptorSet::RSPModifyDescriptorSet(tessel::RenderDevice* device) {
    begin();
    srcModifyPos = addRange(FB, 1, 1);
    screenPos = addRange(RWSB, 1, 2);
    finish(*this, device);
}

RSPProcessDescriptorSet::RSPProcessDescriptorSet(tessel::RenderDevice* device) {
    begin();
    // Twelve formatted buffers take bindings 1 to 12, six structured buffers 13 to 18, and three
    // writable buffers 19 to 21.
    addRanges(*this, FB, 1,
              {&srcPos, &srcVel, &srcTc, &srcTcVel, &srcCol, &srcNorm, &srcViewProjIndices, &srcWorldIndices,
               &srcFogIndices, &srcLightIndices, &srcLightCounts, &srcLookAtIndices});
    addRanges(*this, SB, 13,
              {&rspViewportVector, &rspFogVector, &rspLightVector, &rspLookAtVector, &viewProjTransforms,
               &worldTransforms});
    addRanges(*this, RWSB, 19, {&dstPos, &dstTc, &dstCol});
    finish(*this, device);
}

RSPSmoothNormalDescriptorSet::RSPSmoothNormalDescriptorSet(tessel::RenderDevice* device) {
    begin();
    addRanges(*this, SB, 1, {&srcWorldPos, &srcCol, &srcFaceIndices});
    dstWorldNorm = addRange(RWSB, 1, 4);
    finish(*this, device);
}

RSPWorldDescriptorSet::RSPWorldDescriptorSet(tessel::RenderDevice* device) {
    begin();
    // Bindings 1 to 4, then 5 to 7, then 8 to 10.
    addRanges(*this, FB, 1, {&srcPos, &srcVel, &srcNorm, &srcIndices});
    addRanges(*this, SB, 5, {&worldMats, &invTWorldMats, &prevWorldMats});
    addRanges(*this, RWSB, 8, {&dstPos, &dstNorm, &dstVel});
    finish(*this, device);
}

RenderTargetCopyDescriptorSet::RenderTargetCopyDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gInput = addRange(T, 1, 1);
    finish(*this, device);
}

VideoInterfaceDescriptorSet::VideoInterfaceDescriptorSet(const tessel::RenderSampler* sampler,
                                                         tessel::RenderDevice* device) {
    begin();
    gInput = addRange(T, 1, 1);
    gSampler = addSampler(*this, 2, sampler);
    finish(*this, device);
}

FramebufferChangesDrawDescriptorSet::FramebufferChangesDrawDescriptorSet(tessel::RenderDevice* device) {
    begin();
    addRanges(*this, T, 1, {&gColor, &gDepth, &gBoolean});
    finish(*this, device);
}

RenderTargetConvertDescriptorSet::RenderTargetConvertDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gInput = addRange(T, 1, 1);
    finish(*this, device);
}

PostProcessDescriptorSet::PostProcessDescriptorSet(const ShaderLibrary* library, tessel::RenderDevice* device) {
    begin();
    RtParams = addRange(CB, 1, 0);
    addRanges(*this, T, 1, {&gInput, &gFlow, &gLumaAvg});
    gSampler = addSampler(*this, 4, library->linearSamplers.clampClamp.get());
    finish(*this, device);
}

FramebufferRendererDescriptorSet::FramebufferRendererDescriptorSet(const ShaderLibrary* library, bool raytracing,
                                                                   tessel::RenderDevice* device) {
    begin();
    FrParams = addRange(CB, 1, 1);
    // Five structured buffers at bindings 2 to 6.
    addRanges(*this, SB, 2, {&instanceRDPParams, &RDPTiles, &GPUTiles, &instanceRenderIndices, &DynamicRenderParams});
    // Member order matches the sampler set's order, U mode slowest, so each member receives the
    // sampler of the same pair.
    std::uint32_t* const linear[] = {&gLinearWrapWrapSampler,     &gLinearWrapMirrorSampler,
                                     &gLinearWrapClampSampler,    &gLinearMirrorWrapSampler,
                                     &gLinearMirrorMirrorSampler, &gLinearMirrorClampSampler,
                                     &gLinearClampWrapSampler,    &gLinearClampMirrorSampler,
                                     &gLinearClampClampSampler};
    std::uint32_t* const nearest[] = {&gNearestWrapWrapSampler,     &gNearestWrapMirrorSampler,
                                      &gNearestWrapClampSampler,    &gNearestMirrorWrapSampler,
                                      &gNearestMirrorMirrorSampler, &gNearestMirrorClampSampler,
                                      &gNearestClampWrapSampler,    &gNearestClampMirrorSampler,
                                      &gNearestClampClampSampler};
    const auto addSamplers = [&](std::uint32_t firstBinding, const SamplerSet& samplers,
                                 std::uint32_t* const (&members)[9]) {
        const tessel::RenderSampler* const ordered[] = {
            samplers.wrapWrap.get(),  samplers.wrapMirror.get(),  samplers.wrapClamp.get(),
            samplers.mirrorWrap.get(), samplers.mirrorMirror.get(), samplers.mirrorClamp.get(),
            samplers.clampWrap.get(), samplers.clampMirror.get(), samplers.clampClamp.get()};
        for (std::uint32_t i = 0; i < 9; ++i) *members[i] = addSampler(*this, firstBinding + i, ordered[i]);
    };
    // Linear samplers take bindings 7 to 15 and nearest samplers 16 to 24.
    addSamplers(7, library->linearSamplers, linear);
    addSamplers(16, library->nearestSamplers, nearest);
    RtParams = addRange(CB, 1, 25);
    // Without raytracing binding 26 is absent and gRtScene is not assigned; later ranges keep
    // their bindings, but their returned indices are one lower because the running count skips
    // this range.
    if (raytracing) gRtScene = addRange(AS, 1, 26);
    // Bindings 27 to 35, 36 to 40 and 41 to 44 follow without gaps.
    for (std::uint32_t i = 0; i < 9; ++i) byteAddressBuffers[i] = addRange(BAB, 1, 27 + i);
    for (std::uint32_t i = 0; i < 5; ++i) structuredBuffers[i] = addRange(SB, 1, 36 + i);
    for (std::uint32_t i = 0; i < 4; ++i) readWriteFormattedBuffers[i] = addRange(RWFB, 1, 41 + i);
    // Twenty-two writable textures at bindings 45 to 66, so gReadWriteTexture59 sits at 59 and the
    // four at 61 to 64.
    addRanges(*this, RWT, 45,
              {&gReadWriteTexture45, &gShadingPosition, &gShadingNormal, &gShadingSpecular, &gDiffuse, &gInstanceId,
               &gDirectLightAccum, &gIndirectLightAccum, &gReflection, &gRefraction, &gTransparent, &gFlow,
               &gReactiveMask, &gLockMask, &gReadWriteTexture59, &gDepth, &gReadWriteTextures61To64[0],
               &gReadWriteTextures61To64[1], &gReadWriteTextures61To64[2], &gReadWriteTextures61To64[3],
               &gFilteredDirectLight, &gFilteredIndirectLight});
    gTexture67 = addRange(T, 1, 67);
    finish(*this, device);
}

FramebufferPairDescriptorSet::FramebufferPairDescriptorSet(tessel::RenderDevice* device) {
    begin();
    FbParams = addRange(CB, 1, 0);
    backgroundColor = addRange(T, 1, 1);
    gBackgroundDepth = addRange(T, 1, 2);
    finish(*this, device);
}

RSPVertexTestZDescriptorSet::RSPVertexTestZDescriptorSet(tessel::RenderDevice* device) {
    begin();
    screenPos = addRange(SB, 1, 1);
    srcFaceIndices = addRange(SB, 1, 2);
    dstFaceIndices = addRange(RWSB, 1, 3);
    finish(*this, device);
}

TextureSamplersDescriptorSet::TextureSamplersDescriptorSet(tessel::RenderDevice* device) {
    begin();
    // Textures take bindings 0 to 7 and plain sampler ranges 8 to 15, so samplers are bound per
    // use rather than fixed at creation.
    for (std::uint32_t i = 0; i < 8; ++i) gTileTexture[i] = addRange(T, 1, i);
    for (std::uint32_t i = 0; i < 8; ++i) gTileSampler[i] = addRange(S, 1, 8 + i);
    finish(*this, device);
}

TextureDataDescriptorSet::TextureDataDescriptorSet(tessel::RenderDevice* device) {
    begin();
    gTMEM = addRange(BAB, 1, 0);
    finish(*this, device);
}

BindlessTexturesDescriptorSet::BindlessTexturesDescriptorSet(std::uint32_t textureCount, tessel::RenderDevice* device)
    : textureCount(textureCount) {
    begin();
    // gTMEMPool shares the index of gTextures, the set's only range.
    gTextures = addRange(T, upperBound, 0);
    gTMEMPool = gTextures;
    // The single range is marked boundless with textureCount as its size.
    end(true, textureCount);
    create(device);
}

void PipelineLayoutBuilder::addTextureDescriptorSets(const tessel::RenderDeviceCapabilities& capabilities) {
    if (capabilities.descriptorIndexing) {
        // The count of 0 and the missing device mean only the description is used.
        const BindlessTexturesDescriptorSet textures(0);
        addDescriptorSet(textures.descriptorSetDesc);
        // The same bindless description is added twice, once for tile textures and once for the
        // TMEM pool.
        addDescriptorSet(textures.descriptorSetDesc);
    } else {
        // Without descriptor indexing the layout uses the eight tile textures and samplers, then
        // the TMEM byte-address buffer, each as its own set.
        const TextureSamplersDescriptorSet textures;
        addDescriptorSet(textures.descriptorSetDesc);
        const TextureDataDescriptorSet data;
        addDescriptorSet(data.descriptorSetDesc);
    }
}

}  // namespace Lumora
