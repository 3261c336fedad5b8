#pragma once

#include <volk.h>

#include <memory>
#include <vector>

#include "tessel/render_interface.hpp"
#include "tessel/render_window.hpp"

namespace tessel {

class VulkanCommandQueue;
class VulkanTexture;

// Made without a VkSwapchainKHR: the first resize creates it. A failed construction
// leaves an object that stays empty and presents nothing.
class VulkanSwapChain final : public RenderSwapChain {
public:
    VulkanSwapChain(VulkanCommandQueue* commandQueue, const RenderSwapChainDesc& desc);
    ~VulkanSwapChain() override;

    bool present(std::uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                 std::uint32_t waitSemaphoreCount) override;
    void wait() override;
    bool resize() override;
    bool needsResize() const override;
    void setVsyncEnabled(bool enabled) override;
    bool isVsyncEnabled() const override;
    std::uint32_t getWidth() const override { return width_; }
    std::uint32_t getHeight() const override { return height_; }
    RenderTexture* getTexture(std::uint32_t textureIndex) const override;
    std::uint32_t getTextureCount() const override { return desc_.textureCount; }
    bool acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) override;
    RenderWindow* getWindow() const override { return desc_.renderWindow; }
    bool isEmpty() const override;
    std::uint32_t getRefreshRate() const override;

    std::uint64_t presentCount() const { return presentCount_; }
    VkPresentModeKHR currentPresentMode() const { return currentPresentMode_; }

private:
    bool chooseSurfaceSettings();
    // Destroys the swap chain it just made, with the message of the step that failed.
    bool dropSwapChain(const char* message, VkResult result);

    RenderSwapChainDesc desc_;
    VkSwapchainKHR swapChain_ = VK_NULL_HANDLE;
    VulkanCommandQueue* commandQueue_;
    VkDevice device_;
    VkInstance instance_;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    VkSwapchainCreateInfoKHR createInfo_{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    VkSurfaceFormatKHR surfaceFormat_{};
    VkPresentModeKHR currentPresentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    VkPresentModeKHR requestedPresentMode_ = VK_PRESENT_MODE_FIFO_KHR;
    VkCompositeAlphaFlagBitsKHR compositeAlpha_ = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    std::vector<std::unique_ptr<VulkanTexture>> textures_;
    std::uint64_t presentCount_ = 0;
    bool immediateSupported_ = false;
    bool usable_ = false;  // construction got through every step
};

// How many images to ask for: the request within the surface's limits, where a maximum of
// 0 means no upper limit.
std::uint32_t swapChainImageCount(std::uint32_t requested, const VkSurfaceCapabilitiesKHR& capabilities);

}  // namespace tessel
