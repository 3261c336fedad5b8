/*
 * Declares the Vulkan fence and semaphore objects. Each keeps the device it was made on because
 * its destructor needs that device to release the handle, so the device must outlive it; a null
 * handle marks a failed creation.
 */
#pragma once

#include <volk.h>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;

class VulkanCommandFence final : public RenderCommandFence {
public:
    explicit VulkanCommandFence(VulkanDevice* device);
    ~VulkanCommandFence() override;
    VkFence fence() const { return fence_; }

private:
    VulkanDevice* device_;
    VkFence fence_ = VK_NULL_HANDLE;
};

// A binary semaphore: every signal is consumed by exactly one wait.
class VulkanCommandSemaphore final : public RenderCommandSemaphore {
public:
    explicit VulkanCommandSemaphore(VulkanDevice* device);
    ~VulkanCommandSemaphore() override;
    VkSemaphore semaphore() const { return semaphore_; }

private:
    VulkanDevice* device_;
    VkSemaphore semaphore_ = VK_NULL_HANDLE;
};

}  // namespace tessel
