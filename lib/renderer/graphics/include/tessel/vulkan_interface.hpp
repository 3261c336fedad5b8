#pragma once
// The Vulkan back end's factory.

#include <volk.h>

#include <memory>
#include <string>

#include "tessel/render_interface.hpp"

namespace tessel {

struct VulkanInterfaceOptions {
    // The window system's surface extension, as the window library reports it.
    std::string surfaceExtension = "VK_KHR_xcb_surface";
    // Replaces the system loader's vkGetInstanceProcAddr when set.
    PFN_vkGetInstanceProcAddr entryPoints = nullptr;
    // Enables the Khronos validation layer and reports its messages to the callback.
    PFN_vkDebugUtilsMessengerCallbackEXT validationCallback = nullptr;
    void* validationUserData = nullptr;
};

// Null when the loader is missing, a required instance extension is absent or the
// instance cannot be made.
std::unique_ptr<RenderInterface> CreateVulkanInterface(const VulkanInterfaceOptions& options = {});

}  // namespace tessel
