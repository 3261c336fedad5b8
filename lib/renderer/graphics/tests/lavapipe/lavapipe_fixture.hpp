#pragma once
// Tests on lavapipe, Mesa's Vulkan device on the CPU, with the Khronos validation layer:
// every validation error fails the test that caused it; warnings are printed as they come.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessel/render_interface.hpp"
#include "tessel/vulkan_interface.hpp"

namespace tessel::test_support {

class ValidationLog {
public:
    static VKAPI_ATTR VkBool32 VKAPI_CALL callback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT type,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void* log);
    // Copies: the layer reports from whichever thread made the call, pipeline creation
    // threads included.
    std::vector<std::string> errors() const;
    std::vector<std::string> warnings() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> errors_;
    std::vector<std::string> warnings_;
};

// Options that route validation messages into `log` and pick lavapipe as the only driver.
VulkanInterfaceOptions lavapipeOptions(ValidationLog& log);

class LavapipeTest : public ::testing::Test {
public:
    // Creating a device under the validation layer, and what a suite builds on it (pipelines
    // above all: lavapipe spends seconds on each large one), costs a case far more than its
    // checks. A suite whose cases need no device of their own calls shareDeviceInSuite from its
    // SetUpTestSuite: its first case makes the device, every case takes it over in SetUp and
    // hands it back in TearDown, and releaseSharedDevice, called from TearDownTestSuite, destroys
    // it. Validation messages still go to the case that is running; those that come between
    // cases fail the suite.
    static void shareDeviceInSuite();
    static void releaseSharedDevice();

protected:
    void SetUp() override;
    void TearDown() override;

    ValidationLog validation;
    std::unique_ptr<RenderInterface> renderInterface;
    std::unique_ptr<RenderDevice> device;
};

}  // namespace tessel::test_support
