/*
 * Declares the Vulkan command queue, which records its device, list type, queue family and the
 * shared queue entry it submits through.
 */
#pragma once

#include <volk.h>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;
struct VulkanQueueEntry;

// Shares the least-loaded VkQueue of its family with other command queues; submissions
// to one VkQueue are serialised by the entry's mutex.
class VulkanCommandQueue final : public RenderCommandQueue {
public:
    VulkanCommandQueue(VulkanDevice* device, RenderCommandListType type);
    ~VulkanCommandQueue() override;

    std::unique_ptr<RenderCommandList> createCommandList() override;
    std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override;
    void executeCommandLists(RenderCommandList* const* commandLists, std::uint32_t commandListCount,
                             RenderCommandSemaphore* const* waitSemaphores, std::uint32_t waitSemaphoreCount,
                             RenderCommandSemaphore* const* signalSemaphores, std::uint32_t signalSemaphoreCount,
                             RenderCommandFence* signalFence) override;
    void waitForCommandFence(RenderCommandFence* fence) override;

    VulkanDevice* device() const { return device_; }
    RenderCommandListType type() const { return type_; }
    std::uint32_t familyIndex() const { return familyIndex_; }
    std::uint32_t queueIndex() const { return queueIndex_; }
    VulkanQueueEntry& entry() const { return *entry_; }

private:
    VulkanDevice* device_;
    RenderCommandListType type_;
    // Fixed at construction from the device's family mapping for type_.
    std::uint32_t familyIndex_;
    // Starting candidate for the least-loaded search in the constructor, which leaves it at the
    // chosen entry's position in the family.
    std::uint32_t queueIndex_ = 0;
    // Points into the device's per-family entry vector and is shared with every other command
    // queue attached to the same VkQueue.
    VulkanQueueEntry* entry_ = nullptr;
};

}  // namespace tessel
