#pragma once
// A device made on the fake entry points, for tests of what the back end records.

#include <functional>
#include <memory>

#include "fake_vulkan.hpp"
#include "tessel/render_interface.hpp"
#include "vulkan_device.hpp"

namespace tessel::test_support {

struct FakeDevice {
    explicit FakeDevice(const std::function<void(FakeGpu&)>& describe = {}) {
        if (describe) describe(fake.gpus[0]);
        renderInterface = CreateVulkanInterface(fake.options());
        device = renderInterface->createDevice("");
    }
    ~FakeDevice() {
        device.reset();
        renderInterface.reset();
    }

    VulkanDevice& vulkan() { return static_cast<VulkanDevice&>(*device); }

    FakeVulkan fake;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
};

}  // namespace tessel::test_support
