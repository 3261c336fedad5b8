#pragma once
// The window a swap chain presents to, as the window system gives it.

#include <volk.h>

#include <cstdint>

namespace tessel {

class RenderWindow {
public:
    virtual ~RenderWindow() = default;
    // The size of the area to draw into, in pixels; 0 x 0 while the window shows nothing.
    virtual void getClientSize(std::uint32_t& width, std::uint32_t& height) const = 0;
    // Makes a Vulkan surface of the window; false (with a message on stderr) when it cannot.
    virtual bool createVulkanSurface(VkInstance instance, VkSurfaceKHR& surface) const = 0;
};

}  // namespace tessel
