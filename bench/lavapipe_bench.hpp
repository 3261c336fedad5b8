#pragma once
// Benchmarks on lavapipe, Mesa's Vulkan device on the CPU: the device chosen through its
// driver file, and buffers filled from the host.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tessel/vulkan_interface.hpp"

struct Lavapipe {
    Lavapipe() {
        setenv("VK_DRIVER_FILES", TESSEL_LAVAPIPE_ICD, 0);
        setenv("VK_ICD_FILENAMES", TESSEL_LAVAPIPE_ICD, 0);
        renderInterface = tessel::CreateVulkanInterface();
        if (renderInterface) device = renderInterface->createDevice("");
    }
    std::unique_ptr<tessel::RenderInterface> renderInterface;
    std::unique_ptr<tessel::RenderDevice> device;
};

// An upload-heap buffer holding `items`.
template <typename T>
std::unique_ptr<tessel::RenderBuffer> uploaded(tessel::RenderDevice& device, const std::vector<T>& items,
                                               tessel::RenderBufferFlags flags) {
    auto buffer = device.createBuffer({items.size() * sizeof(T), tessel::RenderHeapType::UPLOAD, flags});
    std::memcpy(buffer->map(), items.data(), items.size() * sizeof(T));
    buffer->unmap();
    return buffer;
}
