/*
 * Owns the GPU resources behind one render target and records the work done on them. These are a
 * color or depth texture, which may be multisampled, an optional single-sample resolve texture, a
 * dummy color attachment for depth framebuffers, and a downsampled copy, together with the views,
 * framebuffers and descriptor sets over them. Most of these are created lazily on first need, and
 * releaseTextures drops them together. Methods record clears, depth/color conversions between
 * targets, RAM uploads, resolves and downsampling on the worker's command list. dirty marks that
 * the main texture is newer than the resolved one, and textureRevision increases on every
 * reallocation so that framebuffer entries built over the target can record which allocation they
 * used.
 */
#include "lumora/frame/render_target.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "lumora/descriptor_sets.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

using namespace tessel;

namespace {

// Issues texture barriers only; no buffer barriers are passed.
void barriers(RenderCommandList& list, RenderBarrierStages stages, std::initializer_list<RenderTextureBarrier> list_) {
    list.barriers(stages, nullptr, 0, list_.begin(), static_cast<std::uint32_t>(list_.size()));
}

void setViewportAndScissor(RenderCommandList& list, float x, float y, float w, float h, const RenderRect& scissor) {
    const RenderViewport viewport{x, y, w, h, 0.0f, 1.0f};
    list.setViewports(&viewport, 1);
    list.setScissors(&scissor, 1);
}

// Builds a 2D view covering only mip level 0 in the given format.
std::unique_ptr<RenderTextureView> viewOf(RenderTexture& texture, RenderFormat format) {
    RenderTextureViewDesc desc;
    desc.format = format;
    desc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    desc.mipSlice = 0;
    desc.mipLevels = 1;
    return texture.createTextureView(desc);
}

}  // namespace

RenderTarget::RenderTarget(std::uint32_t address, std::uint32_t kind, const RenderMultisampling& multisampling,
                           bool usesHDR)
    : multisampling(multisampling), address(address), kind(kind), usesHDR(usesHDR) {}

RenderTarget::~RenderTarget() { releaseTextures(); }

// Any nonzero value selects the 16-bit-per-channel format; zero selects RGBA8.
RenderFormat RenderTarget::colorBufferFormat(std::uint8_t usesHDR) {
    return usesHDR != 0 ? RenderFormat::R16G16B16A16_UNORM : RenderFormat::R8G8B8A8_UNORM;
}

RenderTarget::ScaledSize RenderTarget::computeScaledSize(std::uint32_t imageWidth, std::uint32_t imageHeight,
                                                         const float scale[4]) {
    ScaledSize size{};
    size.width = clampedRound(static_cast<float>(imageWidth) * scale[0], 1);
    size.height = clampedRound(static_cast<float>(imageHeight) * scale[1], 1);
    // The width the rows would have at the vertical scale; rows are centred on that grid.
    const std::uint32_t verticalWidth = clampedRound(static_cast<float>(imageWidth) * scale[1], 1);
    // step is the vertical scale rounded to an integer, kept at least 1 so that the modulo below
    // never divides by zero.
    const std::uint32_t step = static_cast<std::uint32_t>(std::max(1L, std::lroundf(scale[1])));
    const std::uint32_t difference =
        verticalWidth > size.width ? verticalWidth - size.width : size.width - verticalWidth;
    // This is how far the half-difference falls short of the next multiple of step, and the outer
    // % step turns an exact fit into 0. For example, imageWidth 320 with scale {2, 3} gives a
    // width of 640 and a verticalWidth of 960. The difference is 320, half is 160, and 160 % 3 =
    // 1, so the misalignment is (3 - 1) % 3 = 2.
    size.misalignment = (step - (difference / 2) % step) % step;
    return size;
}

void RenderTarget::alignResolutionScale(std::uint32_t imageWidth, float scale[4]) {
    std::uint32_t scaledWidth = clampedRound(scale[0] * static_cast<float>(imageWidth), 1);
    // Forces an even scaled width and adjusts the scale to match. For example, 320 * 1.503 rounds
    // to 481, which becomes 482, and scale[0] becomes 482 / 320 = 1.50625.
    scaledWidth += scaledWidth & 1;
    scale[0] = static_cast<float>(scaledWidth) / static_cast<float>(imageWidth);
}

void RenderTarget::releaseTextures() {
    // Views, framebuffers and descriptor sets that refer to the textures are dropped before the
    // textures themselves.
    copyDescriptorSet.reset();
    tileCopyDescriptorSet.reset();
    readbackDescriptorSet.reset();
    resolveDescriptorSet.reset();
    downsampleDescriptorSet.reset();
    framebuffer.reset();
    resolvedFramebuffer.reset();
    textureView.reset();
    resolvedTextureView.reset();
    downsampledTexture.reset();
    dummyTexture.reset();
    resolvedTexture.reset();
    texture.reset();
}

void RenderTarget::createTexture(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight, bool depth) {
    releaseTextures();
    width = newWidth;
    height = newHeight;
    // Resetting the factor makes downsampleTarget build a new downsampled texture for the new
    // size.
    downsampledFactor = 0;
    format = depth ? depthBufferFormat() : colorBufferFormat(usesHDR ? 1 : 0);

    RenderClearValue clearValue;
    clearValue.format = format;
    if (depth) {
        clearValue.depthStencil.depth = 1.0f;
        clearValue.depthStencil.stencil = 0;
    } else {
        clearValue.color = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    RenderTextureDesc desc =
        texture2DDesc(width, height, format, depth ? RenderTextureFlag::DEPTH_TARGET : RenderTextureFlag::RENDER_TARGET);
    desc.multisampling = multisampling;
    // clearValue is a local variable; it is only read while createTexture runs below.
    desc.optimizedClearValue = &clearValue;
    texture = worker->device->createTexture(desc);
    textureView = viewOf(*texture, format);
    texture->setName((depth ? "Render Target Depth #" : "Render Target Color #") + std::to_string(address));
    // The revision changes on every reallocation, including a resize of the same target.
    ++textureRevision;

    // Only multisampled color targets get a resolve texture. For depth or single-sample targets,
    // getResolvedTexture falls back to texture.
    if (!depth && multisampling.sampleCount >= 2) {
        resolvedTexture =
            worker->device->createTexture(texture2DDesc(width, height, format, RenderTextureFlag::RENDER_TARGET));
        resolvedTextureView = viewOf(*resolvedTexture, format);
        resolvedTexture->setName("Render Target Color Resolved #" + std::to_string(address));
    }
}

void RenderTarget::setupColor(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight) {
    createTexture(worker, newWidth, newHeight, false);
}

void RenderTarget::setupDepth(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight) {
    createTexture(worker, newWidth, newHeight, true);
}

void RenderTarget::setupDummy(RenderWorker* worker) {
    // The dummy is created once, at the size current at that moment; a reallocation drops it
    // through releaseTextures, and the next call rebuilds it at the new size.
    if (dummyTexture != nullptr) return;
    RenderTextureDesc desc =
        texture2DDesc(width, height, colorBufferFormat(usesHDR ? 1 : 0), RenderTextureFlag::RENDER_TARGET);
    desc.multisampling = multisampling;
    dummyTexture = worker->device->createTexture(desc);
    dummyTexture->setName("Render Target Dummy");
}

bool RenderTarget::resize(RenderWorker* worker, std::uint32_t newWidth, std::uint32_t newHeight) {
    // Targets only grow. For example, a 640 x 480 target asked for 320 x 600 becomes 640 x 600,
    // while a request that fits returns false with the contents untouched.
    if (texture != nullptr && newWidth <= width && newHeight <= height) return false;
    const std::uint32_t grownWidth = std::max(width, newWidth);
    const std::uint32_t grownHeight = std::max(height, newHeight);
    if (kind == Depth) {
        setupDepth(worker, grownWidth, grownHeight);
    } else {
        setupColor(worker, grownWidth, grownHeight);
    }
    return true;
}

RenderTexture* RenderTarget::getResolvedTexture() const {
    return resolvedTexture != nullptr ? resolvedTexture.get() : texture.get();
}

RenderTextureView* RenderTarget::getResolvedTextureView() const {
    return resolvedTexture != nullptr ? resolvedTextureView.get() : textureView.get();
}

void RenderTarget::ensureFramebuffer(RenderWorker* worker) {
    // The framebuffer is cached until releaseTextures drops it.
    if (framebuffer != nullptr) return;
    RenderFramebufferDesc desc;
    RenderTexture* colors[1] = {texture.get()};
    // A depth target is attached as depth, with the dummy texture filling the single color slot.
    if (format == depthBufferFormat()) {
        setupDummy(worker);
        colors[0] = dummyTexture.get();
        desc.depthAttachment = texture.get();
    }
    desc.colorAttachments = colors;
    desc.colorAttachmentsCount = 1;
    framebuffer = worker->device->createFramebuffer(desc);
}

void RenderTarget::ensureResolveDescriptorSet(RenderWorker* worker) {
    if (resolveDescriptorSet != nullptr) return;
    resolveDescriptorSet = std::make_unique<RenderTargetCopyDescriptorSet>(worker->device);
    resolveDescriptorSet->descriptorSet->setTexture(resolveDescriptorSet->gInput, texture.get(),
                                                    RenderTextureLayout::SHADER_READ, textureView.get());
}

void RenderTarget::clearColorTarget(RenderWorker* worker) {
    ensureFramebuffer(worker);
    RenderCommandList& list = *worker->commandList;
    barriers(list, RenderBarrierStage::GRAPHICS, {{texture.get(), RenderTextureLayout::COLOR_WRITE}});
    list.setFramebuffer(framebuffer.get());
    // Clears to opaque black, the same value as the optimized clear value. dirty is set because
    // the samples are now newer than the resolved texture.
    list.clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
    dirty = true;
}

void RenderTarget::clearDepthTarget(RenderWorker* worker) {
    setupDummy(worker);
    ensureFramebuffer(worker);
    RenderCommandList& list = *worker->commandList;
    barriers(list, RenderBarrierStage::GRAPHICS,
             {{texture.get(), RenderTextureLayout::DEPTH_WRITE}, {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}});
    list.setFramebuffer(framebuffer.get());
    list.clearDepth(true, false, 1.0f, 0);
    dirty = true;
}

void RenderTarget::copyFromTarget(RenderWorker* worker, RenderTarget* source, std::int32_t x, std::int32_t y,
                                  std::int32_t w, std::int32_t h, const ShaderLibrary& library) {
    // Clamping in 64 bits keeps x + w from overflowing and clips negative origins. For example,
    // with width 640, x = -10 and w = 100 give loX 0 and hiX 90.
    const std::int64_t loX = std::clamp<std::int64_t>(x, 0, width);
    const std::int64_t loY = std::clamp<std::int64_t>(y, 0, height);
    const std::int64_t hiX = std::clamp<std::int64_t>(std::int64_t{x} + w, loX, width);
    const std::int64_t hiY = std::clamp<std::int64_t>(std::int64_t{y} + h, loY, height);
    if (loX == hiX || loY == hiY) return;

    const bool multisampledSource = source->multisampling.sampleCount >= 2;
    const bool depthToColor =
        format == colorBufferFormat(usesHDR ? 1 : 0) && source->format == depthBufferFormat();
    const bool colorToDepth =
        format == depthBufferFormat() && source->format == colorBufferFormat(usesHDR ? 1 : 0);
    // Only depth-to-color and color-to-depth conversions are drawn; a copy between two targets of
    // the same kind records nothing. The source's color format is checked against this target's
    // HDR setting.
    if (!depthToColor && !colorToDepth) return;
    const PipelineRecord& record =
        depthToColor ? (multisampledSource ? library.copyDepthToColorMS : library.copyDepthToColor)
                     : (multisampledSource ? library.copyColorToDepthMS : library.copyColorToDepth);
    if (colorToDepth) setupDummy(worker);
    ensureFramebuffer(worker);

    RenderDevice* device = worker->device;
    // The conversion descriptor set is built once and kept on the source target, bound to its main
    // texture.
    if (source->copyDescriptorSet == nullptr) {
        source->copyDescriptorSet = std::make_unique<RenderTargetConvertDescriptorSet>(device);
        source->copyDescriptorSet->descriptorSet->setTexture(source->copyDescriptorSet->gInput, source->texture.get(),
                                                             RenderTextureLayout::SHADER_READ,
                                                             source->textureView.get());
    }

    RenderCommandList& list = *worker->commandList;
    if (depthToColor) {
        barriers(list, RenderBarrierStage::GRAPHICS,
                 {{texture.get(), RenderTextureLayout::COLOR_WRITE},
                  {source->texture.get(), RenderTextureLayout::SHADER_READ}});
    } else {
        barriers(list, RenderBarrierStage::GRAPHICS,
                 {{texture.get(), RenderTextureLayout::DEPTH_WRITE},
                  {source->texture.get(), RenderTextureLayout::SHADER_READ},
                  {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE}});
    }
    list.setFramebuffer(framebuffer.get());
    setViewportAndScissor(list, static_cast<float>(loX), static_cast<float>(loY), static_cast<float>(hiX - loX),
                          static_cast<float>(hiY - loY),
                          {static_cast<std::int32_t>(loX), static_cast<std::int32_t>(loY),
                           static_cast<std::int32_t>(hiX), static_cast<std::int32_t>(hiY)});
    list.setPipeline(record.pipeline.get());
    list.setGraphicsPipelineLayout(record.pipelineLayout.get());
    list.setGraphicsDescriptorSet(source->copyDescriptorSet->descriptorSet.get(), 0);
    // The push constant passes this target's HDR flag to the conversion shader.
    const RenderTargetCopyCB constants{usesHDR ? 1u : 0u};
    list.setGraphicsPushConstants(0, &constants);
    // Draws three vertices with no vertex buffer; the viewport and scissor limit the output to the
    // clipped region.
    list.setVertexBuffers(0, nullptr, 0, nullptr);
    list.drawInstanced(3, 1, 0, 0);
    dirty = true;
}

void RenderTarget::copyFromRAM(RenderWorker* worker, const TexturePool::Entry& source, std::uint32_t texelWidth,
                               std::uint32_t rows, std::uint32_t firstRow, const ShaderLibrary& library) {
    copyFromRAM(worker, source.textureA.get(), source.textureB.get(), source.readSet->descriptorSet.get(), texelWidth,
                rows, firstRow, library);
}

void RenderTarget::copyFromRAM(RenderWorker* worker, RenderTexture* values, RenderTexture* marks,
                               RenderDescriptorSet* readSet, std::uint32_t texelWidth, std::uint32_t rows,
                               std::uint32_t firstRow, const ShaderLibrary& library) {
    // Whether this is a depth target is read from its format, not from kind.
    const bool depth = format == depthBufferFormat();
    const PipelineRecord& record = depth ? library.fbChangesDrawDepth : library.fbChangesDrawColor;
    if (depth) setupDummy(worker);
    ensureFramebuffer(worker);

    RenderCommandList& list = *worker->commandList;
    RenderTextureBarrier layouts[4];
    std::uint32_t count = 0;
    layouts[count++] = {texture.get(), depth ? RenderTextureLayout::DEPTH_WRITE : RenderTextureLayout::COLOR_WRITE};
    if (values != nullptr) layouts[count++] = {values, RenderTextureLayout::SHADER_READ};
    if (marks != nullptr) layouts[count++] = {marks, RenderTextureLayout::SHADER_READ};
    if (depth) layouts[count++] = {dummyTexture.get(), RenderTextureLayout::COLOR_WRITE};
    list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, layouts, count);

    // RDRAM texels are square, at the smaller scale, centred on the axis of the larger one.
    const float sx = resolutionScale[0];
    const float sy = resolutionScale[1];
    const auto w = static_cast<float>(texelWidth);
    const auto r = static_cast<float>(rows);
    const auto f = static_cast<float>(firstRow);
    float x, y, rectWidth, rectHeight;
    // When the horizontal scale is larger, the image is centred across x. For example, sx 4, sy 3
    // and 320 texels give x = (1280 - 960) / 2 = 160 and a width of 960. Otherwise it is centred
    // within the rows' band. For example, sx 2, sy 3, 10 rows and firstRow 5 give y = 15 + (30 -
    // 20) / 2 = 20 and a height of 20.
    if (sx > sy) {
        x = (w * sx - w * sy) / 2.0f;
        y = f * sy;
        rectWidth = w * sy;
        rectHeight = r * sy;
    } else {
        x = 0.0f;
        y = f * sy + (r * sy - r * sx) / 2.0f;
        rectWidth = w * sx;
        rectHeight = r * sx;
    }
    list.setFramebuffer(framebuffer.get());
    // Rounding the scissor outward with floor and ceil covers the fractional edges of the
    // viewport.
    setViewportAndScissor(list, x, y, rectWidth, rectHeight,
                          {static_cast<std::int32_t>(std::floor(x)), static_cast<std::int32_t>(std::floor(y)),
                           static_cast<std::int32_t>(std::ceil(x + rectWidth)),
                           static_cast<std::int32_t>(std::ceil(y + rectHeight))});
    list.setPipeline(record.pipeline.get());
    list.setGraphicsPipelineLayout(record.pipelineLayout.get());
    // The push constants give the source size in texels, so the shader can map the viewport onto
    // it.
    const FbChangesDrawCommonCB constants{{texelWidth, rows}};
    list.setGraphicsPushConstants(0, &constants);
    list.setGraphicsDescriptorSet(readSet, 0);
    list.setVertexBuffers(0, nullptr, 0, nullptr);
    list.drawInstanced(3, 1, 0, 0);
    dirty = true;
}

void RenderTarget::copyFromRAM(RenderWorker* worker, RenderTexture* source, std::uint32_t copyWidth,
                               std::uint32_t copyHeight) {
    // Single-sample texels cannot be copied into samples: a multisampled target takes them
    // in its resolved texture, which is then newer than the samples.
    RenderTexture* destination = getResolvedTexture();
    RenderCommandList& list = *worker->commandList;
    barriers(list, RenderBarrierStage::COPY,
             {{source, RenderTextureLayout::COPY_SOURCE}, {destination, RenderTextureLayout::COPY_DEST}});
    // The copied box is clamped to this target's size.
    const RenderBox box{0, 0, 0, std::min(copyWidth, width), std::min(copyHeight, height), 1};
    list.copyTextureRegion(RenderTextureCopyLocation::ofSubresource(destination),
                           RenderTextureCopyLocation::ofSubresource(source), 0, 0, 0, &box);
    // With a resolve texture, the data went straight into it. Leaving dirty false stops
    // resolveTarget from overwriting that data with the older samples.
    dirty = resolvedTexture == nullptr;
}

void RenderTarget::resolveTarget(RenderWorker* worker, const ShaderLibrary& library) {
    // This does nothing for targets without a resolve texture, or when nothing new was drawn since
    // the last resolve.
    if (!dirty || resolvedTexture == nullptr) return;
    RenderCommandList& list = *worker->commandList;
    if (library.usesHardwareResolve) {
        barriers(list, RenderBarrierStage::COPY,
                 {{texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                  {resolvedTexture.get(), RenderTextureLayout::RESOLVE_DEST}});
        list.resolveTexture(resolvedTexture.get(), texture.get());
    } else {
        barriers(list, RenderBarrierStage::GRAPHICS,
                 {{texture.get(), RenderTextureLayout::SHADER_READ},
                  {resolvedTexture.get(), RenderTextureLayout::COLOR_WRITE}});
        ensureResolveDescriptorSet(worker);
        // The shader fallback resolves the whole target through the main texture's read descriptor
        // set.
        drawResolvePass(worker, resolveDescriptorSet->descriptorSet.get(), 0, 0, width, height, library);
    }
    dirty = false;
}

void RenderTarget::drawResolvePass(RenderWorker* worker, RenderDescriptorSet* set, std::uint32_t x, std::uint32_t y,
                                   std::uint32_t w, std::uint32_t h, const ShaderLibrary& library) {
    // The pass draws into resolvedFramebuffer when a resolve texture exists, and into the main
    // framebuffer otherwise. Either one is created here, with getResolvedTexture as its only
    // attachment, if it does not yet exist.
    std::unique_ptr<tessel::RenderFramebuffer>& destination = resolvedTexture != nullptr ? resolvedFramebuffer : framebuffer;
    if (destination == nullptr) {
        RenderTexture* colors[] = {getResolvedTexture()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        destination = worker->device->createFramebuffer(desc);
    }
    RenderCommandList& list = *worker->commandList;
    list.setFramebuffer(destination.get());
    list.setPipeline(library.msaaResolve.pipeline.get());
    list.setGraphicsPipelineLayout(library.msaaResolve.pipelineLayout.get());
    list.setVertexBuffers(0, nullptr, 0, nullptr);
    setViewportAndScissor(list, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h),
                          {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                           static_cast<std::int32_t>(x + w), static_cast<std::int32_t>(y + h)});
    list.setGraphicsDescriptorSet(set, 0);
    // The push constants pass the region's origin and size to the resolve shader.
    const TextureCopyCB constants{{static_cast<float>(x), static_cast<float>(y)},
                                  {static_cast<float>(w), static_cast<float>(h)}};
    list.setGraphicsPushConstants(0, &constants);
    list.drawInstanced(3, 1, 0, 0);
}

void RenderTarget::resolveFromTarget(RenderWorker* worker, RenderTarget* source, const ShaderLibrary& library) {
    // Only the overlap of the two targets is resolved.
    const std::uint32_t regionWidth = std::min(source->width, width);
    const std::uint32_t regionHeight = std::min(source->height, height);
    RenderCommandList& list = *worker->commandList;
    // The hardware path needs both the library setting and device support for resolve modes;
    // otherwise the resolve is drawn with a shader.
    if (library.usesHardwareResolve && worker->device->getCapabilities().resolveModes) {
        barriers(list, RenderBarrierStage::COPY,
                 {{source->texture.get(), RenderTextureLayout::RESOLVE_SOURCE},
                  {texture.get(), RenderTextureLayout::RESOLVE_DEST}});
        const RenderRect region{0, 0, static_cast<std::int32_t>(regionWidth), static_cast<std::int32_t>(regionHeight)};
        list.resolveTextureRegion(texture.get(), 0, 0, source->texture.get(), &region, RenderResolveMode::AVERAGE);
    } else {
        barriers(list, RenderBarrierStage::GRAPHICS,
                 {{source->texture.get(), RenderTextureLayout::SHADER_READ},
                  {texture.get(), RenderTextureLayout::COLOR_WRITE}});
        source->ensureResolveDescriptorSet(worker);
        drawResolvePass(worker, source->resolveDescriptorSet->descriptorSet.get(), 0, 0, regionWidth, regionHeight,
                        library);
    }
    // The source's scale and alignment parameters are copied so that this target describes the
    // same image as its source.
    std::copy(std::begin(source->resolutionScale), std::end(source->resolutionScale), std::begin(resolutionScale));
    downsampleMultiplier = source->downsampleMultiplier;
    misalignX = source->misalignX;
    misalignCorrection = source->misalignCorrection;
}

void RenderTarget::downsampleTarget(RenderWorker* worker, const ShaderLibrary& library) {
    // Resolving first makes the box filter read current data from getResolvedTexture.
    resolveTarget(worker, library);
    // A multiplier of 0 is treated as 1.
    const std::uint32_t m = std::max(downsampleMultiplier, 1u);
    // A change of factor rebuilds the texture. Size changes are already covered, because
    // reallocation releases the downsampled texture.
    if (downsampledFactor != m) {
        downsampledTexture.reset();
        downsampledFactor = 0;
    }
    // For example, width 640 with m = 3 gives 213, and a width below m gives 1.
    const std::uint32_t reducedWidth = width < m ? 1 : width / m;
    const std::uint32_t reducedHeight = height < m ? 1 : height / m;
    RenderDevice* device = worker->device;
    if (downsampledTexture == nullptr) {
        downsampledTexture = device->createTexture(texture2DDesc(reducedWidth, reducedHeight,
                                                                 colorBufferFormat(usesHDR ? 1 : 0),
                                                                 RenderTextureFlag::STORAGE |
                                                                     RenderTextureFlag::UNORDERED_ACCESS));
        downsampledTexture->setName("Render Target Downsampled");
        downsampledFactor = m;
    }
    if (downsampleDescriptorSet == nullptr) downsampleDescriptorSet = std::make_unique<BoxFilterDescriptorSet>(device);
    RenderTexture* input = getResolvedTexture();
    RenderDescriptorSet& set = *downsampleDescriptorSet->descriptorSet;
    // Both bindings are set on every call, because the downsampled texture may have just been
    // recreated.
    set.setTexture(downsampleDescriptorSet->gInput, input, RenderTextureLayout::SHADER_READ);
    set.setTexture(downsampleDescriptorSet->gOutput, downsampledTexture.get(), RenderTextureLayout::GENERAL);

    const BoxFilterCB constants{{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)},
                                {static_cast<std::int32_t>(m), static_cast<std::int32_t>(m)},
                                {misalignCorrection, 0}};
    RenderCommandList& list = *worker->commandList;
    barriers(list, RenderBarrierStage::COMPUTE,
             {{input, RenderTextureLayout::SHADER_READ}, {downsampledTexture.get(), RenderTextureLayout::GENERAL}});
    list.setPipeline(library.boxFilter.pipeline.get());
    list.setComputePipelineLayout(library.boxFilter.pipelineLayout.get());
    list.setComputePushConstants(0, &constants);
    list.setComputeDescriptorSet(&set, 0);
    // Each group covers 8 x 8 output texels, rounded up; for example, 213 texels need 27 groups.
    list.dispatch((reducedWidth + 7) / 8, (reducedHeight + 7) / 8, 1);
}

}  // namespace Lumora
