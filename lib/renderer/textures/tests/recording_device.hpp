/*
 * Tests hand a RecordingDevice to texture code, which creates buffers and textures through it. The
 * device logs each descriptor and returns RecordingBuffer and RecordingTexture objects. A
 * RecordingCommandList cannot be obtained from the device, since createCommandQueue returns null.
 * Its copyTextureRegion casts its arguments back to these recording types, so recorded copies must
 * use resources made by this device. Every other factory on the device returns null, and every
 * other command does nothing, so only created resources, barriers and texture copies leave a
 * trace.
 */
#pragma once
// A device that keeps textures and upload buffers in host memory and records the barriers and
// copies of a command list, checking every copy as the graphics layer's validation would:
// the mip exists, the footprint fits the mip, and the rows it reads lie inside the buffer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/render_interface.hpp"

namespace lumora_textures_testing {

// Holds a buffer's contents as host bytes. Writes made through map land in bytes, and the copy
// check compares read extents with bytes.size().
struct RecordingBuffer : tessel::RenderBuffer {
    explicit RecordingBuffer(std::uint64_t size) : bytes(size) {}
    // The whole array is returned whatever subresource or range is asked for. Since unmap does
    // nothing, the pointer stays usable for as long as the buffer lives.
    void* map(std::uint32_t, const tessel::RenderRange*) override { return bytes.data(); }
    void unmap(std::uint32_t, const tessel::RenderRange*) override {}
    std::unique_ptr<tessel::RenderBufferFormattedView> createBufferFormattedView(tessel::RenderFormat) override {
        return nullptr;
    }
    void setName(const std::string&) override {}
    std::uint64_t getDeviceAddress() const override { return 0; }
    std::vector<std::uint8_t> bytes;
};

// Keeps a copy of the creation descriptor so copy checks can compare format, mip count and base
// size against it.
struct RecordingTexture : tessel::RenderTexture {
    explicit RecordingTexture(const tessel::RenderTextureDesc& d) : desc(d) {}
    std::unique_ptr<tessel::RenderTextureView> createTextureView(const tessel::RenderTextureViewDesc&) override {
        return nullptr;
    }
    void setName(const std::string&) override {}
    tessel::RenderTextureDesc desc;
};

// Both pointers are non-owning and are valid only while the device-created objects they point to
// live. The mip comes from the destination subresource and the footprint from the source location.
struct RecordedCopy {
    const RecordingTexture* texture = nullptr;
    std::uint32_t mip = 0;
    tessel::RenderTextureCopyLocation::PlacedFootprint footprint{};
    const RecordingBuffer* buffer = nullptr;
};

// One barrier call as recorded: its stage mask and copies of its texture barriers, with no buffer
// barriers kept.
struct RecordedBarrier {
    tessel::RenderBarrierStages stages = 0;
    std::vector<tessel::RenderTextureBarrier> textures;
};

class RecordingCommandList;

class RecordingDevice : public tessel::RenderDevice {
public:
    // 16384 is the maximum texture size reported through getCapabilities unless a test passes
    // another value.
    explicit RecordingDevice(std::uint64_t maxTextureSize = 16384);
    std::unique_ptr<tessel::RenderCommandQueue> createCommandQueue(tessel::RenderCommandListType) override;
    std::unique_ptr<tessel::RenderBuffer> createBuffer(const tessel::RenderBufferDesc& desc) override;
    std::unique_ptr<tessel::RenderTexture> createTexture(const tessel::RenderTextureDesc& desc) override;
    // This and the following factories return null, so code under test that needs pools, sync
    // objects, shaders or pipelines receives nothing usable.
    std::unique_ptr<tessel::RenderPool> createPool(const tessel::RenderPoolDesc&) override { return nullptr; }
    std::unique_ptr<tessel::RenderCommandFence> createCommandFence() override { return nullptr; }
    std::unique_ptr<tessel::RenderCommandSemaphore> createCommandSemaphore() override { return nullptr; }
    std::unique_ptr<tessel::RenderDescriptorSet> createDescriptorSet(const tessel::RenderDescriptorSetDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderShader> createShader(const void*, std::uint64_t, const char*,
                                                       tessel::RenderShaderFormat) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderSampler> createSampler(const tessel::RenderSamplerDesc&) override { return nullptr; }
    std::unique_ptr<tessel::RenderPipeline> createComputePipeline(const tessel::RenderComputePipelineDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderPipeline> createGraphicsPipeline(const tessel::RenderGraphicsPipelineDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderPipelineLayout> createPipelineLayout(
        const tessel::RenderPipelineLayoutDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderFramebuffer> createFramebuffer(const tessel::RenderFramebufferDesc&) override {
        return nullptr;
    }
    std::unique_ptr<tessel::RenderQueryPool> createQueryPool(std::uint32_t) override { return nullptr; }
    const tessel::RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const tessel::RenderDeviceDescription& getDescription() const override { return description_; }
    // Reports a sample count of 1 for every format.
    tessel::RenderSampleCounts getSampleCountsSupported(tessel::RenderFormat) const override { return 1; }

    // One entry per creation call, in call order; repeated identical descriptors each get their
    // own entry.
    std::vector<tessel::RenderTextureDesc> texturesCreated;
    std::vector<tessel::RenderBufferDesc> buffersCreated;

private:
    // Only maxTextureSize is ever set; description_ stays default-constructed.
    tessel::RenderDeviceCapabilities capabilities_;
    tessel::RenderDeviceDescription description_;
};

// Only barriers and copyTextureRegion record anything; begin, end and every other command are
// no-ops.
class RecordingCommandList : public tessel::RenderCommandList {
public:
    void begin() override {}
    void end() override {}
    void barriers(tessel::RenderBarrierStages stages, const tessel::RenderBufferBarrier*, std::uint32_t,
                  const tessel::RenderTextureBarrier* textureBarriers, std::uint32_t textureBarrierCount) override;
    void copyBufferRegion(tessel::RenderBufferReference, tessel::RenderBufferReference, std::uint64_t) override {}
    void copyBuffer(const tessel::RenderBuffer*, const tessel::RenderBuffer*) override {}
    void dispatch(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void drawInstanced(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void drawIndexedInstanced(std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t) override {}
    void setPipeline(const tessel::RenderPipeline*) override {}
    void setComputePipelineLayout(const tessel::RenderPipelineLayout*) override {}
    void setComputePushConstants(std::uint32_t, const void*, std::uint32_t, std::uint32_t) override {}
    void setComputeDescriptorSet(tessel::RenderDescriptorSet*, std::uint32_t) override {}
    void setGraphicsPipelineLayout(const tessel::RenderPipelineLayout*) override {}
    void setGraphicsPushConstants(std::uint32_t, const void*, std::uint32_t, std::uint32_t) override {}
    void setGraphicsDescriptorSet(tessel::RenderDescriptorSet*, std::uint32_t) override {}
    void setIndexBuffer(const tessel::RenderIndexBufferView*) override {}
    void setVertexBuffers(std::uint32_t, const tessel::RenderVertexBufferView*, std::uint32_t,
                          const tessel::RenderInputSlot*) override {}
    void setViewports(const tessel::RenderViewport*, std::uint32_t) override {}
    void setScissors(const tessel::RenderRect*, std::uint32_t) override {}
    void setFramebuffer(const tessel::RenderFramebuffer*) override {}
    void setDepthBias(float, float, float) override {}
    void clearColor(std::uint32_t, tessel::RenderColor, const tessel::RenderRect*, std::uint32_t) override {}
    void clearDepth(bool, bool, float, std::uint32_t, const tessel::RenderRect*, std::uint32_t) override {}
    void copyTextureRegion(const tessel::RenderTextureCopyLocation& dstLocation,
                           const tessel::RenderTextureCopyLocation& srcLocation, std::uint32_t, std::uint32_t,
                           std::uint32_t, const tessel::RenderBox*) override;
    void copyTexture(const tessel::RenderTexture*, const tessel::RenderTexture*) override {}
    void resolveTexture(const tessel::RenderTexture*, const tessel::RenderTexture*) override {}
    void resolveTextureRegion(const tessel::RenderTexture*, std::uint32_t, std::uint32_t, const tessel::RenderTexture*,
                              const tessel::RenderRect*, tessel::RenderResolveMode) override {}
    void resetQueryPool(const tessel::RenderQueryPool*, std::uint32_t, std::uint32_t) override {}
    void writeTimestamp(const tessel::RenderQueryPool*, std::uint32_t) override {}

    // One entry per barriers call, in call order.
    std::vector<RecordedBarrier> barrierCalls;
    // Every copyTextureRegion call is kept here, faulty or not, and a single copy can append
    // several entries to faults.
    std::vector<RecordedCopy> copies;
    // What validation would have reported, one line per faulty copy.
    std::vector<std::string> faults;
};

}  // namespace lumora_textures_testing
