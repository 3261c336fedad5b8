#pragma once
// The Direct3D 12 back end's factory. Direct3D 12 runs over Vulkan through vkd3d, with a
// DXGI of our own that lists the Vulkan physical devices as adapters.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <volk.h>

#include "tessel/render_interface.hpp"

struct IDXGIFactory4;

namespace tessel {

struct D3D12InterfaceOptions {
    // Replaces CreateDXGIFactory2 when set: returns an HRESULT and, on success, a factory
    // the interface then owns.
    std::function<std::int32_t(IDXGIFactory4** factory)> createFactory;
    // Reports the Vulkan validation layer's messages of our DXGI's instance to the callback
    // (the layer itself is enabled through VK_INSTANCE_LAYERS).
    PFN_vkDebugUtilsMessengerCallbackEXT validationCallback = nullptr;
    void* validationUserData = nullptr;
};

// Null when no DXGI factory can be made.
std::unique_ptr<RenderInterface> CreateD3D12Interface(const D3D12InterfaceOptions& options = {});

}  // namespace tessel
