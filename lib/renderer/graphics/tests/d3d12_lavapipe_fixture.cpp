#include "d3d12_lavapipe_fixture.hpp"

#include <cstdlib>

namespace tessel::test_support {

void D3D12LavapipeTest::SetUp() {
    // Picks lavapipe as the only driver; vkd3d makes its own instance, so the layer is
    // enabled through the loader's environment.
    const VulkanInterfaceOptions vulkanOptions = lavapipeOptions(validation);
    setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 0);
    D3D12InterfaceOptions options;
    options.validationCallback = vulkanOptions.validationCallback;
    options.validationUserData = vulkanOptions.validationUserData;
    renderInterface = CreateD3D12Interface(options);
    ASSERT_NE(renderInterface, nullptr);
    std::unique_ptr<RenderDevice> made = renderInterface->createDevice("");
    ASSERT_NE(made, nullptr);
    device.reset(static_cast<D3D12Device*>(made.release()));
}

void D3D12LavapipeTest::TearDown() {
    device.reset();
    renderInterface.reset();
    for (const std::string& error : validation.errors()) ADD_FAILURE() << "validation: " << error;
}

}  // namespace tessel::test_support
