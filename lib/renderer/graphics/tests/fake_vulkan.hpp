#pragma once
// A recorded fake of the Vulkan entry points, handed to the back end in place of the
// system loader. It describes any number of GPUs, fails chosen calls, and records what
// the back end asked for. One fake at a time: volk's function pointers are global.

#include <volk.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessel/vulkan_interface.hpp"

namespace tessel::testing {

struct FakeGpu {
    std::string name = "Fake GPU";
    VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    std::vector<std::string> extensions = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    std::vector<VkQueueFamilyProperties> queueFamilies = {
        {VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, 1}};
    VkPhysicalDeviceFeatures coreFeatures{};
    bool presentId = true;
    bool presentWait = true;
    bool rayTracingPipeline = true;
    bool accelerationStructure = true;
    bool nullDescriptor = false;
    std::uint32_t shaderGroupBaseAlignment = 64;
    VkDeviceSize bufferImageGranularity = 1024;
    VkPhysicalDeviceMemoryProperties memory{};

    FakeGpu();
};

struct RecordedDevice {
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> queueRequests;  // family, count
    std::vector<std::string> extensions;
    std::vector<VkStructureType> featureChain;
};

struct RecordedBarrier {
    VkPipelineStageFlags srcStages;
    VkPipelineStageFlags dstStages;
    std::vector<VkBufferMemoryBarrier> buffers;
    std::vector<VkImageMemoryBarrier> images;
};

struct RecordedMemory {
    VkDeviceSize size;
    std::uint32_t memoryType;
    bool dedicated;
    std::uint32_t mapCount = 0;
    std::vector<std::uint8_t> bytes;
};

class FakeVulkan {
public:
    FakeVulkan();
    ~FakeVulkan();
    FakeVulkan(const FakeVulkan&) = delete;
    FakeVulkan& operator=(const FakeVulkan&) = delete;

    VulkanInterfaceOptions options() const;
    // The handle the fake gives the GPU at this index.
    static VkPhysicalDevice physicalDeviceHandle(std::size_t index);
    static VkQueue queueHandle(std::uint32_t family, std::uint32_t index);

    std::vector<FakeGpu> gpus = {FakeGpu()};
    std::vector<std::string> instanceExtensions = {"VK_KHR_surface", "VK_KHR_xcb_surface"};
    std::map<std::string, VkResult> failures;  // entry-point name -> result it returns

    std::vector<RecordedDevice> devices;
    std::vector<RecordedBarrier> barriers;
    std::vector<VkBufferCopy> copies;
    std::vector<VkQueue> submittedQueues;
    std::map<VkDeviceMemory, RecordedMemory> memories;

    // The fake's own state: the GPU of the last device made and the sizes of live resources.
    const FakeGpu* deviceGpu = nullptr;
    std::map<std::uint64_t, VkDeviceSize> resourceSizes;

    static FakeVulkan& current();

private:
    static PFN_vkVoidFunction VKAPI_CALL getInstanceProcAddr(VkInstance instance, const char* name);
};

}  // namespace tessel::testing
