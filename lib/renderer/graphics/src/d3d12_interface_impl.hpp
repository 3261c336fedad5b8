/*
 * Declares the Direct3D 12 render interface, which owns the DXGI factory, the optional Vulkan
 * debug messenger and the capabilities and adapter names found at construction. `factory()` is
 * null when construction failed, and `tearingSupported()` reports what the factory's tearing check
 * found.
 */
#pragma once

#include <string>
#include <vector>

#include "d3d12_dxgi.hpp"
#include "tessel/d3d12_interface.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Interface final : public RenderInterface {
public:
    explicit D3D12Interface(const D3D12InterfaceOptions& options);
    ~D3D12Interface() override;

    std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& getDeviceNames() const override { return deviceNames_; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

    IDXGIFactory4* factory() const { return factory_; }
    bool tearingSupported() const { return tearingSupported_; }

private:
    void createMessenger(const D3D12InterfaceOptions& options);

    IDXGIFactory4* factory_ = nullptr;
    // Set only when the messenger was created; it is the instance the messenger must be destroyed
    // on.
    VkInstance messengerInstance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    RenderInterfaceCapabilities capabilities_;
    std::vector<std::string> deviceNames_;
    // False unless the factory offers IDXGIFactory5 and reports that tearing is allowed.
    bool tearingSupported_ = false;
};

// An adapter's UTF-16 description as UTF-8.
std::string adapterName(const DXGI_ADAPTER_DESC1& desc);

}  // namespace tessel
