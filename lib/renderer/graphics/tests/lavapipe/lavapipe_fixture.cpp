#include "lavapipe_fixture.hpp"

#include <cstdio>
#include <cstdlib>

namespace tessel::test_support {

VKAPI_ATTR VkBool32 VKAPI_CALL ValidationLog::callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                       VkDebugUtilsMessageTypeFlagsEXT,
                                                       const VkDebugUtilsMessengerCallbackDataEXT* data, void* log) {
    auto& self = *static_cast<ValidationLog*>(log);
    const std::lock_guard lock(self.mutex_);
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) {
        self.errors_.emplace_back(data->pMessage);
    } else if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) {
        self.warnings_.emplace_back(data->pMessage);
        std::fprintf(stderr, "Validation warning: %s\n", data->pMessage);
    }
    return VK_FALSE;
}

std::vector<std::string> ValidationLog::errors() const {
    const std::lock_guard lock(mutex_);
    return errors_;
}

std::vector<std::string> ValidationLog::warnings() const {
    const std::lock_guard lock(mutex_);
    return warnings_;
}

VulkanInterfaceOptions lavapipeOptions(ValidationLog& log) {
    setenv("VK_DRIVER_FILES", TESSEL_LAVAPIPE_ICD, 0);
    setenv("VK_ICD_FILENAMES", TESSEL_LAVAPIPE_ICD, 0);
    VulkanInterfaceOptions options;
    options.validationCallback = &ValidationLog::callback;
    options.validationUserData = &log;
    return options;
}

void LavapipeTest::SetUp() {
    renderInterface = CreateVulkanInterface(lavapipeOptions(validation));
    ASSERT_NE(renderInterface, nullptr);
    device = renderInterface->createDevice("");
    ASSERT_NE(device, nullptr);
}

void LavapipeTest::TearDown() {
    device.reset();
    renderInterface.reset();
    for (const std::string& error : validation.errors()) ADD_FAILURE() << "validation: " << error;
}

}  // namespace tessel::test_support
