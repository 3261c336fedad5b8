/*
 * Selects a physical device, creates the logical device with its queues, records properties and
 * capabilities, and acts as the factory for every Vulkan resource type. The constructor runs
 * choosePhysicalDevice and then runs createLogicalDevice only if a device was found; a failing
 * step prints to stderr or leaves device_ null. Queue handles are kept in queues_, one vector of
 * entries per family index, and VulkanCommandQueue reads that vector through queuesOfFamily to
 * pick and share a VkQueue. Each create method hands this device to the new object's constructor.
 */
#include "vulkan_device.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tessel/render_format.hpp"
#include "vulkan_buffer.hpp"
#include "vulkan_check.hpp"
#include "vulkan_command_queue.hpp"
#include "vulkan_descriptor_set.hpp"
#include "vulkan_enumerate.hpp"
#include "vulkan_extensions.hpp"
#include "vulkan_framebuffer.hpp"
#include "vulkan_graphics_pipeline.hpp"
#include "vulkan_interface_impl.hpp"
#include "vulkan_pipeline_layout.hpp"
#include "vulkan_pool.hpp"
#include "vulkan_query_pool.hpp"
#include "vulkan_queue_families.hpp"
#include "vulkan_sampler.hpp"
#include "vulkan_shader.hpp"
#include "vulkan_sync.hpp"
#include "vulkan_texture.hpp"

namespace tessel {
namespace {

// Device creation fails if any of these is missing.
const std::vector<std::string> requiredDeviceExtensions = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};

// Each of these is enabled only when the physical device reports it; the present subset also
// drives the feature query and several capabilities.
const std::vector<std::string> optionalDeviceExtensions = {
    VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME,
    VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME,
    VK_EXT_ROBUSTNESS_2_EXTENSION_NAME,
    VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME,
    VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME,
    VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME,
    VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME,
    VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME,
    VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME,
    VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME,
    VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME,
    VK_KHR_PRESENT_ID_EXTENSION_NAME,
    VK_KHR_PRESENT_WAIT_EXTENSION_NAME,
    VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME,
    VK_KHR_PORTABILITY_SUBSET_EXTENSION_NAME,
};

// Caps the queues made per family and matches the size of the priorities array below.
constexpr std::uint32_t maxQueuesPerFamily = 4;
constexpr std::uint64_t hdrVideoMemory = 0x20000000;

// Higher is better; OTHER ranks 0 and so is taken only by name.
int rankOf(VkPhysicalDeviceType type) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return 4;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return 3;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
            return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU:
            return 1;
        default:
            return 0;
    }
}

RenderDeviceType renderTypeOf(VkPhysicalDeviceType type) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            return RenderDeviceType::INTEGRATED;
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
            return RenderDeviceType::DISCRETE;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
            return RenderDeviceType::VIRTUAL;
        case VK_PHYSICAL_DEVICE_TYPE_CPU:
            return RenderDeviceType::CPU;
        default:
            return RenderDeviceType::UNKNOWN;
    }
}

}  // namespace

VulkanDevice::VulkanDevice(VulkanInterface* renderInterface, const std::string& preferredDeviceName)
    : renderInterface_(renderInterface) {
    if (choosePhysicalDevice(preferredDeviceName)) createLogicalDevice();
}

bool VulkanDevice::choosePhysicalDevice(const std::string& preferredDeviceName) {
    const auto devices = enumerateVulkan<VkPhysicalDevice>([this](std::uint32_t* count, VkPhysicalDevice* out) {
        return vkEnumeratePhysicalDevices(renderInterface_->instance(), count, out);
    });
    // With no Vulkan devices, this reports the problem and leaves physicalDevice_ null, so no
    // logical device is attempted.
    if (devices.empty()) {
        std::fprintf(stderr, "Unable to find devices that support Vulkan.\n");
        return false;
    }
    int bestRank = 0;
    for (VkPhysicalDevice candidate : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(candidate, &properties);
        // Skips type values that lie past CPU in the enumeration.
        if (properties.deviceType > VK_PHYSICAL_DEVICE_TYPE_CPU) continue;
        const int rank = rankOf(properties.deviceType);
        const bool byName = preferredDeviceName == properties.deviceName;
        // A candidate replaces the current pick only with a strictly higher rank or a name match,
        // so ties keep the earlier device; an integrated GPU (3) followed by a discrete GPU (4)
        // ends on the discrete one.
        if (rank <= bestRank && !byName) continue;
        physicalDevice_ = candidate;
        description_.name = properties.deviceName;
        description_.type = renderTypeOf(properties.deviceType);
        description_.vendorId = properties.vendorID;
        description_.driverVersion = properties.driverVersion;
        bestRank = rank;
        // A name match is final, even over a higher-ranked device listed later.
        if (byName) break;
    }
    // Reached only when every candidate was skipped or ranked 0 and none matched by name.
    if (physicalDevice_ == VK_NULL_HANDLE) {
        std::fprintf(stderr, "Unable to find a device with the required features.\n");
        return false;
    }
    return true;
}

bool VulkanDevice::createLogicalDevice() {
    const auto available =
        enumerateVulkan<VkExtensionProperties>([this](std::uint32_t* count, VkExtensionProperties* out) {
            return vkEnumerateDeviceExtensionProperties(physicalDevice_, nullptr, count, out);
        });
    const ExtensionSearch search = searchExtensions(available, requiredDeviceExtensions, optionalDeviceExtensions);
    // A missing required extension stops creation before properties or queues are touched.
    if (!search.missingRequired.empty()) {
        reportMissingExtensions(search.missingRequired, "device");
        return false;
    }
    const auto has = [&search](const char* name) { return search.presentOptional.count(name) != 0; };

    vkGetPhysicalDeviceProperties(physicalDevice_, &physicalDeviceProperties_);
    VulkanFeatureChain features;
    // The chain is queried with the present optional extensions; its enableChain later becomes the
    // device create info's pNext, and its results feed fillCapabilities and the null-descriptor
    // check.
    features.query(physicalDevice_, search.presentOptional);

    VkPhysicalDeviceProperties2 properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    // Ray-tracing pipeline properties are read only when both ray-tracing extensions are present.
    if (has(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME) && has(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME)) {
        // properties2 chains one struct per call, so the two optional property structs are never
        // linked to each other; clearing pNext afterwards leaves the stored struct with no chain
        // link.
        properties2.pNext = &rayTracingPipelineProperties_;
        vkGetPhysicalDeviceProperties2(physicalDevice_, &properties2);
        rayTracingPipelineProperties_.pNext = nullptr;
    }
    if (has(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME)) {
        properties2.pNext = &sampleLocationProperties_;
        vkGetPhysicalDeviceProperties2(physicalDevice_, &properties2);
        sampleLocationProperties_.pNext = nullptr;
    }

    const auto families =
        enumerateVulkan<VkQueueFamilyProperties>([this](std::uint32_t* count, VkQueueFamilyProperties* out) {
            vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice_, count, out);
            return VK_SUCCESS;
        });
    // Indices [0], [1] and [2] serve direct, compute and copy lists, as queueFamilyIndex reads
    // them; several may name the same family.
    queueFamilyIndices_ = chooseQueueFamilies(families);
    // Indexed by family index; families that are not chosen keep an empty entry list.
    queues_.resize(families.size());
    static const std::array<float, maxQueuesPerFamily> priorities = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    // Iterating families rather than the chosen indices gives each family at most one create info
    // even when several roles share it, which vkCreateDevice requires.
    for (std::uint32_t family = 0; family < families.size(); ++family) {
        const auto& chosen = queueFamilyIndices_;
        if (std::find(chosen.begin(), chosen.end(), family) == chosen.end()) continue;
        VkDeviceQueueCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        info.queueFamilyIndex = family;
        // A family reporting 16 queues gets 4, and one reporting 1 gets 1; the family's entry
        // vector is sized to match.
        info.queueCount = std::min(families[family].queueCount, maxQueuesPerFamily);
        info.pQueuePriorities = priorities.data();
        queueInfos.push_back(info);
        queues_[family].resize(info.queueCount);
    }

    std::vector<const char*> extensions;
    // The c_str pointers stay valid through vkCreateDevice because both the static list and search
    // outlive the call.
    for (const std::string& name : requiredDeviceExtensions) extensions.push_back(name.c_str());
    for (const std::string& name : search.presentOptional) extensions.push_back(name.c_str());
    const VkPhysicalDeviceFeatures coreFeatures = features.coreFeatures();
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = features.enableChain();
    info.queueCreateInfoCount = static_cast<std::uint32_t>(queueInfos.size());
    info.pQueueCreateInfos = queueInfos.data();
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.pEnabledFeatures = &coreFeatures;
    // On failure the queues are never fetched and no allocator is made.
    if (!vkSucceeded(vkCreateDevice(physicalDevice_, &info, nullptr, &device_), "vkCreateDevice")) {
        device_ = VK_NULL_HANDLE;
        return false;
    }
    // Fills each entry's VkQueue handle; the entries' users and mutex are filled in later by
    // command queues.
    for (const VkDeviceQueueCreateInfo& queueInfo : queueInfos) {
        auto& entries = queues_[queueInfo.queueFamilyIndex];
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            vkGetDeviceQueue(device_, queueInfo.queueFamilyIndex, i, &entries[i].queue);
        }
    }

    // The allocator must exist before fillCapabilities, which reads its memory properties.
    allocator_ = std::make_unique<GpuMemoryAllocator>(physicalDevice_, device_, features.bufferDeviceAddress());
    fillCapabilities(features, search.presentOptional);
    nullDescriptor_ = features.nullDescriptor();
    loadStoreOpNone_ = has(VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME);
    // Without the null-descriptor feature, a 16-byte vertex buffer is created and kept until the
    // device is destroyed.
    if (!nullDescriptor_) {
        RenderBufferDesc desc;
        desc.size = 16;
        desc.heapType = RenderHeapType::DEFAULT;
        desc.flags = RenderBufferFlag::VERTEX;
        nullVertexBuffer_ = createBuffer(desc);
    }
    return true;
}

void VulkanDevice::fillCapabilities(const VulkanFeatureChain& features, const std::set<std::string>& present) {
    const VkPhysicalDeviceMemoryProperties& memory = allocator_->memoryProperties();
    // Keeps the largest device-local heap, not the sum: device-local heaps of 8 GiB and 256 MiB
    // give 8 GiB.
    for (std::uint32_t i = 0; i < memory.memoryHeapCount; ++i) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
            description_.dedicatedVideoMemory = std::max(description_.dedicatedVideoMemory, memory.memoryHeaps[i].size);
        }
    }
    constexpr VkMemoryPropertyFlags sharedFlags =
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    bool sharedMemoryType = false;
    // True when any memory type is both device-local and host-visible; extra flags such as
    // host-coherent do not matter.
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        sharedMemoryType |= (memory.memoryTypes[i].propertyFlags & sharedFlags) == sharedFlags;
    }

    capabilities_.geometryShader = features.coreFeatures().geometryShader;
    capabilities_.raytracing = features.raytracing();
    capabilities_.raytracingStateUpdate = false;
    // Sample locations count as supported when any sample count bit is reported.
    capabilities_.sampleLocations = sampleLocationProperties_.sampleLocationSampleCounts != 0;
    capabilities_.resolveModes = true;
    capabilities_.descriptorIndexing = features.descriptorIndexing();
    capabilities_.scalarBlockLayout = features.scalarBlockLayout();
    capabilities_.bufferDeviceAddress = features.bufferDeviceAddress();
    capabilities_.samplerMirrorClampToEdge = present.count(VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME) != 0;
    capabilities_.dualSourceBlending = true;
    capabilities_.presentWait = features.presentWait();
    capabilities_.displayTiming = present.count(VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME) != 0;
    capabilities_.swapChainFormat = RenderFormat::B8G8R8A8_UNORM;
    capabilities_.specializedShaders = true;
    capabilities_.maxTextureSize = physicalDeviceProperties_.limits.maxImageDimension2D;
    // HDR is preferred only when there is more device-local memory than hdrVideoMemory.
    capabilities_.preferHDR = description_.dedicatedVideoMemory > hdrVideoMemory;
    // Unified memory requires both an integrated GPU and a shared memory type; a discrete GPU with
    // such a type still reports false.
    capabilities_.uma = description_.type == RenderDeviceType::INTEGRATED && sharedMemoryType;
}

VulkanDevice::~VulkanDevice() {
    // The null vertex buffer is released first, then the allocator, and the device last, since the
    // buffer and the allocator were both created with it.
    nullVertexBuffer_.reset();
    allocator_.reset();
    if (device_ != VK_NULL_HANDLE) vkDestroyDevice(device_, nullptr);
}

// Any type other than COPY or COMPUTE uses the first chosen family.
std::uint32_t VulkanDevice::queueFamilyIndex(RenderCommandListType type) const {
    switch (type) {
        case RenderCommandListType::COPY:
            return queueFamilyIndices_[2];
        case RenderCommandListType::COMPUTE:
            return queueFamilyIndices_[1];
        default:
            return queueFamilyIndices_[0];
    }
}

RenderSampleCounts VulkanDevice::getSampleCountsSupported(RenderFormat format) const {
    const VkPhysicalDeviceLimits& limits = physicalDeviceProperties_.limits;
    // Depth formats use the framebuffer depth sample limits; all other formats use the colour
    // limits.
    return RenderFormatIsDepth(format) ? limits.framebufferDepthSampleCounts : limits.framebufferColorSampleCounts;
}

std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
    // Each call makes a new VulkanCommandQueue, which attaches itself to the least-used VkQueue of
    // the matching family.
    return std::make_unique<VulkanCommandQueue>(this, type);
}

std::unique_ptr<RenderBuffer> VulkanDevice::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(this, nullptr, desc);
}

std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(this, nullptr, desc);
}

std::unique_ptr<RenderPool> VulkanDevice::createPool(const RenderPoolDesc& desc) {
    return std::make_unique<VulkanPool>(this, desc);
}

std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
    return std::make_unique<VulkanCommandFence>(this);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
    return std::make_unique<VulkanCommandSemaphore>(this);
}

std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return std::make_unique<VulkanDescriptorSet>(this, desc);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void* data, std::uint64_t size,
                                                         const char* entryPointName, RenderShaderFormat format) {
    return std::make_unique<VulkanShader>(this, data, size, entryPointName, format);
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc& desc) {
    return std::make_unique<VulkanSampler>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return std::make_unique<VulkanComputePipeline>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return std::make_unique<VulkanGraphicsPipeline>(this, desc);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return std::make_unique<VulkanPipelineLayout>(this, desc);
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
    return std::make_unique<VulkanFramebuffer>(this, desc);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(std::uint32_t queryCount) {
    return std::make_unique<VulkanQueryPool>(this, queryCount);
}

}  // namespace tessel
