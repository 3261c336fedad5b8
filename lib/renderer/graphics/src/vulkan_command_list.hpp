#pragma once

#include <volk.h>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanCommandQueue;

// Records into one command buffer from a pool of its own, so recording needs no lock.
class VulkanCommandList final : public RenderCommandList {
public:
    explicit VulkanCommandList(VulkanCommandQueue* queue);
    ~VulkanCommandList() override;

    void begin() override;
    void end() override;
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                  std::uint32_t bufferBarrierCount, const RenderTextureBarrier* textureBarriers,
                  std::uint32_t textureBarrierCount) override;
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                          std::uint64_t size) override;
    void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;

    VkCommandBuffer commandBuffer() const { return commandBuffer_; }

private:
    VulkanCommandQueue* queue_;
    VkCommandPool commandPool_ = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer_ = VK_NULL_HANDLE;
};

}  // namespace tessel
