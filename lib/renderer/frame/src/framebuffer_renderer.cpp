/*
 * Builds the per-frame GPU state for drawing framebuffers: frame parameters, render indices,
 * per-tile texture data, and the descriptor sets that bind them. resetFramebuffers starts a frame
 * and creates the dummy targets. updateTextureCache takes a locked snapshot of the texture cache.
 * resolveTextureUses fills GPU tiles from tile copies or the cache and queues extra bindings and
 * barriers. submitUploads then sends the buffers and rebinds, and updateGPUBuffers records the
 * copies and barriers on the command list. With descriptor indexing, textures go into one bindless
 * array indexed by slot. Without it, fixed tile mode packs TMEM bytes into a pooled buffer and
 * gives each draw call a descriptor set of eight textures and samplers, shared between calls with
 * equal keys. Versions, generations and serials track what is already bound, so only changed
 * entries are rewritten.
 */
#include "lumora/frame/framebuffer_renderer.hpp"

#include <algorithm>
#include <mutex>

#include "lumora/frame/draw_buffers.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_renderer_common_sets.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/render_worker.hpp"
#include "lumora/shader_library.hpp"
#include "lumora/textures/texture_cache.hpp"

namespace Lumora {
namespace {

using namespace tessel;

// The GPUTile flag bits each path owns: the tile-copy path replaces the low five bits and the
// cache path the low six, and higher bits are kept.
constexpr std::uint32_t tileCopyFlagBits = 0x1F;
constexpr std::uint32_t cacheFlagBits = 0x3F;

void bindStructuredSized(RenderDescriptorSet& set, std::uint32_t descriptor, const RenderBuffer* buffer, std::uint32_t stride,
                    std::uint64_t size = 0) {
    // A missing buffer leaves the descriptor's earlier binding in place. A size of 0 is passed
    // through to setBuffer unchanged.
    if (buffer == nullptr) return;
    const RenderBufferStructuredView view{stride, 0};
    set.setBuffer(descriptor, buffer, size, &view);
}

// A 4 × 4 target standing in for a missing one.
void makeDummy(RenderDevice& device, const RenderMultisampling& multisampling, RenderFormat format, bool depth,
               const char* name, std::unique_ptr<RenderTexture>& texture, std::unique_ptr<RenderTextureView>& view) {
    RenderTextureDesc desc =
        texture2DDesc(4, 4, format, depth ? RenderTextureFlag::DEPTH_TARGET : RenderTextureFlag::RENDER_TARGET);
    // The dummy takes the caller's multisampling, so it is created with the sample count of the
    // real targets it replaces.
    desc.multisampling = multisampling;
    texture = device.createTexture(desc);
    texture->setName(name);
    RenderTextureViewDesc viewDesc;
    viewDesc.format = format;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_2D;
    view = texture->createTextureView(viewDesc);
}

}  // namespace

// Fixed tile mode is chosen once, here, when the device lacks descriptor indexing, and it never
// changes afterwards.
FramebufferRenderer::FramebufferRenderer(RenderWorker* worker, const ShaderLibrary* library)
    : device_(worker->device),
      library_(library),
      fixedTileMode_(!worker->device->getCapabilities().descriptorIndexing),
      uploader_(worker->device),
      rasterSet_(std::make_unique<FramebufferRendererDescriptorSet>(library, worker->device->getCapabilities().raytracing,
                                                                    worker->device)) {}

FramebufferRenderer::~FramebufferRenderer() = default;

void FramebufferRenderer::resetFramebuffers(RenderWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                                            const RenderMultisampling& multisampling) {
    calls.clear();
    renderIndices.clear();
    frameParams_.viewUbershaders = viewUbershaders ? 1 : 0;
    frameParams_.ditherNoiseStrength = ditherNoiseStrength;
    preparedPairCount_ = 0;
    // The dummies are created only once. They are marked not ready so that the next
    // updateGPUBuffers moves them into a readable layout.
    if (colorDummy_ == nullptr) {
        makeDummy(*worker->device, multisampling, RenderTarget::colorBufferFormat(library_->usesHDR), false,
                  "Framebuffer Renderer Color Dummy", colorDummy_, colorDummyView_);
        colorDummyReady_ = false;
    }
    if (depthDummy_ == nullptr) {
        makeDummy(*worker->device, multisampling, RenderTarget::depthBufferFormat(), true,
                  "Framebuffer Renderer Depth Dummy", depthDummy_, depthDummyView_);
        depthDummyReady_ = false;
    }
}

// Copies the cache's texture map while holding its mutex, so later steps read this snapshot
// without locking. The texture pointers stay owned by the cache. Pending bindings and barriers are
// cleared here, so this must run before resolveTextureUses in a frame, or the tile-copy bindings
// it queues are lost.
void FramebufferRenderer::updateTextureCache(TextureCache& cache) {
    const std::lock_guard lock(cache.textureMapMutex);
    const TextureMap& map = cache.textureMap;
    textureVersions_ = map.versions;
    textures_.resize(map.textures.size());
    for (std::size_t i = 0; i < map.textures.size(); ++i) textures_[i] = map.textures[i].get();
    replacementTextures_ = map.replacements;
    freeSlots_ = map.freeIndices;
    textureCount_ = static_cast<std::uint32_t>(textures_.size());
    cacheGeneration_ = map.generation;
    replacementsEnabled_ = map.replacementsEnabled.load();
    pendingBindings_.clear();
    pendingBarriers_.clear();
}

// Reuses the most recently freed slot first and otherwise grows textureCount_. With free slots {3,
// 7}, the calls return 7, then 3, then the old textureCount_.
std::uint32_t FramebufferRenderer::takeSlot() {
    if (!freeSlots_.empty()) {
        const std::uint32_t slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    return textureCount_++;
}

void FramebufferRenderer::resolveTextureUses(std::span<const DrawTile> callTiles, std::size_t count,
                                             std::span<GPUTile> gpuTiles, const FramebufferManager& framebuffers,
                                             TextureCache& cache, std::uint64_t useFrame) {
    // Only tiles present in all three inputs are processed.
    const std::size_t end = std::min({count, callTiles.size(), gpuTiles.size()});
    for (std::size_t i = 0; i < end; ++i) {
        const DrawTile& d = callTiles[i];
        if (d.valid != 1) continue;
        GPUTile& g = gpuTiles[i];
        if (d.usesTileCopy == 1) {
            const auto found = framebuffers.tileCopies().find(d.texture);
            // A tile copy that cannot be found leaves the GPU tile as it was.
            if (found == framebuffers.tileCopies().end()) continue;
            const TileCopy& c = found->second;
            // Scales from the requested copy size to the copy's real size. For example, c.width
            // 640 with d.copyWidth 320 gives 2.0. The ul scale follows it only on axes the copy
            // flags.
            g.tcScale[0] = static_cast<float>(c.width) / static_cast<float>(d.copyWidth);
            g.tcScale[1] = static_cast<float>(c.height) / static_cast<float>(d.copyHeight);
            g.ulScale[0] = c.ulScaleS != 0 ? g.tcScale[0] : 1.0f;
            g.ulScale[1] = c.ulScaleT != 0 ? g.tcScale[1] : 1.0f;
            std::copy_n(c.texelShift, 2, g.texelShift);
            std::copy_n(c.texelMask, 2, g.texelMask);
            // Each tile copy takes its own slot, bound later by updateRasterDescriptorSets or
            // updateTileDescriptorSets, and its texture is queued for a shader-read barrier.
            const std::uint32_t slot = takeSlot();
            pendingBindings_.push_back({c.texture.get(), slot});
            pendingBarriers_.push_back({c.texture.get(), RenderTextureLayout::SHADER_READ});
            g.textureIndex = slot;
            g.textureDimensions[0] = static_cast<float>(c.allocWidth);
            g.textureDimensions[1] = static_cast<float>(c.allocHeight);
            g.textureDimensions[2] = 1.0f;
            // The low five flag bits come from reinterpret XOR 7. For example, reinterpret 0 gives
            // 7 and reinterpret 7 gives 0.
            g.flags = (g.flags & ~tileCopyFlagBits) | ((d.reinterpret ^ 7u) & tileCopyFlagBits);
            continue;
        }
        TextureMap::Use use;
        use.dimensions = {g.textureDimensions[0], g.textureDimensions[1], g.textureDimensions[2]};
        // The tile's current dimensions go in, and useTexture returns the dimensions, scale and
        // slot to use.
        cache.useTexture(d.texture, useFrame, use);
        g.tcScale[0] = use.scale[0];
        g.tcScale[1] = use.scale[1];
        std::copy_n(use.dimensions.begin(), 3, g.textureDimensions);
        g.ulScale[0] = g.tcScale[0];
        g.ulScale[1] = g.tcScale[1];
        g.texelShift[0] = g.texelShift[1] = 0;
        g.texelMask[0] = g.texelMask[1] = 0xFFFFFFFF;
        g.textureIndex = use.slot;
        std::uint32_t flags = 0;
        if (use.hasReplacement) flags |= 1u << 1;
        // The raw-TMEM flag is set only when no replacement is in use.
        if (!use.hasReplacement && d.rawTMEM != 0) flags |= 1u << 3;
        if (use.hasMipmaps) flags |= 1u << 4;
        if (use.shiftedByHalf) flags |= 1u << 5;
        g.flags = (g.flags & ~cacheFlagBits) | flags;
    }
}

// Empties the record of what is bound. Any slot with a nonzero version is then rewritten on the
// next update that finds the generation changed.
void FramebufferRenderer::forgetBoundVersions() {
    boundVersions_.clear();
    boundGeneration_ = 0;
    boundReplacements_ = replacementsEnabled_;
}

void FramebufferRenderer::updateRasterDescriptorSets(const DrawBuffers& buffers) {
    if (!fixedTileMode_) {
        // The bindless array is kept while its capacity still holds every slot. Otherwise a new
        // set is made and every slot must be rebound into it. Toggling replacements also forces a
        // full rebind.
        if (textureArraySet_ != nullptr && textureArrayHolds(textureArrayCapacity_, textureCount_)) {
            if (boundReplacements_ != replacementsEnabled_) forgetBoundVersions();
        } else {
            textureArrayCapacity_ = textureArrayCapacityFor(textureCount_);
            textureArraySet_ = std::make_unique<BindlessTexturesDescriptorSet>(textureArrayCapacity_, device_);
            forgetBoundVersions();
        }
    }
    RenderDescriptorSet& set = *rasterSet_->descriptorSet;
    set.setBuffer(rasterSet_->FrParams, frameParamsBuffer_.gpuBuffer.get(), sizeof(FrameParams));
    bindStructuredSized(set, rasterSet_->instanceRenderIndices, renderIndexBuffer_.gpuBuffer.get(), sizeof(RenderIndices));
    const auto& d = buffers.destinations;
    bindStructuredSized(set, rasterSet_->instanceRDPParams, d[DrawBuffers::RDPParamsUpload].gpuBuffer.get(), sizeof(RDPParams));
    bindStructuredSized(set, rasterSet_->RDPTiles, d[DrawBuffers::RDPTiles].gpuBuffer.get(), sizeof(RDPTile));
    bindStructuredSized(set, rasterSet_->GPUTiles, gpuTileBuffer_.gpuBuffer.get(), sizeof(GPUTile));
    bindStructuredSized(set, rasterSet_->DynamicRenderParams, d[DrawBuffers::RenderParamsUpload].gpuBuffer.get(),
                   sizeof(RenderParams));
    if (fixedTileMode_) return;

    RenderDescriptorSet& array = *textureArraySet_->descriptorSet;
    boundVersions_.resize(textureCount_, 0);
    // Slots are rebound only when the cache generation moved, and only those whose version
    // differs. A replacement's texture is preferred over the texture's own, and that over its TMEM
    // texture.
    if (cacheGeneration_ != boundGeneration_) {
        const std::size_t slots = std::min<std::size_t>(textureVersions_.size(), textures_.size());
        for (std::size_t i = 0; i < slots && i < boundVersions_.size(); ++i) {
            if (textureVersions_[i] == boundVersions_[i]) continue;
            boundVersions_[i] = textureVersions_[i];
            const Texture* texture = textures_[i];
            if (texture == nullptr) continue;
            const Texture* replacement =
                replacementsEnabled_ && i < replacementTextures_.size() ? replacementTextures_[i] : nullptr;
            const RenderTexture* bound = replacement != nullptr && replacement->texture != nullptr ? replacement->texture.get()
                                         : texture->texture != nullptr                             ? texture->texture.get()
                                                                                                  : texture->tmem.get();
            if (bound != nullptr) {
                array.setTexture(textureArraySet_->gTextures + static_cast<std::uint32_t>(i), bound,
                                 RenderTextureLayout::SHADER_READ);
            }
        }
        boundGeneration_ = cacheGeneration_;
    }
    // Tile-copy slots are always rebound. Their version is reset to 0, so a cache texture that
    // later reuses the slot differs and is rebound.
    for (const PendingBinding& binding : pendingBindings_) {
        array.setTexture(textureArraySet_->gTextures + binding.slot, binding.texture, RenderTextureLayout::SHADER_READ);
        if (binding.slot < boundVersions_.size()) boundVersions_[binding.slot] = 0;
    }
}

// Fixed-mode counterpart of the bindless update. Each slot owns 4096 bytes of a CPU pool, with at
// least one slot. Changed slots record a texture to bind, or copy their TMEM bytes into the pool
// and mark the slot dirty.
void FramebufferRenderer::updateTMEMPool(std::vector<BufferUpload>& list) {
    constexpr std::uint32_t slotBytes = 4096;
    // Dirty slots this close to the last range join it rather than open a new one.
    constexpr std::uint32_t mergeGap = 16;
    if (boundReplacements_ != replacementsEnabled_) forgetBoundVersions();
    const auto slots = static_cast<std::uint32_t>(textureVersions_.size());
    boundVersions_.resize(slots, 0);
    tileBindings_.resize(slots);
    const std::size_t poolBytes = std::size_t{std::max(slots, 1u)} * slotBytes;
    if (tmemPool_.size() < poolBytes) tmemPool_.resize(poolBytes, 0);
    tmemDirtyRanges_.clear();
    if (cacheGeneration_ != boundGeneration_) {
        for (std::uint32_t s = 0; s < slots; ++s) {
            if (textureVersions_[s] == boundVersions_[s]) continue;
            boundVersions_[s] = textureVersions_[s];
            tileBindings_[s] = {};
            const Texture* texture = s < textures_.size() ? textures_[s] : nullptr;
            if (texture == nullptr) continue;
            const Texture* replacement =
                replacementsEnabled_ && s < replacementTextures_.size() ? replacementTextures_[s] : nullptr;
            if (replacement != nullptr && replacement->texture != nullptr) {
                tileBindings_[s].texture = replacement->texture.get();
            } else if (texture->texture != nullptr) {
                tileBindings_[s].texture = texture->texture.get();
            } else {
                // TMEM data longer than a slot is cut to 4096 bytes, and a shorter one is
                // zero-padded so no stale bytes remain.
                const std::size_t bytes = std::min<std::size_t>(texture->bytesTMEM.size(), slotBytes);
                std::uint8_t* slot = tmemPool_.data() + std::size_t{s} * slotBytes;
                std::copy_n(texture->bytesTMEM.begin(), bytes, slot);
                std::fill(slot + bytes, slot + slotBytes, std::uint8_t{0});
                // Slots rise in order, so only the last range can grow. For example, with last
                // range {3, 4} and s 15, 4 + 16 ≥ 15 makes it {3, 16}. With s 40 and last end 16,
                // 32 < 40 opens {40, 41}.
                if (!tmemDirtyRanges_.empty() && tmemDirtyRanges_.back().end + mergeGap >= s) {
                    tmemDirtyRanges_.back().end = s + 1;
                } else {
                    tmemDirtyRanges_.push_back({s, s + 1});
                }
            }
            // Every rebound slot gets a fresh serial, so tile-set keys change even when the same
            // texture pointer comes back.
            tileBindings_[s].serial = ++tileSerial_;
        }
        boundGeneration_ = cacheGeneration_;
    }
    const std::uint32_t end = tmemDirtyRanges_.empty() ? 1 : tmemDirtyRanges_.back().end;
    BufferUpload upload;
    upload.data = tmemPool_.data();
    upload.stride = slotBytes;
    upload.bufferFlags = RenderBufferFlag::STORAGE;
    upload.pair = &tmemPoolBuffer_;
    // When the GPU buffer exists and is large enough, only the dirty ranges are sent, and nothing
    // at all when none are dirty. Otherwise one upload covers slots 0 to end, with end 1 when
    // nothing is dirty.
    if (tmemPoolBuffer_.gpuBuffer != nullptr && tmemPoolBuffer_.capacity >= std::uint64_t{end} * slotBytes) {
        for (const SlotRange& range : tmemDirtyRanges_) {
            upload.begin = range.first;
            upload.end = range.end;
            list.push_back(upload);
        }
    } else {
        upload.begin = 0;
        upload.end = end;
        list.push_back(upload);
    }
}

void FramebufferRenderer::updateTestZDescriptorSet(const DrawBuffers& buffers) {
    // Created the first time it is needed. Positions use a 16-byte stride, and face indices use 4
    // bytes, bounded by the source capacity and the generated size.
    if (testZSet_ == nullptr) testZSet_ = std::make_unique<RSPVertexTestZDescriptorSet>(device_);
    RenderDescriptorSet& set = *testZSet_->descriptorSet;
    const OutputBuffer& generated = buffers.outputs[DrawBuffers::GeneratedIndices];
    const BufferPair& faces = buffers.destinations[DrawBuffers::FaceIndices];
    bindStructuredSized(set, testZSet_->screenPos, buffers.outputs[DrawBuffers::DstPos].buffer.get(), 16);
    bindStructuredSized(set, testZSet_->srcFaceIndices, faces.gpuBuffer.get(), 4, faces.capacity);
    bindStructuredSized(set, testZSet_->dstFaceIndices, generated.buffer.get(), 4, generated.size);
}

void FramebufferRenderer::submitUploads(RenderWorker* worker, const DrawBuffers& buffers,
                                        std::span<const GPUTile> gpuTiles, std::span<const RDPTile> rdpTiles) {
    uploads_.clear();
    BufferUpload indices;
    indices.data = renderIndices.data();
    indices.end = renderIndices.size();
    indices.stride = sizeof(RenderIndices);
    indices.bufferFlags = RenderBufferFlag::STORAGE;
    indices.pair = &renderIndexBuffer_;
    uploads_.push_back(indices);
    BufferUpload params;
    params.data = &frameParams_;
    params.end = 1;
    params.stride = sizeof(FrameParams);
    params.bufferFlags = RenderBufferFlag::CONSTANT;
    params.pair = &frameParamsBuffer_;
    uploads_.push_back(params);
    BufferUpload tiles;
    tiles.data = gpuTiles.data();
    tiles.end = gpuTiles.size();
    tiles.stride = sizeof(GPUTile);
    tiles.bufferFlags = RenderBufferFlag::STORAGE;
    tiles.pair = &gpuTileBuffer_;
    uploads_.push_back(tiles);
    // Fixed mode adds the TMEM pool to the same batch, so it is sent with the other uploads.
    if (fixedTileMode_) updateTMEMPool(uploads_);
    uploader_.submit(worker, uploads_);
    // The bindings read the gpuBuffer of the pairs handed to the uploader, so they follow the
    // submit.
    updateRasterDescriptorSets(buffers);
    updateTestZDescriptorSet(buffers);
    if (fixedTileMode_) updateTileDescriptorSets(worker, gpuTiles, rdpTiles);
}

// Fixed-mode binding of up to eight tiles per draw call. Absent tiles get a 1×1 dummy with serial
// 0, which is created once and moved to shader-read once.
void FramebufferRenderer::updateTileDescriptorSets(RenderWorker* worker, std::span<const GPUTile> gpuTiles,
                                                   std::span<const RDPTile> rdpTiles) {
    constexpr std::uint32_t tileCount = 8;
    constexpr std::uint32_t samplerCount = 10;
    constexpr std::uint32_t lodTilesDiffer = 1u << 7;
    if (tileDummy_ == nullptr) {
        tileDummy_ = device_->createTexture(texture2DDesc(1, 1, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE));
        tileDummy_->setName("Framebuffer Renderer Tile Dummy");
    }
    if (!tileDummyReady_) {
        const RenderTextureBarrier barrier{tileDummy_.get(), RenderTextureLayout::SHADER_READ};
        worker->commandList->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        tileDummyReady_ = true;
    }
    if (tmemPoolSet_ == nullptr) tmemPoolSet_ = std::make_unique<TextureDataDescriptorSet>(device_);
    // The TMEM pool is rebound only when its GPU buffer object changes.
    if (tmemPoolBuffer_.gpuBuffer != nullptr && tmemPoolBuffer_.gpuBuffer.get() != tmemPoolBound_) {
        tmemPoolSet_->descriptorSet->setBuffer(tmemPoolSet_->gTMEM, tmemPoolBuffer_.gpuBuffer.get());
        tmemPoolBound_ = tmemPoolBuffer_.gpuBuffer.get();
    }
    tileCopyBindings_.clear();
    // Tile copies override the cache slot of the same index for this frame and get fresh serials.
    for (const PendingBinding& binding : pendingBindings_) tileCopyBindings_[binding.slot] = {binding.texture, ++tileSerial_};

    // Native sampler index to sampler: 1 to 9 by the address modes, 0 as clamp in both axes.
    const SamplerSet& samplers = library_->nearestSamplers;
    const RenderSampler* table[samplerCount] = {
        samplers.clampClamp.get(),  samplers.wrapWrap.get(),    samplers.wrapMirror.get(),
        samplers.wrapClamp.get(),   samplers.mirrorWrap.get(),  samplers.mirrorMirror.get(),
        samplers.mirrorClamp.get(), samplers.clampWrap.get(),   samplers.clampMirror.get(),
        samplers.clampClamp.get()};

    tileSetsByKey_.clear();
    callTileSets_.assign(calls.size(), 0);
    // Non-draw calls and calls without render indices keep set 0 in callTileSets_.
    const std::size_t callCount = std::min(calls.size(), renderIndices.size());
    for (std::size_t i = 0; i < callCount; ++i) {
        const FramebufferRendererCall& call = calls[i];
        if (!call.isDraw()) continue;
        const RenderIndices& indices = renderIndices[i];
        TileSetKey key;
        const RenderTexture* textures[tileCount];
        std::uint32_t samplerIndices[tileCount];
        for (std::uint32_t j = 0; j < tileCount; ++j) {
            const std::uint64_t t = std::uint64_t{indices.rdpTileIndex} + j;
            const bool present = j < indices.rdpTileCount && t < gpuTiles.size();
            TileBinding binding{tileDummy_.get(), 0};
            if (present) {
                const std::uint32_t u = gpuTiles[t].textureIndex;
                const auto copy = tileCopyBindings_.find(u);
                if (copy != tileCopyBindings_.end()) {
                    binding = copy->second;
                } else if (u < tileBindings_.size() && u < textures_.size() && textures_[u] != nullptr &&
                           tileBindings_[u].texture != nullptr) {
                    binding = tileBindings_[u];
                }
            }
            std::uint32_t sampler = 0;
            // Unless the LOD-tiles-differ bit is set, the samplers come from wordD: bits 19–22 for
            // tile 0 and bits 23–26 for the rest. Otherwise each tile uses its own native sampler.
            // Indices out of the table's range fall back to 0.
            if ((call.wordD & lodTilesDiffer) == 0) {
                sampler = (call.wordD >> (j == 0 ? 19 : 23)) & 0xF;
            } else if (present && t < rdpTiles.size()) {
                sampler = rdpTiles[t].nativeSampler;
            }
            if (sampler >= samplerCount) sampler = 0;
            textures[j] = binding.texture;
            samplerIndices[j] = sampler;
            // For example, serial 5 with sampler 3 gives 5 << 4 | 3 = 83. Calls with equal keys
            // share one set.
            key.words[j] = binding.serial << 4 | sampler;
        }
        const auto found = tileSetsByKey_.find(key);
        if (found != tileSetsByKey_.end()) {
            callTileSets_[i] = found->second;
            continue;
        }
        const auto index = static_cast<std::uint32_t>(tileSetsByKey_.size());
        // Sets are kept across frames by index. A new set starts with an all-ones key, so every
        // tile is written into it the first time.
        if (index >= tileSets_.size()) {
            tileSets_.push_back(std::make_unique<TextureSamplersDescriptorSet>(device_));
            TileSetKey unwritten;
            unwritten.words.fill(~std::uint64_t{0});
            tileSetKeys_.push_back(unwritten);
        }
        TextureSamplersDescriptorSet& set = *tileSets_[index];
        for (std::uint32_t j = 0; j < tileCount; ++j) {
            // Only tiles whose key word changed since the set was last written are rewritten.
            if (tileSetKeys_[index].words[j] == key.words[j]) continue;
            set.descriptorSet->setTexture(set.gTileTexture[j], textures[j], RenderTextureLayout::SHADER_READ);
            set.descriptorSet->setSampler(set.gTileSampler[j], table[samplerIndices[j]]);
            tileSetKeys_[index].words[j] = key.words[j];
        }
        tileSetsByKey_.emplace(key, index);
        callTileSets_[i] = index;
    }
}

// Hashes each word with 64-bit FNV-1a, low byte first, then mixes the word hashes in order with
// the golden-ratio combine, so the order of the tiles matters.
std::uint64_t TileSetKey::hash() const {
    constexpr std::uint64_t golden = 0x9E3779B97F4A7C15ull;
    const auto fnv = [](std::uint64_t word) {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (int b = 0; b < 8; ++b) {
            h ^= (word >> (8 * b)) & 0xFF;
            h *= 0x100000001B3ull;
        }
        return h;
    };
    std::uint64_t h = fnv(words[0]) + golden;
    for (std::size_t w = 1; w < words.size(); ++w) h ^= fnv(words[w]) + golden + (h << 6) + (h >> 2);
    return h;
}

void FramebufferRenderer::updateGPUBuffers(RenderWorker* worker, std::span<BufferUploader* const> uploaders,
                                           const FramebufferRendererCommonSets* commonSets, DrawBuffers& buffers) {
    RenderCommandList& list = *worker->commandList;
    // Both dummies are moved together once: colour to shader read and depth to depth read.
    if (!colorDummyReady_ || !depthDummyReady_) {
        const RenderTextureBarrier first[] = {{colorDummy_.get(), RenderTextureLayout::SHADER_READ},
                                              {depthDummy_.get(), RenderTextureLayout::DEPTH_READ}};
        list.barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, nullptr, 0, first, 2);
        colorDummyReady_ = depthDummyReady_ = true;
    }
    // Every uploader goes through each phase before any uploader moves to the next: add buffers,
    // copy dirty ranges, then add resizable buffers. The common sets are recorded between the
    // frame uploaders' resizable step and this renderer's own.
    for (BufferUploader* uploader : uploaders) uploader->addBuffer(worker);
    uploader_.addBuffer(worker);
    for (BufferUploader* uploader : uploaders) uploader->commandListCopyDirtyRanges(worker);
    uploader_.commandListCopyDirtyRanges(worker);
    for (BufferUploader* uploader : uploaders) uploader->addResizableBuffer(worker);
    if (commonSets != nullptr) commonSets->recordCommandList(worker, *library_, buffers);
    uploader_.addResizableBuffer(worker);
    // Remembered so that waitForUploaders can wait on the same uploaders.
    frameUploaders_.assign(uploaders.begin(), uploaders.end());
    // Moves the tile-copy textures queued by resolveTextureUses into shader-read layout.
    if (!pendingBarriers_.empty()) {
        list.barriers(RenderBarrierStage::GRAPHICS | RenderBarrierStage::COMPUTE, nullptr, 0, pendingBarriers_.data(),
                      static_cast<std::uint32_t>(pendingBarriers_.size()));
    }
}

// Waits on this renderer's uploader and on those given to the last updateGPUBuffers.
void FramebufferRenderer::waitForUploaders() {
    uploader_.waitForIdle();
    for (BufferUploader* uploader : frameUploaders_) uploader->waitForIdle();
}

// Each view is released before its texture. Since the pointers become null, the next
// resetFramebuffers creates the dummies again.
void FramebufferRenderer::destroyResources() {
    colorDummyView_.reset();
    colorDummy_.reset();
    depthDummyView_.reset();
    depthDummy_.reset();
}

}  // namespace Lumora
