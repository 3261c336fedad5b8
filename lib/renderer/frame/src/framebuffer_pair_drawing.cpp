// Issuing a prepared framebuffer pair into the command list. Draws in the decal z mode compare
// their depth in the shader, so while they run the depth texture is readable and attached
// read-only; draws that write depth attach it writable again. The two framebuffers of the
// pair are switched only when a call needs the other mode, and every other binding is set
// only when it changes.

#include "lumora/descriptor_sets.hpp"
#include "lumora/frame/framebuffer_renderer.hpp"
#include "lumora/frame/other_mode_fields.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/raster_shader_uber.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {

using namespace tessel;

namespace {

// Records one prepared framebuffer pair into a worker's command list. drawFramebufferPair builds a
// short-lived FramebufferPairDrawing. That helper puts the colour and depth textures into their
// write layouts, binds the writable framebuffer, then walks the pair's runs and sends each listed
// call to a draw, a clear or a compute depth test. It caches the last vertex-stream kind,
// pipeline, scissor and tile set so repeated bindings are skipped, and any step that changes state
// behind that cache resets it. noKind marks a cached kind or tile set as unset, so the first call
// always binds.
constexpr std::uint32_t noKind = 0xFFFFFFFFu;

// Compares field by field against the call's scissor, which is stored as left, top, right, bottom.
bool sameScissor(const RenderRect& a, const std::int32_t b[4]) {
    return a.left == b[0] && a.top == b[1] && a.right == b[2] && a.bottom == b[3];
}

}  // namespace

// The drawing of one pair: the cached bindings of its current run and its depth mode.
class FramebufferPairDrawing {
public:
    // depth_ is null when the framebuffer has no depth target; canReadDepth then turns off every
    // depth-mode switch, and draw skips the depth barrier.
    FramebufferPairDrawing(FramebufferRenderer& renderer, RenderWorker& worker, FramebufferRendererPair& pair)
        : renderer_(renderer),
          list_(*worker.commandList),
          pair_(pair),
          target_(*pair.renderFramebuffer),
          depth_(target_.depthTarget != nullptr ? target_.depthTarget->texture.get() : nullptr) {}

    void draw() {
        // Both attachments move to their write layouts before the writable framebuffer is bound,
        // so every run starts with depth writable, and depthRead_ is reset to match.
        std::vector<RenderTextureBarrier> barriers;
        if (target_.colorTarget != nullptr && target_.colorTarget->texture != nullptr) {
            barriers.push_back({target_.colorTarget->texture.get(), RenderTextureLayout::COLOR_WRITE});
        }
        if (depth_ != nullptr) barriers.push_back({depth_, RenderTextureLayout::DEPTH_WRITE});
        if (!barriers.empty()) {
            list_.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(),
                           static_cast<std::uint32_t>(barriers.size()));
        }
        depthRead_ = false;
        list_.setFramebuffer(target_.framebuffer.get());
        for (const FramebufferRendererPair::RunEntry& entry : pair_.runEntries) {
            // Entries whose run index is not below runCount are skipped.
            if (entry.run >= pair_.runCount) continue;
            // Each run begins in writable depth mode, so a read-only mode left over from the
            // previous run is ended first.
            if (depthRead_) leaveDepthRead();
            drawRun(pair_.runs[entry.run]);
        }
        // The pair finishes with depth in DEPTH_WRITE and the writable framebuffer bound, whatever
        // the last call needed.
        if (depthRead_) leaveDepthRead();
    }

private:
    // Binds the shared layout, descriptor sets, pair set and viewport, and clears every cached
    // binding so the next draw rebinds streams, pipeline, scissor and tile set. It runs at the
    // start of each run and after a compute dispatch, which replaces the bound pipeline.
    void bindRasterState() {
        lastKind_ = noKind;
        lastTestZIndices_ = false;
        lastPipeline_ = nullptr;
        scissorSet_ = false;
        lastTileSet_ = noKind;
        list_.setGraphicsPipelineLayout(renderer_.uberLayout_);
        list_.setGraphicsDescriptorSet(renderer_.rasterSet_->descriptorSet.get(), 0);
        // In fixed tile mode, drawCall binds slot 1 per call; otherwise the texture array set
        // fills both slots 1 and 2.
        if (renderer_.fixedTileMode_) {
            list_.setGraphicsDescriptorSet(renderer_.tmemPoolSet_->descriptorSet.get(), 2);
        } else {
            list_.setGraphicsDescriptorSet(renderer_.textureArraySet_->descriptorSet.get(), 1);
            list_.setGraphicsDescriptorSet(renderer_.textureArraySet_->descriptorSet.get(), 2);
        }
        bindPairSet();
        list_.setViewports(&pair_.viewport, 1);
    }

    void bindPairSet() {
        // Slot 3 must follow the depth mode: only depthReadSet holds the real depth texture, and
        // normalSet holds the dummy.
        FramebufferPairDescriptorSet& set = depthRead_ ? *pair_.depthReadSet : *pair_.normalSet;
        list_.setGraphicsDescriptorSet(set.descriptorSet.get(), 3);
    }

    void enterDepthRead() {
        // The barrier comes before the framebuffer switch so the texture is already in DEPTH_READ
        // when the read-only framebuffer uses it; callers check canReadDepth first.
        const RenderTextureBarrier barrier{depth_, RenderTextureLayout::DEPTH_READ};
        list_.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list_.setFramebuffer(target_.readOnlyDepthFramebuffer.get());
        depthRead_ = true;
        bindPairSet();
    }

    void leaveDepthRead() {
        // Mirrors enterDepthRead, making depth writable again and rebinding the normal pair set.
        const RenderTextureBarrier barrier{depth_, RenderTextureLayout::DEPTH_WRITE};
        list_.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list_.setFramebuffer(target_.framebuffer.get());
        depthRead_ = false;
        bindPairSet();
    }

    // The depth mode can be switched only where the pair has a depth target with a read-only
    // framebuffer.
    bool canReadDepth() const { return depth_ != nullptr && target_.readOnlyDepthFramebuffer != nullptr; }

    void drawRun(const std::vector<std::uint32_t>& run) {
        // Without a colour target no raster state is bound and drawCall returns early, so such a
        // pair issues only clears and depth tests.
        if (target_.colorTarget != nullptr) bindRasterState();
        for (const std::uint32_t index : run) {
            // Call indices outside the renderer's call list are skipped.
            if (index >= renderer_.calls.size()) continue;
            const FramebufferRendererCall& call = renderer_.calls[index];
            if (call.isDraw()) {
                drawCall(index, call);
            } else if (call.kind == FramebufferRendererCall::Clear) {
                clear(call);
            } else if (call.kind == FramebufferRendererCall::VertexTestZ) {
                testZ(call);
            }
        }
    }

    // Indexed triangles read the processed streams plus an index buffer chosen by the test-z flag,
    // so they rebind when either the kind or that flag changes. Rectangles and raw triangles read
    // the raw streams with no index buffer and rebind only when the kind changes, even between
    // those two kinds.
    void setVertexStreams(const FramebufferRendererCall& call) {
        const bool testZIndices = (call.flags & FramebufferRendererCall::UsesTestZIndices) != 0;
        const RenderInputSlot* slots = RasterShader::inputSlots().data();
        if (call.kind == FramebufferRendererCall::IndexedTriangles) {
            if (lastKind_ != call.kind || lastTestZIndices_ != testZIndices) {
                list_.setVertexBuffers(0, renderer_.processedViews_.data(), 3, slots);
                list_.setIndexBuffer(&renderer_.indexViews_[testZIndices ? 1 : 0]);
            }
        } else if (lastKind_ != call.kind) {
            list_.setVertexBuffers(0, renderer_.rawViews_.data(), 3, slots);
            list_.setIndexBuffer(nullptr);
        }
        lastKind_ = call.kind;
        lastTestZIndices_ = testZIndices;
    }

    // Whether the streams a call reads exist: a workload without vertices of that kind has
    // no buffer to bind.
    bool streamsExist(const FramebufferRendererCall& call) const {
        if (call.kind == FramebufferRendererCall::IndexedTriangles) {
            const bool testZIndices = (call.flags & FramebufferRendererCall::UsesTestZIndices) != 0;
            // Only the first stream of each set and the selected index buffer are checked.
            return renderer_.processedViews_[0].buffer.ref != nullptr &&
                   renderer_.indexViews_[testZIndices ? 1 : 0].buffer.ref != nullptr;
        }
        return renderer_.rawViews_[0].buffer.ref != nullptr;
    }

    void issue(const FramebufferRendererCall& call) {
        // Each triangle takes three vertices or indices from call.start, so a count of 4 issues
        // 12.
        if (call.kind == FramebufferRendererCall::IndexedTriangles) {
            list_.drawIndexedInstanced(3 * call.count, 1, call.start, 0, 0);
        } else {
            list_.drawInstanced(3 * call.count, 1, call.start, 0);
        }
    }

    void setPipeline(const RenderPipeline* pipeline) {
        // The bind is skipped when the pipeline is already current; this holds only while
        // lastPipeline_ matches the list, which is why direct setPipeline calls clear it.
        if (pipeline == lastPipeline_) return;
        list_.setPipeline(pipeline);
        lastPipeline_ = pipeline;
    }

    void drawCall(std::uint32_t index, const FramebufferRendererCall& call) {
        // A draw is dropped when there is no colour target, no pipeline or no bound streams.
        if (target_.colorTarget == nullptr || call.pipeline == nullptr || !streamsExist(call)) return;
        setVertexStreams(call);
        // An empty or inverted scissor, such as {10, 0, 10, 5}, draws nothing; the stream cache
        // has already been updated by then.
        if (call.scissor[0] >= call.scissor[2] || call.scissor[1] >= call.scissor[3]) return;

        const std::uint32_t omL = call.wordB;
        // Decal draws without a secondary pipeline compare depth in the shader, so they switch to
        // the read-only framebuffer when one exists. Draws that update depth or run a secondary
        // pass need depth writable. Any other draw keeps the current mode, which avoids a switch.
        if (OtherModeFields::zMode(omL) == OtherModeFields::decalZMode && call.secondaryPipeline == nullptr) {
            if (!depthRead_ && canReadDepth()) enterDepthRead();
        } else if ((OtherModeFields::depthUpdate(omL) || call.secondaryPipeline != nullptr) && depthRead_) {
            leaveDepthRead();
        }
        // The scissor is set again only when it differs from the last one set in this run.
        if (!scissorSet_ || !sameScissor(lastScissor_, call.scissor)) {
            lastScissor_ = {call.scissor[0], call.scissor[1], call.scissor[2], call.scissor[3]};
            list_.setScissors(&lastScissor_, 1);
            scissorSet_ = true;
        }
        setPipeline(call.pipeline);
        // The tile set is looked up by call index and rebound to slot 1 only when it changes; an
        // index out of range leaves the previous set bound.
        if (renderer_.fixedTileMode_ && index < renderer_.callTileSets_.size()) {
            const std::uint32_t set = renderer_.callTileSets_[index];
            if (set != lastTileSet_ && set < renderer_.tileSets_.size()) {
                list_.setGraphicsDescriptorSet(renderer_.tileSets_[set]->descriptorSet.get(), 1);
                lastTileSet_ = set;
            }
        }
        // The push constants carry the call index and its screen scale and offset; padding[0]
        // tells the shader which pass is running.
        RasterParams params{
            index, {0, 0, 0}, {call.screenScale[0], call.screenScale[1]}, {call.screenOffset[0], call.screenOffset[1]}};
        // The secondary pipeline draws first with padding[0] = 1; then the primary pipeline is
        // restored for the main pass with padding[0] = 0.
        if (call.secondaryPipeline != nullptr) {
            setPipeline(call.secondaryPipeline);
            params.padding[0] = 1;
            list_.setGraphicsPushConstants(0, &params, 0, sizeof(params));
            issue(call);
            setPipeline(call.pipeline);
            params.padding[0] = 0;
        }
        list_.setGraphicsPushConstants(0, &params, 0, sizeof(params));
        issue(call);
        // Noise passes draw the same triangles again over the result: the positive variant runs
        // noise[0] then noise[1], and the negative one runs noise[2] alone.
        if ((call.flags & FramebufferRendererCall::PostBlendNoise) != 0) {
            const auto& noise = renderer_.postBlendPipelines_;
            if ((call.flags & FramebufferRendererCall::PostBlendNoiseNegative) == 0) {
                list_.setPipeline(noise[0]);
                issue(call);
                list_.setPipeline(noise[1]);
                issue(call);
            } else {
                list_.setPipeline(noise[2]);
                issue(call);
            }
            // These binds bypass setPipeline, so the cache is cleared to force the next draw to
            // rebind its pipeline.
            lastPipeline_ = nullptr;
        }
    }

    void clear(const FramebufferRendererCall& call) {
        // Clears the colour target when there is one, otherwise the depth target.
        const RenderTarget* cleared = target_.colorTarget != nullptr ? target_.colorTarget : target_.depthTarget;
        if (cleared == nullptr) return;
        const RenderRect rect{call.scissor[0], call.scissor[1], call.scissor[2], call.scissor[3]};
        // A rect covering the whole target, e.g. {0, 0, 320, 240} on a 320 by 240 target, is
        // passed as zero rects so the whole target is cleared; any other rect is cleared on its
        // own.
        const bool whole = rect.left == 0 && rect.top == 0 && rect.right == static_cast<std::int32_t>(cleared->width) &&
                           rect.bottom == static_cast<std::int32_t>(cleared->height);
        const RenderRect* rects = whole ? nullptr : &rect;
        const std::uint32_t count = whole ? 0 : 1;
        if (target_.colorTarget != nullptr) {
            list_.clearColor(0, {call.clearValue[0], call.clearValue[1], call.clearValue[2], call.clearValue[3]}, rects,
                             count);
        } else {
            // For depth-only pairs, clearValue[0] holds the depth value prepared from the fill
            // colour.
            list_.clearDepth(true, false, call.clearValue[0], 0, rects, count);
        }
    }

    void testZ(const FramebufferRendererCall& call) {
        // Runs the vertex depth-test compute pass, which reads depth through depthReadSet and
        // writes generated indices that the indexed draws of its group then read.
        if (!canReadDepth() || renderer_.generatedIndices_ == nullptr || renderer_.testZSet_ == nullptr) return;
        if (!depthRead_) enterDepthRead();
        // The index buffer is put in WRITE for compute before the dispatch and back in READ for
        // graphics after it, so the following draws see the new indices.
        const RenderBufferBarrier toWrite{renderer_.generatedIndices_, RenderBufferAccess::WRITE};
        list_.barriers(RenderBarrierStage::COMPUTE, &toWrite, 1, nullptr, 0);
        // A colour target with more than one sample selects the multisampled variant.
        const bool multisampled = target_.colorTarget != nullptr && target_.colorTarget->multisampling.sampleCount > 1;
        const PipelineRecord& pass =
            multisampled ? renderer_.library_->rspVertexTestZMS : renderer_.library_->rspVertexTestZ;
        list_.setPipeline(pass.pipeline.get());
        list_.setComputePipelineLayout(pass.pipelineLayout.get());
        list_.setComputePushConstants(0, &call.testZ, 0, sizeof(call.testZ));
        list_.setComputeDescriptorSet(renderer_.testZSet_->descriptorSet.get(), 0);
        list_.setComputeDescriptorSet(pair_.depthReadSet->descriptorSet.get(), 1);
        // One workgroup is dispatched, using the test parameters prepared for this call.
        list_.dispatch(1, 1, 1);
        const RenderBufferBarrier toRead{renderer_.generatedIndices_, RenderBufferAccess::READ};
        list_.barriers(RenderBarrierStage::GRAPHICS, &toRead, 1, nullptr, 0);
        // The compute pipeline replaced the graphics binding, so the raster state is bound again
        // and the caches are cleared.
        bindRasterState();
    }

    FramebufferRenderer& renderer_;
    RenderCommandList& list_;
    FramebufferRendererPair& pair_;
    RenderFramebuffer& target_;
    RenderTexture* depth_;
    // True while the read-only depth framebuffer and depthReadSet are bound.
    bool depthRead_ = false;
    // The last bindings made within the current run; bindRasterState resets them.
    std::uint32_t lastKind_ = noKind;
    bool lastTestZIndices_ = false;
    const RenderPipeline* lastPipeline_ = nullptr;
    RenderRect lastScissor_;
    bool scissorSet_ = false;
    std::uint32_t lastTileSet_ = noKind;
};

void FramebufferRenderer::drawFramebufferPair(RenderWorker* worker, std::uint32_t pairOrdinal) {
    // Ordinals at or past preparedPairCount_, and pairs without a framebuffer, are ignored.
    if (pairOrdinal >= preparedPairCount_) return;
    FramebufferRendererPair& pair = *pairs_[pairOrdinal];
    if (pair.renderFramebuffer == nullptr) return;
    FramebufferPairDrawing(*this, *worker, pair).draw();
    // Both targets are marked dirty after drawing, since the pair may have written to them.
    if (pair.renderFramebuffer->colorTarget != nullptr) pair.renderFramebuffer->colorTarget->markDirty();
    if (pair.renderFramebuffer->depthTarget != nullptr) pair.renderFramebuffer->depthTarget->markDirty();
}

}  // namespace Lumora
