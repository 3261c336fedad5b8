#pragma once
// The presentation entry points (surface queries, swap chains, presents, waits) added to
// the graphics tests' fake Vulkan: a scripted surface and a record of what the swap chain
// asked for.

#include <volk.h>

#include <cstdint>
#include <vector>

#include "fake_vulkan.hpp"
#include "tessel/render_window.hpp"

namespace lumora_testing {

struct FakePresentation {
    FakePresentation();
    ~FakePresentation();
    FakePresentation(const FakePresentation&) = delete;
    FakePresentation& operator=(const FakePresentation&) = delete;

    // The fake's options with the presentation entry points added.
    tessel::VulkanInterfaceOptions options() const;

    tessel::test_support::FakeVulkan vulkan;
    VkBool32 presentSupported = VK_TRUE;
    VkSurfaceCapabilitiesKHR capabilities{};
    std::vector<VkSurfaceFormatKHR> formats = {{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
    std::vector<VkPresentModeKHR> presentModes = {VK_PRESENT_MODE_FIFO_KHR};
    // Images a swap chain gets beyond the minImageCount it asked for (negative: fewer).
    int extraImages = 0;
    std::uint64_t refreshDuration = 16'666'667;

    std::vector<VkSwapchainCreateInfoKHR> swapChainCreates;  // pointers not kept
    std::vector<VkSwapchainKHR> destroyedSwapChains;
    std::vector<std::uint64_t> presentIds;  // per present; 0 when none was chained
    std::vector<std::uint64_t> waitedPresentIds;
    bool surfaceDestroyed = false;

    static FakePresentation& current();
};

// A window of a size the test sets, whose surface is a fake handle.
class FakeRenderWindow final : public tessel::RenderWindow {
public:
    void getClientSize(std::uint32_t& w, std::uint32_t& h) const override { w = width, h = height; }
    bool createVulkanSurface(VkInstance, VkSurfaceKHR& surface) const override;

    std::uint32_t width = 640;
    std::uint32_t height = 480;
};

}  // namespace lumora_testing
