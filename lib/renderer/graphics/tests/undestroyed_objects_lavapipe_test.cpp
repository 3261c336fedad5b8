// A Vulkan object left undestroyed gives the leak check nothing of ours to find: what the
// driver allocated for it is the driver's, whose leaks are not reported. The validation layer
// reports the object when its device or instance ends, and the lavapipe fixture counts that
// report as the failure of the test that left it.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lavapipe_fixture.hpp"
#include "vulkan_device.hpp"

namespace tessel {
namespace {

class UndestroyedObjects : public test_support::LavapipeTest {
protected:
    // The fixture's tear-down fails the test; here that failure is the expected result.
    void TearDown() override {
        testing::TestPartResultArray failures;
        {
            const testing::ScopedFakeTestPartResultReporter intercept(&failures);
            LavapipeTest::TearDown();
        }
        ASSERT_EQ(failures.size(), 1) << "the undestroyed object was not reported";
        const std::string message = failures.GetTestPartResult(0).message();
        for (const char* part : expectedReport) EXPECT_NE(message.find(part), std::string::npos) << message;
    }

    VulkanDevice& vulkanDevice() { return static_cast<VulkanDevice&>(*device); }

    std::vector<const char*> expectedReport;
};

TEST_F(UndestroyedObjects, ABufferFailsItsTestWhenTheDeviceEnds) {
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = 256;
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateBuffer(vulkanDevice().device(), &info, nullptr, &buffer), VK_SUCCESS);
    expectedReport = {"validation:", "VkBuffer", "has not been destroyed"};
}

TEST_F(UndestroyedObjects, ADeviceFailsItsTestWhenTheInstanceEnds) {
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = 0;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    VkDevice other = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDevice(vulkanDevice().physicalDevice(), &info, nullptr, &other), VK_SUCCESS);
    expectedReport = {"validation:", "VkDevice", "has not been destroyed"};
}

}  // namespace
}  // namespace tessel
