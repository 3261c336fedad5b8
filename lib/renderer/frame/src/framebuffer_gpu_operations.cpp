// Framebuffer operations carried out on the GPU: the CPU's changes drawn into render
// targets, rectangles of render targets copied into tile copies, and tile copies
// reinterpreted in another pixel size, format or palette.

#include <algorithm>
#include <cmath>

#include "lumora/descriptor_sets.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_storage.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

using namespace tessel;

namespace {

// Narrows a 64-bit size into [1, RenderTarget::maxDimension] before the cast. A width that shifts
// down to 0 becomes 1, and one shifted past the limit is capped instead of being cut to 32 bits.
// Example: width 3 reinterpreted two sizes larger gives 3 >> 2 = 0, stored as 1.
std::uint32_t clampedSize(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(value, 1, RenderTarget::maxDimension));
}

// One queued draw that copies a rectangle of a resolved render target into a tile copy's texture.
// Draws are gathered first so that all their barriers can go out in one batch before any draw is
// recorded.
struct TileCopyDraw {
    RenderTexture* sourceTexture;
    RenderTexture* texture;
    tessel::RenderFramebuffer* framebuffer;
    RenderDescriptorSet* descriptorSet;
    TextureCopyCB constants;
};

// One queued compute dispatch that reads a source tile copy and writes a destination tile copy.
// descriptorSet points into reinterpretSets_, which owns the set beyond this pass.
struct ReinterpretDispatch {
    RenderTexture* sourceTexture;
    RenderTexture* texture;
    FbReinterpretCB constants;
    RenderDescriptorSet* descriptorSet;
};

// Records texture barriers only, with no buffer barriers.
void barriersOf(RenderCommandList& list, RenderBarrierStages stages, const std::vector<RenderTextureBarrier>& layouts) {
    list.barriers(stages, nullptr, 0, layouts.data(), static_cast<std::uint32_t>(layouts.size()));
}

}  // namespace

// Scratch lists of one record pass, kept per thread so that their storage is reused.
struct FramebufferManager::RecordLists {
    std::vector<TileCopyDraw> draws;
    // A set, so a render target read by several copies is transitioned only once.
    std::set<RenderTarget*> sourceTargets;
    std::vector<ReinterpretDispatch> dispatches;
    // Textures first allocated by the prepare pass. They are moved out of their undefined layout
    // before anything writes them.
    std::vector<RenderTexture*> createdTextures;
    // Kept free of duplicates by writeChanges, because a barrier call names each image once.
    std::vector<RenderTexture*> changedTargets;
    // Scratch buffer shared by every barrier batch. Each batch clears it before filling, so
    // clear() leaves it alone.
    std::vector<RenderTextureBarrier> layouts;

    void clear() {
        draws.clear();
        sourceTargets.clear();
        dispatches.clear();
        createdTextures.clear();
        changedTargets.clear();
    }
};

// Prepare pass: walks the operations in list order. A ReinterpretTile therefore finds the tile
// copy sized by an earlier CreateTileCopy in the same list. WriteChanges operations are left to
// createTileCopies.
void FramebufferManager::performOperations(RenderWorker* worker, const std::vector<FramebufferOperation>& operations,
                                           const float scale[4], RenderTargetManager& targets,
                                           std::set<RenderTarget*>& resizedTargets) {
    for (const FramebufferOperation& operation : operations) {
        if (operation.kind == FramebufferOperation::CreateTileCopy) {
            prepareTileCopy(worker, operation, scale, targets, resizedTargets);
        } else if (operation.kind == FramebufferOperation::ReinterpretTile) {
            prepareReinterpretation(worker, operation, targets.usesHDR());
        }
    }
}

// Keeps the existing texture while its allocated size covers width and height. Otherwise it drops
// the texture and allocates one rounded up to a multiple of 32 per side, for example 100×45 →
// 128×64. textureIsNew asks the record pass to queue the new texture's first layout change.
void FramebufferManager::allocateTileCopyTexture(RenderWorker* worker, TileCopy& copy, bool usesHDR) {
    if (copy.allocWidth < copy.width || copy.allocHeight < copy.height) {
        // The framebuffer is built on the texture, so it goes with it. prepareTileCopy rebuilds it
        // when it is null.
        copy.framebuffer.reset();
        copy.texture.reset();
    }
    if (copy.texture != nullptr) return;
    copy.allocWidth = (copy.width + 31) & ~31u;
    copy.allocHeight = (copy.height + 31) & ~31u;
    copy.texture = worker->device->createTexture(
        texture2DDesc(copy.allocWidth, copy.allocHeight, RenderTarget::colorBufferFormat(usesHDR ? 1 : 0),
                      RenderTextureFlag::RENDER_TARGET | RenderTextureFlag::STORAGE |
                          RenderTextureFlag::UNORDERED_ACCESS));
    copy.textureIsNew = 1;
}

// Sizes a tile copy in scaled pixels and makes sure it has a texture and a framebuffer. It then
// grows the framebuffer's colour target, and its depth target when it has one, to the scaled size.
// The grown flags tell recordTileCopy to clear and reload those targets. A framebuffer that is not
// known marks the copy invalid, and recordTileCopy then skips it.
void FramebufferManager::prepareTileCopy(RenderWorker* worker, const FramebufferOperation& operation,
                                         const float scale[4], RenderTargetManager& targets,
                                         std::set<RenderTarget*>& resizedTargets) {
    const FramebufferOperation::CreateTileCopyFields& fields = operation.createTileCopyFields;
    // operator[] creates the entry when the id is new, so even an invalid copy gets an entry.
    TileCopy& copy = tileCopies_[fields.tileCopyId];
    const Framebuffer* f = find(fields.address);
    if (f == nullptr) {
        copy.invalid = 1;
        return;
    }
    const TileCopyKey& key = fields.key;
    const float sx = scale[0];
    const float sy = scale[1];
    copy.id = fields.tileCopyId;
    copy.address = fields.address;
    // The key is in framebuffer pixels and is multiplied by the resolution scale. For example,
    // left 8 and right 40 at sx 2 give left 16 and width 64.
    copy.width = clampedRound(static_cast<float>(key.right - key.left) * sx, 1);
    copy.height = clampedRound(static_cast<float>(key.bottom - key.top) * sy, 1);
    copy.left = clampedRound(static_cast<float>(key.left) * sx, 0);
    copy.top = clampedRound(static_cast<float>(key.top) * sy, 0);
    // Entries in tileCopies_ persist and prepareReinterpretation writes these same fields, so a
    // direct copy resets them to no shift, full masks and a scale of 1.
    copy.ulScaleS = 1;
    copy.texelShift[0] = copy.texelShift[1] = 0;
    copy.texelMask[0] = copy.texelMask[1] = 0xFFFFFFFF;
    // The origin becomes the dither offset of any reinterpretation made from this copy.
    copy.originLeft = copy.left;
    copy.originTop = copy.top;
    copy.ditherPattern = key.ditherPattern;
    // Cleared so that only a resize done by this operation triggers a reload.
    copy.colorTargetGrown = copy.depthTargetGrown = 0;
    copy.invalid = 0;

    allocateTileCopyTexture(worker, copy, targets.usesHDR());
    // Null on first use, or after allocateTileCopyTexture dropped it together with a texture that
    // was too small.
    if (copy.framebuffer == nullptr) {
        RenderTexture* colors[] = {copy.texture.get()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        copy.framebuffer = worker->device->createFramebuffer(desc);
    }

    const RenderTarget::ScaledSize size = RenderTarget::computeScaledSize(f->width, f->height, scale);
    // Only a target whose resize returns true records the new scale and is reported to the caller
    // through resizedTargets.
    const auto grow = [&](std::uint32_t kind) {
        RenderTarget* target = targets.get({f->address, f->width, f->siz, kind});
        if (!target->resize(worker, size.width, size.height)) return false;
        std::copy(scale, scale + 4, target->resolutionScale);
        resizedTargets.insert(target);
        return true;
    };
    if (grow(RenderTarget::Color)) copy.colorTargetGrown = 1;
    // The && short-circuits, so the depth target is not fetched when the framebuffer has none.
    if (f->hasDepthTarget == 1 && grow(RenderTarget::Depth)) copy.depthTargetGrown = 1;
}

// Sizes the destination tile copy from the source, adjusted for the change in texel size. It
// copies the addressing fields from the operation and the dither origin from the source. An
// unknown source id does nothing, and a source without a texture is marked invalid so that the
// record pass skips it. No framebuffer is created for the destination, because the compute pass
// writes its texture directly.
void FramebufferManager::prepareReinterpretation(RenderWorker* worker, const FramebufferOperation& operation,
                                                 bool usesHDR) {
    const FramebufferOperation::ReinterpretTileFields& fields = operation.reinterpretTileFields;
    const auto found = tileCopies_.find(fields.srcTileCopyId);
    if (found == tileCopies_.end()) return;
    TileCopy& source = found->second;
    if (source.texture == nullptr) {
        source.invalid = 1;
        return;
    }

    // A row of n texels of one size holds n << d texels of a size d steps smaller.
    std::uint64_t width = source.width;
    float sampleScale = 1.0f;
    // Example: width 64 with srcSiz 1 and dstSiz 2 is one step: width 32, sampleScale 2. Going the
    // other way gives width 128 and sampleScale 0.5.
    if (fields.dstSiz > fields.srcSiz) {
        const unsigned steps = fields.dstSiz - fields.srcSiz;
        width >>= steps;
        sampleScale = static_cast<float>(1u << steps);
    } else if (fields.dstSiz < fields.srcSiz) {
        const unsigned steps = fields.srcSiz - fields.dstSiz;
        width <<= steps;
        sampleScale = 1.0f / static_cast<float>(1u << steps);
    }

    // Created on first use. Its texture is reallocated only when the new size no longer fits.
    TileCopy& destination = tileCopies_[fields.dstTileCopyId];
    destination.id = fields.dstTileCopyId;
    destination.ulScaleS = fields.ulScaleS;
    std::copy(std::begin(fields.texelShift), std::end(fields.texelShift), destination.texelShift);
    std::copy(std::begin(fields.texelMask), std::end(fields.texelMask), destination.texelMask);
    destination.width = clampedSize(width);
    destination.height = clampedSize(source.height);
    destination.sampleScale = sampleScale;
    destination.originLeft = source.originLeft;
    destination.originTop = source.originTop;
    destination.ditherPattern = source.ditherPattern;
    source.invalid = 0;
    allocateTileCopyTexture(worker, destination, usesHDR);
}

// Record pass. It first walks the operations in order, queuing draws and dispatches into the
// thread-local lists. Work that the record helpers do on targets directly, such as clears, RAM
// uploads and resolves, lands before the batches below. The batches then go out in a fixed order:
// changed targets to read, new textures to write, tile copy draws, then reinterpretation
// dispatches. Because every dispatch follows every draw, a reinterpretation can read a copy drawn
// in the same call.
void FramebufferManager::createTileCopies(RenderWorker* worker, TexturePool& texturePool,
                                          const FramebufferStorage* storage, const ShaderLibrary& library,
                                          PaletteTextures* palettes,
                                          const std::vector<FramebufferOperation>& operations,
                                          RenderTargetManager& targets, std::uint32_t pairIndex,
                                          std::uint64_t frameNumber) {
    // thread_local, so the vectors' storage is reused by later calls on the same thread. The clear
    // drops the previous pass's entries.
    thread_local RecordLists lists;
    lists.clear();
    for (const FramebufferOperation& operation : operations) {
        switch (operation.kind) {
        case FramebufferOperation::ReinterpretTile:
            recordReinterpretation(worker, operation, library, palettes, frameNumber, lists);
            break;
        case FramebufferOperation::CreateTileCopy:
            recordTileCopy(worker, operation, library, targets, texturePool, storage, pairIndex, lists);
            break;
        case FramebufferOperation::WriteChanges:
            writeChanges(worker, operation, texturePool, library, targets, lists);
            break;
        default:
            break;
        }
    }

    RenderCommandList& list = *worker->commandList;
    std::vector<RenderTextureBarrier>& layouts = lists.layouts;
    if (!lists.changedTargets.empty()) {
        // The RAM draws leave their targets as attachments; the copies below and the present
        // read them.
        layouts.clear();
        for (RenderTexture* texture : lists.changedTargets) layouts.push_back({texture, RenderTextureLayout::SHADER_READ});
        barriersOf(list, RenderBarrierStage::GRAPHICS, layouts);
    }
    if (!lists.createdTextures.empty()) {
        layouts.clear();
        for (RenderTexture* texture : lists.createdTextures) layouts.push_back({texture, RenderTextureLayout::COLOR_WRITE});
        // Their contents stay undefined until the copies and conversions below write them.
        barriersOf(list, RenderBarrierStage::GRAPHICS, layouts);
    }

    // Moves each destination to colour-write and each source target's resolved texture to read. It
    // binds the copy pipeline once, then gives every draw a viewport and scissor of the visible
    // size held in uvScale.
    if (!lists.draws.empty()) {
        layouts.clear();
        for (const TileCopyDraw& draw : lists.draws) layouts.push_back({draw.texture, RenderTextureLayout::COLOR_WRITE});
        for (RenderTarget* target : lists.sourceTargets) {
            layouts.push_back({target->getResolvedTexture(), RenderTextureLayout::SHADER_READ});
        }
        barriersOf(list, RenderBarrierStage::GRAPHICS, layouts);
        list.setPipeline(library.textureCopy.pipeline.get());
        list.setGraphicsPipelineLayout(library.textureCopy.pipelineLayout.get());
        // No vertex buffer is bound; each draw below issues three vertices.
        list.setVertexBuffers(0, nullptr, 0, nullptr);
        // Copies from the same target share that target's descriptor set, so consecutive draws
        // skip rebinding it.
        RenderDescriptorSet* boundSet = nullptr;
        for (const TileCopyDraw& draw : lists.draws) {
            list.setFramebuffer(draw.framebuffer);
            const float w = draw.constants.uvScale[0];
            const float h = draw.constants.uvScale[1];
            const RenderViewport viewport{0.0f, 0.0f, w, h, 0.0f, 1.0f};
            list.setViewports(&viewport, 1);
            // The scissor rounds the float size. Example: a visible size of 54.0 × 45.0 gives a 54
            // × 45 scissor.
            const RenderRect scissor{0, 0, static_cast<std::int32_t>(std::lroundf(w)),
                                     static_cast<std::int32_t>(std::lroundf(h))};
            list.setScissors(&scissor, 1);
            if (draw.descriptorSet != boundSet) {
                list.setGraphicsDescriptorSet(draw.descriptorSet, 0);
                boundSet = draw.descriptorSet;
            }
            list.setGraphicsPushConstants(0, &draw.constants);
            list.drawInstanced(3, 1, 0, 0);
        }
        // Copies are made readable by both graphics and compute, which includes the dispatches
        // below that use them as sources.
        layouts.clear();
        for (const TileCopyDraw& draw : lists.draws) layouts.push_back({draw.texture, RenderTextureLayout::SHADER_READ});
        barriersOf(list, RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, layouts);
    }

    // Destinations go to GENERAL for storage writes. Sources are already readable, either from the
    // draw batch above or from an earlier pass.
    if (!lists.dispatches.empty()) {
        layouts.clear();
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            layouts.push_back({dispatch.texture, RenderTextureLayout::GENERAL});
        }
        barriersOf(list, RenderBarrierStage::COMPUTE, layouts);
        list.setPipeline(library.fbReinterpret.pipeline.get());
        list.setComputePipelineLayout(library.fbReinterpret.pipelineLayout.get());
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            list.setComputeDescriptorSet(dispatch.descriptorSet, 0);
            list.setComputePushConstants(0, &dispatch.constants);
            // One 8×8 group covers 8×8 texels, rounded up. Example: 100×45 gives 13×6 groups.
            list.dispatch((dispatch.constants.resolution[0] + 7) / 8, (dispatch.constants.resolution[1] + 7) / 8, 1);
        }
        layouts.clear();
        for (const ReinterpretDispatch& dispatch : lists.dispatches) {
            layouts.push_back({dispatch.texture, RenderTextureLayout::SHADER_READ});
        }
        barriersOf(list, RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, layouts);
    }
}

// Runs the prepare and record passes back to back. It passes no pair storage, so grown targets are
// cleared but not reloaded, and pair index 0. reinterpretSetCount_ is reset first so that
// descriptor sets are reused from the first slot.
void FramebufferManager::performOperationsWithTileCopies(RenderWorker* worker, TexturePool& texturePool,
                                                         const ShaderLibrary& library, PaletteTextures* palettes,
                                                         const std::vector<FramebufferOperation>& operations,
                                                         RenderTargetManager& targets, const float scale[4],
                                                         std::uint64_t frameNumber,
                                                         std::set<RenderTarget*>& resizedTargets) {
    reinterpretSetCount_ = 0;
    performOperations(worker, operations, scale, targets, resizedTargets);
    createTileCopies(worker, texturePool, nullptr, library, palettes, operations, targets, 0, frameNumber);
}

// Skips unknown or invalid copies. Otherwise it clears and reloads the targets grown in the
// prepare pass, and for a depth-target framebuffer copies the depth target into the colour target
// over the modified area. It then resolves the colour target and queues a draw from its resolved
// texture into the copy.
void FramebufferManager::recordTileCopy(RenderWorker* worker, const FramebufferOperation& operation,
                                        const ShaderLibrary& library, RenderTargetManager& targets,
                                        TexturePool& texturePool, const FramebufferStorage* storage,
                                        std::uint32_t pairIndex, RecordLists& lists) {
    const FramebufferOperation::CreateTileCopyFields& fields = operation.createTileCopyFields;
    const auto found = tileCopies_.find(fields.tileCopyId);
    if (found == tileCopies_.end() || found->second.invalid == 1) return;
    TileCopy& copy = found->second;
    // The framebuffer may have been discarded since the prepare pass: skip it like an
    // invalid copy rather than read it.
    Framebuffer* f = find(fields.address);
    if (f == nullptr) return;

    // A target grown in the prepare pass lost its content: it is cleared and reloaded from
    // the framebuffer's bytes kept for the pair, when there are any.
    const auto reload = [&](RenderTarget& grown, std::uint32_t kind, std::uint32_t fmt) {
        // Without pair storage the grown target is only cleared.
        if (storage == nullptr) return;
        const TexturePool::Entry* stored =
            f->uploadStoredRAM(worker, *storage, texturePool, kind, fmt, pairIndex, 0, f->height, library);
        if (stored != nullptr) grown.copyFromRAM(worker, *stored, f->width, f->height, 0, library);
    };
    RenderTarget* target = targets.get({f->address, f->width, f->siz, RenderTarget::Color});
    if (copy.colorTargetGrown == 1) {
        target->clearColorTarget(worker);
        reload(*target, RenderTarget::Color, f->lastWriterKind);
    }
    if (f->renderTargetKind == Framebuffer::DepthTarget) {
        RenderTarget* depth = targets.get({f->address, f->width, f->siz, RenderTarget::Depth});
        if (copy.depthTargetGrown == 1) {
            depth->clearDepthTarget(worker);
            reload(*depth, RenderTarget::Depth, Framebuffer::depthWriterKind);
        }
        const FixedRect& area = f->modifiedArea;
        // The modified area is reset once it has been copied.
        target->copyFromTarget(worker, depth, area.left(false), area.top(false), area.width(false, true),
                               area.height(false, true), library);
        f->resetModifiedArea();
    }
    // Resolved after the clear, reload and depth copy, so the resolved texture the draw reads
    // includes them.
    target->resolveTarget(worker, library);
    lists.sourceTargets.insert(target);

    if (copy.textureIsNew == 1) {
        lists.createdTextures.push_back(copy.texture.get());
        copy.textureIsNew = 0;
    }
    // Built once per target around its resolved texture and reused by every copy made from that
    // target.
    if (target->tileCopyDescriptorSet == nullptr) {
        auto set = std::make_unique<RenderTargetCopyDescriptorSet>(worker->device);
        set->descriptorSet->setTexture(set->gInput, target->getResolvedTexture(), RenderTextureLayout::SHADER_READ,
                                       target->getResolvedTextureView());
        target->tileCopyDescriptorSet = std::move(set);
    }
    // The copy takes [left, left + width) × [top, top + height) of the resolved target,
    // clipped at the target's edge.
    const std::uint32_t visibleWidth = std::min(copy.left + copy.width, target->width) - copy.left;
    const std::uint32_t visibleHeight = std::min(copy.top + copy.height, target->height) - copy.top;
    lists.draws.push_back({target->getResolvedTexture(),
                           copy.texture.get(),
                           copy.framebuffer.get(),
                           target->tileCopyDescriptorSet->descriptorSet.get(),
                           {{static_cast<float>(copy.left), static_cast<float>(copy.top)},
                            {static_cast<float>(visibleWidth), static_cast<float>(visibleHeight)}}});
}

// tlutFormat 0 means no palette; with a palette hash it is the format plus 1, so format 0 becomes
// 1. The dither seed is the destination id plus operationCounter_, wrapping in 32 bits. The dither
// offset is the origin kept from the first copy.
FbReinterpretCB FramebufferManager::reinterpretConstants(const FramebufferOperation::ReinterpretTileFields& fields,
                                                         const TileCopy& destination, std::uint8_t usesHDR) const {
    FbReinterpretCB constants{};
    constants.resolution[0] = destination.width;
    constants.resolution[1] = destination.height;
    constants.sampleScale = destination.sampleScale;
    constants.srcSiz = fields.srcSiz;
    constants.srcFmt = fields.srcFmt;
    constants.dstSiz = fields.dstSiz;
    constants.dstFmt = fields.dstFmt;
    constants.tlutFormat = fields.tlutHash != 0 ? fields.tlutFormat + 1 : 0;
    constants.ditherPattern = destination.ditherPattern;
    constants.ditherRandomSeed =
        static_cast<std::uint32_t>(fields.dstTileCopyId) + static_cast<std::uint32_t>(operationCounter_);
    constants.ditherOffset[0] = destination.originLeft;
    constants.ditherOffset[1] = destination.originTop;
    constants.usesHDR = usesHDR;
    return constants;
}

// Created once as a 4×1 one-dimensional R8_UINT texture and cached in emptyTLUT_. Its barrier to
// shader-read goes on the current command list, ahead of any dispatch recorded later that binds
// it.
RenderTexture* FramebufferManager::ensureEmptyTLUT(RenderWorker* worker) {
    if (emptyTLUT_ != nullptr) return emptyTLUT_.get();
    RenderTextureDesc desc = texture2DDesc(4, 1, RenderFormat::R8_UINT, RenderTextureFlag::NONE);
    desc.dimension = RenderTextureDimension::TEXTURE_1D;
    emptyTLUT_ = worker->device->createTexture(desc);
    const RenderTextureBarrier toShaderRead{emptyTLUT_.get(), RenderTextureLayout::SHADER_READ};
    worker->commandList->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, &toShaderRead, 1);
    return emptyTLUT_.get();
}

// Skips a missing or invalid source and a missing destination. Each dispatch takes the next
// descriptor set slot, because all dispatches are recorded later in createTileCopies. A set shared
// between two of them would hold only the last textures written into it.
void FramebufferManager::recordReinterpretation(RenderWorker* worker, const FramebufferOperation& operation,
                                                const ShaderLibrary& library, PaletteTextures* palettes,
                                                std::uint64_t frameNumber, RecordLists& lists) {
    const FramebufferOperation::ReinterpretTileFields& fields = operation.reinterpretTileFields;
    const auto source = tileCopies_.find(fields.srcTileCopyId);
    if (source == tileCopies_.end() || source->second.invalid == 1) return;
    const auto destinationFound = tileCopies_.find(fields.dstTileCopyId);
    if (destinationFound == tileCopies_.end()) return;
    TileCopy& destination = destinationFound->second;

    const FbReinterpretCB constants = reinterpretConstants(fields, destination, library.usesHDR);
    if (destination.textureIsNew == 1) {
        lists.createdTextures.push_back(destination.texture.get());
        destination.textureIsNew = 0;
    }
    // reinterpretSets_ only grows. Resizing moves the unique_ptrs but not the sets they own, so
    // &descriptors pointers already queued stay valid.
    if (reinterpretSets_.size() <= reinterpretSetCount_) reinterpretSets_.resize(reinterpretSetCount_ + 1);
    std::unique_ptr<FramebufferReinterpretDescriptorSet>& set = reinterpretSets_[reinterpretSetCount_++];
    if (set == nullptr) set = std::make_unique<FramebufferReinterpretDescriptorSet>(worker->device);
    RenderDescriptorSet& descriptors = *set->descriptorSet;
    descriptors.setTexture(set->gInputColor, source->second.texture.get(), RenderTextureLayout::SHADER_READ);
    descriptors.setTexture(set->gOutput, destination.texture.get(), RenderTextureLayout::GENERAL);
    // A palette the cache no longer holds reads the empty one: the set may be new, and a
    // dispatch must never read an unwritten descriptor.
    RenderTexture* palette =
        fields.tlutHash != 0 && palettes != nullptr ? palettes->usePalette(fields.tlutHash, frameNumber) : nullptr;
    // Used when there is no palette hash, no palette cache, or the cache returns null.
    if (palette == nullptr) palette = ensureEmptyTLUT(worker);
    descriptors.setTexture(set->gInputTLUT, palette, RenderTextureLayout::SHADER_READ);
    lists.dispatches.push_back({source->second.texture.get(), destination.texture.get(), constants, &descriptors});
}

// Uploads the CPU's changes, held in a texture pool entry, into the framebuffer's render target.
// It skips a framebuffer that is unknown or has no target, a pool entry that is missing, and an
// empty target. The drawn texture is queued to be made readable.
void FramebufferManager::writeChanges(RenderWorker* worker, const FramebufferOperation& operation,
                                      TexturePool& texturePool, const ShaderLibrary& library,
                                      RenderTargetManager& targets, RecordLists& lists) {
    const FramebufferOperation::WriteChangesFields& fields = operation.writeChangesFields;
    const Framebuffer* f = find(fields.address);
    if (f == nullptr || f->renderTargetKind == Framebuffer::NoTarget) return;
    const TexturePool::Entry* ram = texturePool.find(fields.textureId);
    if (ram == nullptr) return;
    RenderTarget* target = targets.get({f->address, f->width, f->siz, f->renderTargetKind});
    if (target->isEmpty()) return;
    target->copyFromRAM(worker, *ram, f->width, f->height, 0, library);
    RenderTexture* drawn = target->texture.get();
    // A barrier call names each image once.
    if (std::find(lists.changedTargets.begin(), lists.changedTargets.end(), drawn) == lists.changedTargets.end()) {
        lists.changedTargets.push_back(drawn);
    }
}

}  // namespace Lumora
