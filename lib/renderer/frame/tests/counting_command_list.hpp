/*
 * Each intercepted call first updates the tallies or vectors and then passes the call on
 * unchanged, so the wrapped list records exactly what it would have recorded without the wrapper.
 * Nothing in the class clears its tallies or vectors: they only grow, and a test reads them
 * straight from the public members once recording is done. Calls the class does not track are
 * forwarded with nothing noted.
 */
#pragma once
// A command list that records into another and counts the barrier calls and descriptor-set
// binds made on it, and notes the framebuffers set, the clears and the draws. Swap it into a worker around the
// recording only: queues execute the list it wraps.

#include <cstdint>
#include <vector>

#include "tessel/render_interface.hpp"

namespace Lumora::Testing {

class CountingCommandList final : public tessel::RenderCommandList {
public:
    // Only a reference is kept, so the wrapped list must outlive this object, and this object
    // never owns or ends it.
    explicit CountingCommandList(tessel::RenderCommandList& inner) : inner_(inner) {}

    // Each field goes up by one for every matching call and never goes down.
    struct Counts {
        std::uint32_t barrierCalls = 0;
        // Only setGraphicsDescriptorSet adds to this; compute descriptor-set binds are forwarded
        // without being counted.
        std::uint32_t graphicsSetBinds = 0;
        std::uint32_t dispatches = 0;
        // Indexed and non-indexed draws both add to this one tally; drawList tells them apart.
        std::uint32_t draws = 0;
    } counts;
    // The x group count of every dispatch, in order.
    std::vector<std::uint32_t> dispatchGroups;
    // Every framebuffer set, in order.
    std::vector<const tessel::RenderFramebuffer*> framebuffers;
    // The rectangle count of every clear, in order (0 clears the whole target).
    std::vector<std::uint32_t> clearRects;
    // Instance count, first instance and base vertex are not kept, so two draws that differ only
    // in those compare equal.
    struct Draw {
        std::uint32_t count = 0;
        std::uint32_t first = 0;
        bool indexed = false;
        // The defaulted comparison lets a test compare drawList against a list of expected draws
        // in one EXPECT_EQ.
        bool operator==(const Draw&) const = default;
    };
    std::vector<Draw> drawList;
    // The index buffer of every indexed stream change (null for none).
    std::vector<const tessel::RenderBuffer*> indexBuffers;

    void begin() override { inner_.begin(); }
    void end() override { inner_.end(); }
    void barriers(tessel::RenderBarrierStages stages, const tessel::RenderBufferBarrier* bufferBarriers,
                  std::uint32_t bufferBarrierCount, const tessel::RenderTextureBarrier* textureBarriers,
                  std::uint32_t textureBarrierCount) override {
        // One per call, however many barriers it carries: a call with three buffer barriers and
        // two texture barriers adds 1.
        ++counts.barrierCalls;
        inner_.barriers(stages, bufferBarriers, bufferBarrierCount, textureBarriers, textureBarrierCount);
    }
    void copyBufferRegion(tessel::RenderBufferReference dst, tessel::RenderBufferReference src,
                          std::uint64_t size) override {
        inner_.copyBufferRegion(dst, src, size);
    }
    void copyBuffer(const tessel::RenderBuffer* dst, const tessel::RenderBuffer* src) override {
        inner_.copyBuffer(dst, src);
    }
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override {
        ++counts.dispatches;
        // Only the x group count is kept; y and z reach the wrapped list but are not noted.
        dispatchGroups.push_back(x);
        inner_.dispatch(x, y, z);
    }
    void drawInstanced(std::uint32_t vertices, std::uint32_t instances, std::uint32_t firstVertex,
                       std::uint32_t firstInstance) override {
        ++counts.draws;
        // The vertex count and first vertex fill count and first, with indexed false.
        drawList.push_back({vertices, firstVertex, false});
        inner_.drawInstanced(vertices, instances, firstVertex, firstInstance);
    }
    void drawIndexedInstanced(std::uint32_t indices, std::uint32_t instances, std::uint32_t firstIndex,
                              std::int32_t baseVertex, std::uint32_t firstInstance) override {
        ++counts.draws;
        // The index count and first index fill count and first; baseVertex is dropped.
        drawList.push_back({indices, firstIndex, true});
        inner_.drawIndexedInstanced(indices, instances, firstIndex, baseVertex, firstInstance);
    }
    void setPipeline(const tessel::RenderPipeline* pipeline) override { inner_.setPipeline(pipeline); }
    void setComputePipelineLayout(const tessel::RenderPipelineLayout* layout) override {
        inner_.setComputePipelineLayout(layout);
    }
    void setComputePushConstants(std::uint32_t range, const void* data, std::uint32_t offset,
                                 std::uint32_t size) override {
        inner_.setComputePushConstants(range, data, offset, size);
    }
    void setComputeDescriptorSet(tessel::RenderDescriptorSet* set, std::uint32_t index) override {
        inner_.setComputeDescriptorSet(set, index);
    }
    void setGraphicsPipelineLayout(const tessel::RenderPipelineLayout* layout) override {
        inner_.setGraphicsPipelineLayout(layout);
    }
    void setGraphicsPushConstants(std::uint32_t range, const void* data, std::uint32_t offset,
                                  std::uint32_t size) override {
        inner_.setGraphicsPushConstants(range, data, offset, size);
    }
    void setGraphicsDescriptorSet(tessel::RenderDescriptorSet* set, std::uint32_t index) override {
        ++counts.graphicsSetBinds;
        inner_.setGraphicsDescriptorSet(set, index);
    }
    void setIndexBuffer(const tessel::RenderIndexBufferView* view) override {
        // A null view is noted as a null entry, so unbinding the index buffer still shows up in
        // order; otherwise the view's buffer pointer is stored.
        indexBuffers.push_back(view != nullptr ? view->buffer.ref : nullptr);
        inner_.setIndexBuffer(view);
    }
    void setVertexBuffers(std::uint32_t startSlot, const tessel::RenderVertexBufferView* views, std::uint32_t count,
                          const tessel::RenderInputSlot* slots) override {
        inner_.setVertexBuffers(startSlot, views, count, slots);
    }
    void setViewports(const tessel::RenderViewport* viewports, std::uint32_t count) override {
        inner_.setViewports(viewports, count);
    }
    void setScissors(const tessel::RenderRect* rects, std::uint32_t count) override {
        inner_.setScissors(rects, count);
    }
    void setFramebuffer(const tessel::RenderFramebuffer* framebuffer) override {
        // Null framebuffers are noted too, in the order they are set.
        framebuffers.push_back(framebuffer);
        inner_.setFramebuffer(framebuffer);
    }
    void setDepthBias(float bias, float clamp, float slope) override { inner_.setDepthBias(bias, clamp, slope); }
    void clearColor(std::uint32_t attachment, tessel::RenderColor colour, const tessel::RenderRect* rects,
                    std::uint32_t count) override {
        // Colour clears and depth clears add to the same vector, so it interleaves both kinds in
        // call order; the attachment and clear values are not kept.
        clearRects.push_back(count);
        inner_.clearColor(attachment, colour, rects, count);
    }
    void clearDepth(bool depth, bool stencil, float depthValue, std::uint32_t stencilValue,
                    const tessel::RenderRect* rects, std::uint32_t count) override {
        clearRects.push_back(count);
        inner_.clearDepth(depth, stencil, depthValue, stencilValue, rects, count);
    }
    void copyTextureRegion(const tessel::RenderTextureCopyLocation& dst, const tessel::RenderTextureCopyLocation& src,
                           std::uint32_t x, std::uint32_t y, std::uint32_t z, const tessel::RenderBox* box) override {
        inner_.copyTextureRegion(dst, src, x, y, z, box);
    }
    void copyTexture(const tessel::RenderTexture* dst, const tessel::RenderTexture* src) override {
        inner_.copyTexture(dst, src);
    }
    void resolveTexture(const tessel::RenderTexture* dst, const tessel::RenderTexture* src) override {
        inner_.resolveTexture(dst, src);
    }
    void resolveTextureRegion(const tessel::RenderTexture* dst, std::uint32_t x, std::uint32_t y,
                              const tessel::RenderTexture* src, const tessel::RenderRect* rect,
                              tessel::RenderResolveMode mode) override {
        inner_.resolveTextureRegion(dst, x, y, src, rect, mode);
    }
    void resetQueryPool(const tessel::RenderQueryPool* pool, std::uint32_t first, std::uint32_t count) override {
        inner_.resetQueryPool(pool, first, count);
    }
    void writeTimestamp(const tessel::RenderQueryPool* pool, std::uint32_t index) override {
        inner_.writeTimestamp(pool, index);
    }

private:
    // A reference member means this class has no copy assignment, so it cannot be reseated onto
    // another list.
    tessel::RenderCommandList& inner_;
};

}  // namespace Lumora::Testing
