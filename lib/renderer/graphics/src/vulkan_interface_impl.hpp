/*
 * Vulkan implementation of RenderInterface that owns the instance and the optional debug messenger
 * and destroys both. The constructor fills the device names and capabilities once; instance() is
 * null when construction failed. The private helpers run only from the constructor, in its order.
 */
#pragma once

#include <volk.h>

#include <string>
#include <vector>

#include "tessel/render_interface.hpp"
#include "tessel/vulkan_interface.hpp"

namespace tessel {

class VulkanInterface final : public RenderInterface {
public:
    explicit VulkanInterface(const VulkanInterfaceOptions& options);
    ~VulkanInterface() override;

    std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) override;
    const std::vector<std::string>& getDeviceNames() const override { return deviceNames_; }
    const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

    VkInstance instance() const { return instance_; }

private:
    bool createInstance(const VulkanInterfaceOptions& options);
    void createMessenger(const VulkanInterfaceOptions& options);
    void listDevices();

    VkInstance instance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    VkApplicationInfo applicationInfo_{};
    RenderInterfaceCapabilities capabilities_;
    std::vector<std::string> deviceNames_;
};

}  // namespace tessel
