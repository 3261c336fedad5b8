/*
 * Makes and releases the Vulkan fence and semaphore behind the render interface's sync objects. A
 * failed creation is reported through vkSucceeded and the handle is set back to null, and each
 * destructor releases only a non-null handle, so an object whose creation failed can still be
 * destroyed.
 */
#include "vulkan_sync.hpp"

#include "vulkan_check.hpp"
#include "vulkan_device.hpp"

namespace tessel {

VulkanCommandFence::VulkanCommandFence(VulkanDevice* device) : device_(device) {
    // No flags are set, so the fence starts unsignaled.
    VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (!vkSucceeded(vkCreateFence(device->device(), &info, nullptr, &fence_), "vkCreateFence")) {
        fence_ = VK_NULL_HANDLE;
    }
}

VulkanCommandFence::~VulkanCommandFence() {
    if (fence_ != VK_NULL_HANDLE) vkDestroyFence(device_->device(), fence_, nullptr);
}

VulkanCommandSemaphore::VulkanCommandSemaphore(VulkanDevice* device) : device_(device) {
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    if (!vkSucceeded(vkCreateSemaphore(device->device(), &info, nullptr, &semaphore_), "vkCreateSemaphore")) {
        semaphore_ = VK_NULL_HANDLE;
    }
}

VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (semaphore_ != VK_NULL_HANDLE) vkDestroySemaphore(device_->device(), semaphore_, nullptr);
}

}  // namespace tessel
