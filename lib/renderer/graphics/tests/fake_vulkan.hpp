#pragma once
// A recorded fake of the Vulkan entry points, handed to the back end in place of the
// system loader. It describes any number of GPUs, fails chosen calls, and records what
// the back end asked for. One fake at a time: volk's function pointers are global.

#include <volk.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessel/vulkan_interface.hpp"

namespace tessel::test_support {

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
    float timestampPeriod = 1.0f;
    // Reported when VK_EXT_sample_locations is among the extensions.
    float sampleLocationCoordinateRange[2] = {0.0f, 0.9375f};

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

struct RecordedSetLayout {
    VkDescriptorSetLayoutCreateFlags flags;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<VkDescriptorBindingFlags> bindingFlags;     // empty without the chained record
    std::vector<std::vector<VkSampler>> immutableSamplers;  // per binding
};

struct RecordedDescriptorPool {
    VkDescriptorPoolCreateFlags flags;
    std::uint32_t maxSets;
    std::vector<VkDescriptorPoolSize> sizes;
};

struct RecordedRenderPass {
    std::vector<VkAttachmentDescription> attachments;
    std::vector<VkAttachmentReference> colorReferences;
    bool hasDepth = false;
    VkAttachmentReference depthReference{};
};

struct RecordedStage {
    VkShaderStageFlagBits stage;
    std::string entryPoint;
    std::vector<VkSpecializationMapEntry> specializationEntries;
    std::vector<std::uint32_t> specializationData;
};

struct RecordedGraphicsPipeline {
    std::vector<RecordedStage> stages;
    std::vector<VkVertexInputBindingDescription> vertexBindings;
    std::vector<VkVertexInputAttributeDescription> vertexAttributes;
    VkPrimitiveTopology topology;
    VkBool32 primitiveRestart;
    std::uint32_t viewportCount;
    std::uint32_t scissorCount;
    VkPipelineRasterizationStateCreateInfo rasterization;
    VkSampleCountFlagBits samples;
    std::vector<VkSampleLocationEXT> sampleLocations;  // empty without the chained record
    VkPipelineDepthStencilStateCreateInfo depthStencil;
    VkBool32 logicOpEnable;
    VkLogicOp logicOp;
    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkDynamicState> dynamicStates;
};

struct RecordedRaytracingPipeline {
    std::vector<VkShaderStageFlagBits> stages;
    std::vector<std::string> entryPoints;
    std::vector<VkRayTracingShaderGroupCreateInfoKHR> groups;
    std::uint32_t maxRecursionDepth;
    VkPipelineLayout layout;
};

struct RecordedBuildSizeQuery {
    VkAccelerationStructureTypeKHR type;
    VkBuildAccelerationStructureFlagsKHR flags;
    std::vector<VkAccelerationStructureGeometryKHR> geometries;
    std::vector<std::uint32_t> maxPrimitiveCounts;
};

struct RecordedTraceRays {
    VkStridedDeviceAddressRegionKHR regions[4];  // ray generation, miss, hit group, callable
    std::uint32_t width, height, depth;
};

struct RecordedAccelerationBuild {
    VkAccelerationStructureBuildGeometryInfoKHR info;  // pointers not kept
    std::vector<VkAccelerationStructureGeometryKHR> geometries;
    std::vector<VkAccelerationStructureBuildRangeInfoKHR> ranges;  // one per geometry
};

// What the command-buffer entry points were asked to record, in order.
struct RecordedCommands {
    std::vector<std::string> names;  // entry-point names without "vkCmd"
    std::vector<VkRect2D> scissors;
    std::vector<VkClearRect> clearRects;
    std::vector<VkClearAttachment> clearAttachments;
    std::vector<VkBufferImageCopy> bufferImageCopies;
    std::vector<VkImageCopy> imageCopies;
    std::vector<VkImageResolve> resolves;
    std::vector<VkBuffer> vertexBuffers;
    struct PushConstants {
        VkShaderStageFlags stages;
        std::uint32_t offset;
        std::uint32_t size;
    };
    std::vector<PushConstants> pushConstants;
    std::vector<RecordedTraceRays> traceRays;
    std::vector<RecordedAccelerationBuild> accelerationBuilds;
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
    std::vector<RecordedSetLayout> setLayouts;
    std::vector<RecordedDescriptorPool> descriptorPools;
    std::vector<std::vector<std::uint32_t>> variableDescriptorCounts;  // per allocation
    std::vector<VkWriteDescriptorSet> descriptorWrites;                // pointers not kept
    std::vector<VkSamplerCreateInfo> samplers;
    std::vector<RecordedRenderPass> renderPasses;
    std::vector<VkExtent2D> framebufferSizes;
    std::vector<std::vector<VkPushConstantRange>> pipelineLayouts;  // push-constant ranges
    std::vector<std::uint32_t> pipelineLayoutSetCounts;
    std::vector<RecordedGraphicsPipeline> graphicsPipelines;
    std::vector<RecordedStage> computePipelines;
    RecordedCommands commands;
    std::vector<RecordedRaytracingPipeline> raytracingPipelines;
    std::vector<VkAccelerationStructureCreateInfoKHR> accelerationStructures;
    std::vector<RecordedBuildSizeQuery> buildSizeQueries;
    // What vkGetAccelerationStructureBuildSizesKHR answers.
    VkDeviceSize accelerationStructureSize = 1000;
    VkDeviceSize buildScratchSize = 300;
    // What vkGetQueryPoolResults writes, one tick count per query.
    std::vector<std::uint64_t> queryTicks;

    // The fake's own state: the GPU of the last device made and the sizes of live resources.
    const FakeGpu* deviceGpu = nullptr;
    std::map<std::uint64_t, VkDeviceSize> resourceSizes;

    static FakeVulkan& current();

private:
    static PFN_vkVoidFunction VKAPI_CALL getInstanceProcAddr(VkInstance instance, const char* name);
};

// The fake's entry points for descriptors, pipelines, framebuffers, queries and commands.
const std::map<std::string, PFN_vkVoidFunction>& fakeBindingEntryPoints();
// The fake's entry points for ray tracing and buffer device addresses. A buffer's address is
// its handle times 0x10000; group g's handle is 32 bytes of 0xA0 + g.
const std::map<std::string, PFN_vkVoidFunction>& fakeRaytracingEntryPoints();
VkDeviceAddress fakeBufferAddress(VkBuffer buffer);
// Handles the fake gives out, shared by its entry-point files.
std::uint64_t nextFakeHandle();
VkResult fakeFailure(const char* name);

template <typename Handle>
Handle newHandle() {
    return reinterpret_cast<Handle>(nextFakeHandle());
}

template <typename Handle>
VKAPI_ATTR void VKAPI_CALL destroyHandle(VkDevice, Handle, const VkAllocationCallbacks*) {}

// The head every Vulkan structure of a pNext chain starts with.
struct ChainLink {
    VkStructureType sType;
    void* pNext;
};

// The two-call list pattern of Vulkan's enumerations, answered from `items`.
template <typename T>
VkResult fillList(const std::vector<T>& items, std::uint32_t* count, T* out) {
    if (out == nullptr) {
        *count = static_cast<std::uint32_t>(items.size());
        return VK_SUCCESS;
    }
    const std::uint32_t written = std::min<std::uint32_t>(*count, static_cast<std::uint32_t>(items.size()));
    for (std::uint32_t i = 0; i < written; ++i) out[i] = items[i];
    *count = written;
    return written < items.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

}  // namespace tessel::test_support
