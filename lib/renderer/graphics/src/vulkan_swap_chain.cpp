/*
 * Owns a window surface and the swap chain built on it. The constructor creates the surface
 * through the window and chooses settings once: queue support, alpha mode, image count, format and
 * whether immediate mode exists. It records whether that succeeded in usable_. resize then builds
 * or rebuilds the swap chain and wraps each image in a texture. Callers check needsResize, acquire
 * an image, present it under the queue's mutex, and may wait on present ids to bound latency. A
 * failed creation or image query leaves swapChain_ null, which acquire, present, wait and
 * getRefreshRate all test.
 */
#include "vulkan_swap_chain.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "tessel/vulkan_format.hpp"
#include "vulkan_check.hpp"
#include "vulkan_command_queue.hpp"
#include "vulkan_device.hpp"
#include "vulkan_enumerate.hpp"
#include "vulkan_interface_impl.hpp"
#include "vulkan_sync.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

// A present wait gives up after 100 ms.
constexpr std::uint64_t presentWaitTimeoutNs = 100'000'000;

// Per-thread array of the semaphores a present waits on, reused by every present.
thread_local std::vector<VkSemaphore> presentWaitScratch;

// Suboptimal still counts as success: the image was acquired or presented, and only its match with
// the surface is imperfect.
bool accepted(VkResult result) { return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR; }

}  // namespace

// maxImageCount 0 means no upper limit, and max() keeps the upper bound from dropping below the
// minimum. With min 2 and max 3, a request of 4 gives 3 and a request of 1 gives 2; with max 0, a
// request of 8 stays 8.
std::uint32_t swapChainImageCount(std::uint32_t requested, const VkSurfaceCapabilitiesKHR& capabilities) {
    const std::uint32_t most =
        capabilities.maxImageCount == 0 ? UINT32_MAX : std::max(capabilities.minImageCount, capabilities.maxImageCount);
    return std::clamp(requested, capabilities.minImageCount, most);
}

VulkanSwapChain::VulkanSwapChain(VulkanCommandQueue* commandQueue, const RenderSwapChainDesc& desc)
    : desc_(desc),
      commandQueue_(commandQueue),
      device_(commandQueue->device()->device()),
      instance_(commandQueue->device()->renderInterface()->instance()) {
    // Without a window or surface no settings are chosen, and surface_ stays null for the
    // destructor.
    if (desc_.renderWindow == nullptr || !desc_.renderWindow->createVulkanSurface(instance_, surface_)) {
        surface_ = VK_NULL_HANDLE;
        return;
    }
    usable_ = chooseSurfaceSettings();
    // Vsync starts on, so the first swap chain uses FIFO unless this changes before resize.
    setVsyncEnabled(true);
}

bool VulkanSwapChain::chooseSurfaceSettings() {
    const VkPhysicalDevice physicalDevice = commandQueue_->device()->physicalDevice();
    VkBool32 supported = VK_FALSE;
    // The queue family this chain presents on must support presenting to this surface.
    if (!vkSucceeded(vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice, commandQueue_->familyIndex(), surface_,
                                                          &supported),
                     "vkGetPhysicalDeviceSurfaceSupportKHR")) {
        return false;
    }
    if (!supported) {
        std::fprintf(stderr, "Command queue does not support present.\n");
        return false;
    }

    VkSurfaceCapabilitiesKHR capabilities;
    if (!vkSucceeded(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface_, &capabilities),
                     "vkGetPhysicalDeviceSurfaceCapabilitiesKHR")) {
        return false;
    }
    // Opaque is preferred and inherit is the fallback; with neither, the surface is unusable.
    if (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) {
        compositeAlpha_ = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    } else if (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) {
        compositeAlpha_ = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    } else {
        std::fprintf(stderr, "No known supported alpha compositing mode\n");
        return false;
    }
    // Stored back in desc_ so resize requests this count.
    desc_.textureCount = swapChainImageCount(desc_.textureCount, capabilities);

    const auto formats = enumerateVulkan<VkSurfaceFormatKHR>([&](std::uint32_t* count, VkSurfaceFormatKHR* out) {
        return vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface_, count, out);
    });
    // Only the format must match; the color space is taken from the first matching entry.
    const auto format = std::find_if(formats.begin(), formats.end(), [this](const VkSurfaceFormatKHR& candidate) {
        return candidate.format == toVk(desc_.format);
    });
    if (format == formats.end()) {
        std::fprintf(stderr, "No compatible surface formats were found.\n");
        return false;
    }
    surfaceFormat_ = *format;

    const auto modes = enumerateVulkan<VkPresentModeKHR>([&](std::uint32_t* count, VkPresentModeKHR* out) {
        return vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface_, count, out);
    });
    // FIFO needs no check, since Vulkan requires every surface to support it; only immediate mode
    // is looked up, for setVsyncEnabled.
    immediateSupported_ = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end();
    return true;
}

// The textures wrapping the images go first, then the swap chain, then the surface it was built
// on.
VulkanSwapChain::~VulkanSwapChain() {
    textures_.clear();
    if (swapChain_ != VK_NULL_HANDLE) vkDestroySwapchainKHR(device_, swapChain_, nullptr);
    if (surface_ != VK_NULL_HANDLE) vkDestroySurfaceKHR(instance_, surface_, nullptr);
}

// message is a printf format with one %X for the result code. The function always returns false,
// so callers can return it directly.
bool VulkanSwapChain::dropSwapChain(const char* message, VkResult result) {
    vkDestroySwapchainKHR(device_, swapChain_, nullptr);
    swapChain_ = VK_NULL_HANDLE;
    std::fprintf(stderr, message, static_cast<std::uint32_t>(result));
    return false;
}

// Returns false without touching the swap chain when settings were unusable or the window has zero
// size. Otherwise the image textures are dropped first, the extent is clamped to the surface
// limits, and the new swap chain is created with the old one as its predecessor.
bool VulkanSwapChain::resize() {
    if (!usable_) return false;
    desc_.renderWindow->getClientSize(width_, height_);
    if (width_ == 0 || height_ == 0) return false;

    textures_.clear();
    VkSurfaceCapabilitiesKHR capabilities;
    if (!vkSucceeded(vkGetPhysicalDeviceSurfaceCapabilitiesKHR(commandQueue_->device()->physicalDevice(), surface_,
                                                               &capabilities),
                     "vkGetPhysicalDeviceSurfaceCapabilitiesKHR")) {
        return false;
    }
    // For example, a client width of 5000 with a maximum extent of 4096 builds a chain 4096 wide.
    width_ = std::clamp(width_, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
    height_ = std::clamp(height_, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);

    const VkSwapchainKHR oldSwapChain = swapChain_;
    createInfo_ = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    createInfo_.surface = surface_;
    createInfo_.minImageCount = desc_.textureCount;
    createInfo_.imageFormat = surfaceFormat_.format;
    createInfo_.imageColorSpace = surfaceFormat_.colorSpace;
    createInfo_.imageExtent = {width_, height_};
    createInfo_.imageArrayLayers = 1;
    createInfo_.imageUsage =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    createInfo_.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    createInfo_.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    createInfo_.compositeAlpha = compositeAlpha_;
    createInfo_.presentMode = requestedPresentMode_;
    createInfo_.clipped = VK_TRUE;
    createInfo_.oldSwapchain = oldSwapChain;
    const VkResult created = vkCreateSwapchainKHR(device_, &createInfo_, nullptr, &swapChain_);
    if (created != VK_SUCCESS) {
        // The old swap chain is retired even when the new one could not be made.
        swapChain_ = oldSwapChain;
        return dropSwapChain("vkCreateSwapchainKHR failed with error code 0x%X.\n", created);
    }
    currentPresentMode_ = requestedPresentMode_;
    // The old chain is destroyed only after the new one exists, having been passed as
    // oldSwapchain.
    if (oldSwapChain != VK_NULL_HANDLE) vkDestroySwapchainKHR(device_, oldSwapChain, nullptr);

    std::uint32_t imageCount = 0;
    VkResult result = vkGetSwapchainImagesKHR(device_, swapChain_, &imageCount, nullptr);
    if (result != VK_SUCCESS) return dropSwapChain("vkGetSwapchainImagesKHR failed with error code 0x%X.\n", result);
    // Fewer images than requested counts as failure. More are accepted, and the texture count
    // follows the real number.
    if (imageCount < desc_.textureCount) {
        vkDestroySwapchainKHR(device_, swapChain_, nullptr);
        swapChain_ = VK_NULL_HANDLE;
        std::fprintf(stderr, "Image count differs from the texture count.\n");
        return false;
    }
    desc_.textureCount = imageCount;
    std::vector<VkImage> images(imageCount);
    result = vkGetSwapchainImagesKHR(device_, swapChain_, &imageCount, images.data());
    if (result != VK_SUCCESS) return dropSwapChain("vkGetSwapchainImagesKHR failed with error code 0x%X.\n", result);

    // Each image is described as one 2D render-target texture of the chain's extent and requested
    // format.
    RenderTextureDesc textureDesc;
    textureDesc.dimension = RenderTextureDimension::TEXTURE_2D;
    textureDesc.width = width_;
    textureDesc.height = height_;
    textureDesc.depth = 1;
    textureDesc.mipLevels = 1;
    textureDesc.arraySize = 1;
    textureDesc.format = desc_.format;
    textureDesc.flags = RenderTextureFlag::RENDER_TARGET;
    for (VkImage image : images) {
        textures_.push_back(std::make_unique<VulkanTexture>(commandQueue_->device(), textureDesc, image));
    }
    return true;
}

// A rebuild is needed when there is no swap chain, when the window size differs from the last
// built extent, or when a present-mode change is pending.
bool VulkanSwapChain::needsResize() const {
    if (swapChain_ == VK_NULL_HANDLE) return true;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    desc_.renderWindow->getClientSize(width, height);
    if (width != width_ || height != height_) return true;
    return requestedPresentMode_ != currentPresentMode_;
}

// Vsync off falls back to FIFO when immediate mode is unavailable. The choice takes effect only at
// the next resize, which needsResize signals through the mode mismatch.
void VulkanSwapChain::setVsyncEnabled(bool enabled) {
    requestedPresentMode_ =
        enabled || !immediateSupported_ ? VK_PRESENT_MODE_FIFO_KHR : VK_PRESENT_MODE_IMMEDIATE_KHR;
}

// Reports the mode in use, not the requested one; mailbox counts as vsync, though this class never
// requests it.
bool VulkanSwapChain::isVsyncEnabled() const {
    return currentPresentMode_ == VK_PRESENT_MODE_FIFO_KHR || currentPresentMode_ == VK_PRESENT_MODE_MAILBOX_KHR;
}

// An index past the last texture gives null.
RenderTexture* VulkanSwapChain::getTexture(std::uint32_t textureIndex) const {
    return textureIndex < textures_.size() ? textures_[textureIndex].get() : nullptr;
}

// Waits without a timeout for the next image and signals the given semaphore, using no fence. The
// semaphore must be a VulkanCommandSemaphore.
bool VulkanSwapChain::acquireTexture(RenderCommandSemaphore* signalSemaphore, std::uint32_t* textureIndex) {
    if (swapChain_ == VK_NULL_HANDLE) return false;
    const VkSemaphore semaphore = static_cast<VulkanCommandSemaphore*>(signalSemaphore)->semaphore();
    return accepted(vkAcquireNextImageKHR(device_, swapChain_, UINT64_MAX, semaphore, VK_NULL_HANDLE, textureIndex));
}

bool VulkanSwapChain::present(std::uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                              std::uint32_t waitSemaphoreCount) {
    if (swapChain_ == VK_NULL_HANDLE) return false;
    // Reusing per-thread storage avoids an allocation per present; the vector stays alive until
    // vkQueuePresentKHR returns.
    std::vector<VkSemaphore>& semaphores = presentWaitScratch;
    semaphores.clear();
    for (std::uint32_t i = 0; i < waitSemaphoreCount; ++i) {
        semaphores.push_back(static_cast<VulkanCommandSemaphore*>(waitSemaphores[i])->semaphore());
    }
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = waitSemaphoreCount;
    info.pWaitSemaphores = waitSemaphoreCount > 0 ? semaphores.data() : nullptr;
    info.swapchainCount = 1;
    info.pSwapchains = &swapChain_;
    info.pImageIndices = &textureIndex;
    VkPresentIdKHR presentId{VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
    // Waitable chains number their presents 1, 2, 3 and so on, so wait() can refer to them by id.
    if (desc_.waitable) {
        ++presentCount_;
        presentId.swapchainCount = 1;
        presentId.pPresentIds = &presentCount_;
        info.pNext = &presentId;
    }
    VulkanQueueEntry& entry = commandQueue_->entry();
    VkResult result;
    {
        // Presents go through the queue entry's mutex, which is shared with anything else using
        // this queue.
        std::lock_guard lock(*entry.mutex);
        result = vkQueuePresentKHR(entry.queue, &info);
    }
    return accepted(result);
}

// For example, with maxFrameLatency 2, after the fifth present it waits up to 100 ms for present 4
// to complete. With fewer presents than the latency it returns at once. The wait's result is
// ignored.
void VulkanSwapChain::wait() {
    // Without the present-wait extension there is nothing to wait with; a latency of 0 allows no outstanding present at all: there is nothing to wait for.
    if (swapChain_ == VK_NULL_HANDLE || vkWaitForPresentKHR == nullptr || desc_.maxFrameLatency == 0 ||
        presentCount_ < desc_.maxFrameLatency) {
        return;
    }
    vkWaitForPresentKHR(device_, swapChain_, presentCount_ - (desc_.maxFrameLatency - 1), presentWaitTimeoutNs);
}

// Also reports empty while no extent has been built.
bool VulkanSwapChain::isEmpty() const { return swapChain_ == VK_NULL_HANDLE || width_ == 0 || height_ == 0; }

std::uint32_t VulkanSwapChain::getRefreshRate() const {
    // Without the display-timing extension the entry point is not loaded.
    if (swapChain_ == VK_NULL_HANDLE || vkGetRefreshCycleDurationGOOGLE == nullptr) return 0;
    VkRefreshCycleDurationGOOGLE duration{};
    if (!vkSucceeded(vkGetRefreshCycleDurationGOOGLE(device_, swapChain_, &duration),
                     "vkGetRefreshCycleDurationGOOGLE") ||
        duration.refreshDuration == 0) {
        return 0;
    }
    // A refresh duration of 16,666,667 ns gives 1e9 / 16,666,667 ≈ 59.99999, which rounds to 60.
    return static_cast<std::uint32_t>(std::llround(1e9 / static_cast<double>(duration.refreshDuration)));
}

}  // namespace tessel
