/*
 * Answers Vulkan instance, physical-device, device, memory, command-buffer and queue calls from
 * the configuration held by the single live FakeVulkan, and records what callers passed in.
 * FakeVulkan's constructor registers itself in a file-scope pointer that current() returns, so
 * every entry point reads and writes that one object, and a second live instance throws.
 * getInstanceProcAddr resolves names against this file's table first, then the binding and
 * ray-tracing tables, and options() hands that lookup to the back end. Physical devices and queues
 * get computed handles that encode their index, while every other object gets a fresh number from
 * a process-wide counter. Each creating call first consults the failures map under its Vulkan name
 * and returns the configured result before doing anything else.
 */
#include "fake_vulkan.hpp"

#include <cstring>
#include <stdexcept>

namespace tessel::test_support {
namespace {

// The live fake, set by FakeVulkan's constructor and cleared by its destructor; every entry point
// reaches the configuration and the records through this pointer, which is why only one may exist
// at a time.
FakeVulkan* currentFake = nullptr;

// Looks up name in the failures map and returns VK_SUCCESS, which is zero, when the name is
// absent, so callers can write if (VkResult r = failure(...)) and branch only for a configured
// result.
VkResult failure(const char* name) { return fakeFailure(name); }

// Maps a physical-device handle back to its FakeGpu by undoing physicalDeviceHandle: handle 0x1002
// minus base 0x1000 gives index 2. gpus.at throws std::out_of_range for a handle outside the
// configured list.
const FakeGpu& gpuOf(VkPhysicalDevice device) {
    const auto index = reinterpret_cast<std::uintptr_t>(device) -
                       reinterpret_cast<std::uintptr_t>(FakeVulkan::physicalDeviceHandle(0));
    return FakeVulkan::current().gpus.at(index);
}

// Builds extension records from plain names. Each record starts zeroed, so specVersion is 0, and
// because strncpy copies at most VK_MAX_EXTENSION_NAME_SIZE - 1 bytes, the last byte stays a
// terminator and longer names are cut short.
std::vector<VkExtensionProperties> extensionList(const std::vector<std::string>& names) {
    std::vector<VkExtensionProperties> list;
    for (const std::string& name : names) {
        VkExtensionProperties properties{};
        std::strncpy(properties.extensionName, name.c_str(), VK_MAX_EXTENSION_NAME_SIZE - 1);
        list.push_back(properties);
    }
    return list;
}

// --- instance ---

VKAPI_ATTR VkResult VKAPI_CALL enumerateInstanceExtensionProperties(const char*, std::uint32_t* count,
                                                                    VkExtensionProperties* out) {
    // Ignores the layer name and always answers with instanceExtensions, through the two-call
    // count-then-fill pattern of fillList.
    return fillList(extensionList(FakeVulkan::current().instanceExtensions), count, out);
}

// The create info is ignored; per test, only the failures entry and the handle number can differ.
VKAPI_ATTR VkResult VKAPI_CALL createInstance(const VkInstanceCreateInfo*, const VkAllocationCallbacks*,
                                              VkInstance* instance) {
    if (VkResult result = failure("vkCreateInstance")) return result;
    *instance = newHandle<VkInstance>();
    return VK_SUCCESS;
}

// Nothing to release: instance handles are bare numbers with no state behind them.
VKAPI_ATTR void VKAPI_CALL destroyInstance(VkInstance, const VkAllocationCallbacks*) {}

// Lists one handle per entry of gpus, in order, so the GPU at index i is reported as
// physicalDeviceHandle(i); an empty gpus yields a count of 0.
VKAPI_ATTR VkResult VKAPI_CALL enumeratePhysicalDevices(VkInstance, std::uint32_t* count, VkPhysicalDevice* out) {
    std::vector<VkPhysicalDevice> handles;
    for (std::size_t i = 0; i < FakeVulkan::current().gpus.size(); ++i) {
        handles.push_back(FakeVulkan::physicalDeviceHandle(i));
    }
    return fillList(handles, count, out);
}

// Starts from a zeroed structure, so every field not set below reads 0. Name, type, buffer-image
// granularity and timestamp period come from the FakeGpu; the API version, sample counts and 2D
// image limit are the same for every GPU.
VKAPI_ATTR void VKAPI_CALL getPhysicalDeviceProperties(VkPhysicalDevice device, VkPhysicalDeviceProperties* out) {
    const FakeGpu& gpu = gpuOf(device);
    *out = {};
    out->apiVersion = VK_API_VERSION_1_2;
    out->driverVersion = 0x1234;
    out->vendorID = 0x10DE;
    out->deviceType = gpu.type;
    // Same bounded copy as extensionList: at most VK_MAX_PHYSICAL_DEVICE_NAME_SIZE - 1 bytes go
    // into the zeroed array, so the name stays terminated.
    std::strncpy(out->deviceName, gpu.name.c_str(), VK_MAX_PHYSICAL_DEVICE_NAME_SIZE - 1);
    out->limits.maxImageDimension2D = 16384;
    out->limits.bufferImageGranularity = gpu.bufferImageGranularity;
    // Color targets accept 1, 4 or 8 samples while depth accepts only 1 or 4, so 8 appears only in
    // the color mask.
    out->limits.framebufferColorSampleCounts = VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT | VK_SAMPLE_COUNT_8_BIT;
    out->limits.framebufferDepthSampleCounts = VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT;
    out->limits.timestampPeriod = gpu.timestampPeriod;
}

// Fills the core properties first, then walks the pNext chain. Every Vulkan structure begins with
// sType and pNext, so each link can be read as a ChainLink. Only the ray-tracing pipeline and
// sample-location structures are filled, and only in the members set below; any other structure in
// the chain is left exactly as the caller passed it.
VKAPI_ATTR void VKAPI_CALL getPhysicalDeviceProperties2(VkPhysicalDevice device, VkPhysicalDeviceProperties2* out) {
    getPhysicalDeviceProperties(device, &out->properties);
    for (auto* link = static_cast<ChainLink*>(out->pNext); link != nullptr;
         link = static_cast<ChainLink*>(link->pNext)) {
        if (link->sType == VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR) {
            auto* properties = reinterpret_cast<VkPhysicalDeviceRayTracingPipelinePropertiesKHR*>(link);
            // The handle size is fixed at 32 bytes for every GPU, while the base alignment is read
            // from the FakeGpu.
            properties->shaderGroupHandleSize = 32;
            properties->shaderGroupBaseAlignment = gpuOf(device).shaderGroupBaseAlignment;
        }
        if (link->sType == VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT) {
            auto* properties = reinterpret_cast<VkPhysicalDeviceSampleLocationsPropertiesEXT*>(link);
            // Programmable sample locations are offered for 4 samples only, and the coordinate
            // range is copied from the FakeGpu; this is filled whenever the caller chains this
            // structure.
            properties->sampleLocationSampleCounts = VK_SAMPLE_COUNT_4_BIT;
            properties->sampleLocationCoordinateRange[0] = gpuOf(device).sampleLocationCoordinateRange[0];
            properties->sampleLocationCoordinateRange[1] = gpuOf(device).sampleLocationCoordinateRange[1];
        }
    }
}

// Copies the FakeGpu's core features, then sets one boolean in each recognised extension structure
// of the pNext chain. Other members of those structures, and any unrecognised structure, keep
// whatever the caller put there.
VKAPI_ATTR void VKAPI_CALL getPhysicalDeviceFeatures2(VkPhysicalDevice device, VkPhysicalDeviceFeatures2* out) {
    const FakeGpu& gpu = gpuOf(device);
    out->features = gpu.coreFeatures;
    for (auto* link = static_cast<ChainLink*>(out->pNext); link != nullptr;
         link = static_cast<ChainLink*>(link->pNext)) {
        switch (link->sType) {
            case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR:
                reinterpret_cast<VkPhysicalDevicePresentIdFeaturesKHR*>(link)->presentId = gpu.presentId;
                break;
            case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR:
                reinterpret_cast<VkPhysicalDevicePresentWaitFeaturesKHR*>(link)->presentWait = gpu.presentWait;
                break;
            case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR:
                reinterpret_cast<VkPhysicalDeviceRayTracingPipelineFeaturesKHR*>(link)->rayTracingPipeline =
                    gpu.rayTracingPipeline;
                break;
            case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR:
                reinterpret_cast<VkPhysicalDeviceAccelerationStructureFeaturesKHR*>(link)->accelerationStructure =
                    gpu.accelerationStructure;
                break;
            case VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT:
                // Only nullDescriptor is answered for robustness2; its robust-access members are
                // not touched.
                reinterpret_cast<VkPhysicalDeviceRobustness2FeaturesEXT*>(link)->nullDescriptor = gpu.nullDescriptor;
                break;
            default:
                break;
        }
    }
}

// Answers from the FakeGpu's own extension list; the layer name is ignored.
VKAPI_ATTR VkResult VKAPI_CALL enumerateDeviceExtensionProperties(VkPhysicalDevice device, const char*,
                                                                  std::uint32_t* count, VkExtensionProperties* out) {
    return fillList(extensionList(gpuOf(device).extensions), count, out);
}

// The void Vulkan signature carries no result, so a VK_INCOMPLETE from fillList for a short buffer
// is dropped; the count still tells the caller how many entries were written.
VKAPI_ATTR void VKAPI_CALL getPhysicalDeviceQueueFamilyProperties(VkPhysicalDevice device, std::uint32_t* count,
                                                                  VkQueueFamilyProperties* out) {
    fillList(gpuOf(device).queueFamilies, count, out);
}

// Copies the GPU's memory layout whole, which is the FakeGpu constructor's two heaps and three
// types unless a test replaced them.
VKAPI_ATTR void VKAPI_CALL getPhysicalDeviceMemoryProperties(VkPhysicalDevice device,
                                                             VkPhysicalDeviceMemoryProperties* out) {
    *out = gpuOf(device).memory;
}

// Records what the caller asked for rather than checking it: queue requests as (family, count)
// pairs, enabled extension names, and the sType of each structure in the pNext chain, in chain
// order. A failure configured for vkCreateDevice returns before anything is recorded, so devices
// stays unchanged.
VKAPI_ATTR VkResult VKAPI_CALL createDevice(VkPhysicalDevice physicalDevice, const VkDeviceCreateInfo* info,
                                            const VkAllocationCallbacks*, VkDevice* device) {
    if (VkResult result = failure("vkCreateDevice")) return result;
    RecordedDevice record;
    record.physicalDevice = physicalDevice;
    for (std::uint32_t i = 0; i < info->queueCreateInfoCount; ++i) {
        record.queueRequests.emplace_back(info->pQueueCreateInfos[i].queueFamilyIndex,
                                          info->pQueueCreateInfos[i].queueCount);
    }
    for (std::uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
        // Each name is copied into a std::string because the caller's char pointers need not
        // outlive this call.
        record.extensions.emplace_back(info->ppEnabledExtensionNames[i]);
    }
    for (auto* link = static_cast<const ChainLink*>(info->pNext); link != nullptr;
         link = static_cast<const ChainLink*>(link->pNext)) {
        record.featureChain.push_back(link->sType);
    }
    // Also remembers which GPU the newest device runs on. fillRequirements reads that GPU's memory
    // type count, so memory requirements can only be asked for after a device exists, and with
    // several devices the last one made decides.
    FakeVulkan::current().devices.push_back(record);
    FakeVulkan::current().deviceGpu = &gpuOf(physicalDevice);
    *device = newHandle<VkDevice>();
    return VK_SUCCESS;
}

// --- device ---

VKAPI_ATTR void VKAPI_CALL destroyDevice(VkDevice, const VkAllocationCallbacks*) {}

// Returns the computed handle rather than a fresh one, so asking twice for the same family and
// index gives the same VkQueue, which can then be compared with submittedQueues.
VKAPI_ATTR void VKAPI_CALL getDeviceQueue(VkDevice, std::uint32_t family, std::uint32_t index, VkQueue* queue) {
    *queue = FakeVulkan::queueHandle(family, index);
}

// Turns a handle into the integer key of resourceSizes. Buffers and images share that map, and
// since both take their numbers from the same counter, their keys never meet.
template <typename Handle>
std::uint64_t keyOf(Handle handle) {
    return reinterpret_cast<std::uint64_t>(handle);
}

// Records the requested byte size so getBufferMemoryRequirements2 can report it back unchanged.
VKAPI_ATTR VkResult VKAPI_CALL createBuffer(VkDevice, const VkBufferCreateInfo* info, const VkAllocationCallbacks*,
                                            VkBuffer* buffer) {
    if (VkResult result = failure("vkCreateBuffer")) return result;
    *buffer = newHandle<VkBuffer>();
    FakeVulkan::current().resourceSizes[keyOf(*buffer)] = info->size;
    return VK_SUCCESS;
}

// Forgets the size; asking for this buffer's requirements afterwards throws from resourceSizes.at.
VKAPI_ATTR void VKAPI_CALL destroyBuffer(VkDevice, VkBuffer buffer, const VkAllocationCallbacks*) {
    FakeVulkan::current().resourceSizes.erase(keyOf(buffer));
}

// Sizes the image as 4 bytes per texel times every dimension, the layer count and the mip count: a
// 64x64x1 image with 1 layer and 1 mip gives 4*64*64 = 16384 bytes, and with 6 layers and 2 mips
// gives 196608.
VKAPI_ATTR VkResult VKAPI_CALL createImage(VkDevice, const VkImageCreateInfo* info, const VkAllocationCallbacks*,
                                           VkImage* image) {
    if (VkResult result = failure("vkCreateImage")) return result;
    *image = newHandle<VkImage>();
    FakeVulkan::current().resourceSizes[keyOf(*image)] = VkDeviceSize{4} * info->extent.width * info->extent.height *
                                                         info->extent.depth * info->arrayLayers * info->mipLevels;
    return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL destroyImage(VkDevice, VkImage image, const VkAllocationCallbacks*) {
    FakeVulkan::current().resourceSizes.erase(keyOf(image));
}

void fillRequirements(std::uint64_t key, VkDeviceSize alignment, VkMemoryRequirements2* out) {
    out->memoryRequirements.size = FakeVulkan::current().resourceSizes.at(key);
    out->memoryRequirements.alignment = alignment;
    out->memoryRequirements.memoryTypeBits = (1u << FakeVulkan::current().deviceGpu->memory.memoryTypeCount) - 1;
}

VKAPI_ATTR void VKAPI_CALL getBufferMemoryRequirements2(VkDevice, const VkBufferMemoryRequirementsInfo2* info,
                                                        VkMemoryRequirements2* out) {
    // Buffers report a 256-byte alignment.
    fillRequirements(keyOf(info->buffer), 256, out);
}

VKAPI_ATTR void VKAPI_CALL getImageMemoryRequirements2(VkDevice, const VkImageMemoryRequirementsInfo2* info,
                                                       VkMemoryRequirements2* out) {
    // Images report a 4096-byte alignment, sixteen times the buffers' 256.
    fillRequirements(keyOf(info->image), 4096, out);
}

// Stores the size and type index as given, and notes whether a dedicated-allocation structure
// appears anywhere in the chain; that structure's image and buffer fields are not read. The record
// is keyed by the new handle so that freeMemory and mapMemory find it again.
VKAPI_ATTR VkResult VKAPI_CALL allocateMemory(VkDevice, const VkMemoryAllocateInfo* info, const VkAllocationCallbacks*,
                                              VkDeviceMemory* memory) {
    if (VkResult result = failure("vkAllocateMemory")) return result;
    bool dedicated = false;
    for (auto* link = static_cast<const ChainLink*>(info->pNext); link != nullptr;
         link = static_cast<const ChainLink*>(link->pNext)) {
        dedicated |= link->sType == VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO;
    }
    *memory = newHandle<VkDeviceMemory>();
    FakeVulkan::current().memories[*memory] = {info->allocationSize, info->memoryTypeIndex, dedicated};
    return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL freeMemory(VkDevice, VkDeviceMemory memory, const VkAllocationCallbacks*) {
    FakeVulkan::current().memories.erase(memory);
}

VKAPI_ATTR VkResult VKAPI_CALL bindBufferMemory(VkDevice, VkBuffer, VkDeviceMemory, VkDeviceSize) { return VK_SUCCESS; }

VKAPI_ATTR VkResult VKAPI_CALL bindImageMemory(VkDevice, VkImage, VkDeviceMemory, VkDeviceSize) { return VK_SUCCESS; }

// Hands out a pointer into a byte vector owned by the memory's record. The offset and size
// arguments are ignored, so the pointer always addresses the start of the allocation.
VKAPI_ATTR VkResult VKAPI_CALL mapMemory(VkDevice, VkDeviceMemory memory, VkDeviceSize, VkDeviceSize, VkMemoryMapFlags,
                                         void** data) {
    if (VkResult result = failure("vkMapMemory")) return result;
    RecordedMemory& recorded = FakeVulkan::current().memories.at(memory);
    // A second map before an unmap throws std::logic_error. Because of the post-increment, the
    // first map sees 0 and leaves the count at 1.
    if (recorded.mapCount++ != 0) throw std::logic_error("memory mapped twice");
    // The vector is sized to the whole allocation on the first map, and resizing to the same size
    // later keeps its bytes, so data written in one mapping is still there in the next. std::map
    // keeps element addresses stable across inserts, so the pointer stays valid until freeMemory
    // erases the record.
    recorded.bytes.resize(recorded.size);
    *data = recorded.bytes.data();
    return VK_SUCCESS;
}

// Brings mapCount back to 0 so the memory can be mapped again; .at throws for a handle that was
// never allocated or was already freed.
VKAPI_ATTR void VKAPI_CALL unmapMemory(VkDevice, VkDeviceMemory memory) {
    --FakeVulkan::current().memories.at(memory).mapCount;
}

// One generic creator for objects that need no recorded state. The entry-point name is a template
// argument so that each instantiation checks its own failures entry; a const char* template
// argument must point to an object with linkage, which is why the names below are named constexpr
// arrays rather than string literals.
template <const char* name, typename Handle, typename Info>
VKAPI_ATTR VkResult VKAPI_CALL createHandle(VkDevice, const Info*, const VkAllocationCallbacks*, Handle* handle) {
    if (VkResult result = failure(name)) return result;
    *handle = newHandle<Handle>();
    return VK_SUCCESS;
}

constexpr char createImageViewName[] = "vkCreateImageView";
constexpr char createBufferViewName[] = "vkCreateBufferView";
constexpr char createCommandPoolName[] = "vkCreateCommandPool";
constexpr char createFenceName[] = "vkCreateFence";
constexpr char createSemaphoreName[] = "vkCreateSemaphore";

// The allocate info is not read, and one fresh handle goes into buffers[0].
VKAPI_ATTR VkResult VKAPI_CALL allocateCommandBuffers(VkDevice, const VkCommandBufferAllocateInfo*,
                                                      VkCommandBuffer* buffers) {
    if (VkResult result = failure("vkAllocateCommandBuffers")) return result;
    *buffers = newHandle<VkCommandBuffer>();
    return VK_SUCCESS;
}

VKAPI_ATTR void VKAPI_CALL freeCommandBuffers(VkDevice, VkCommandPool, std::uint32_t, const VkCommandBuffer*) {}

// Beginning and ending a command buffer can be made to fail through failures; otherwise both
// return VK_SUCCESS without tracking any state.
VKAPI_ATTR VkResult VKAPI_CALL beginCommandBuffer(VkCommandBuffer, const VkCommandBufferBeginInfo*) {
    return failure("vkBeginCommandBuffer");
}

VKAPI_ATTR VkResult VKAPI_CALL resetCommandBuffer(VkCommandBuffer, VkCommandBufferResetFlags) { return VK_SUCCESS; }

VKAPI_ATTR VkResult VKAPI_CALL endCommandBuffer(VkCommandBuffer) { return failure("vkEndCommandBuffer"); }

// Copies the buffer and image barrier arrays into a RecordedBarrier together with the stage masks;
// global memory barriers and dependency flags are not kept, and the target command buffer is not
// recorded.
VKAPI_ATTR void VKAPI_CALL cmdPipelineBarrier(VkCommandBuffer, VkPipelineStageFlags src, VkPipelineStageFlags dst,
                                              VkDependencyFlags, std::uint32_t, const VkMemoryBarrier*,
                                              std::uint32_t bufferCount, const VkBufferMemoryBarrier* buffers,
                                              std::uint32_t imageCount, const VkImageMemoryBarrier* images) {
    FakeVulkan::current().barriers.push_back(
        {src, dst, {buffers, buffers + bufferCount}, {images, images + imageCount}});
}

// Appends only the copy regions; the source and destination buffers are not recorded, so a test
// sees region offsets and sizes in call order.
VKAPI_ATTR void VKAPI_CALL cmdCopyBuffer(VkCommandBuffer, VkBuffer, VkBuffer, std::uint32_t count,
                                         const VkBufferCopy* regions) {
    FakeVulkan::current().copies.insert(FakeVulkan::current().copies.end(), regions, regions + count);
}

// The queue is recorded before the failure check, so a submit configured to fail still appears in
// submittedQueues.
VKAPI_ATTR VkResult VKAPI_CALL queueSubmit(VkQueue queue, std::uint32_t, const VkSubmitInfo*, VkFence) {
    FakeVulkan::current().submittedQueues.push_back(queue);
    return failure("vkQueueSubmit");
}

// No fence state exists: the wait returns at once with VK_SUCCESS or the configured failure.
VKAPI_ATTR VkResult VKAPI_CALL waitForFences(VkDevice, std::uint32_t, const VkFence*, VkBool32, std::uint64_t) {
    return failure("vkWaitForFences");
}

VKAPI_ATTR VkResult VKAPI_CALL resetFences(VkDevice, std::uint32_t, const VkFence*) { return VK_SUCCESS; }

// Stores each function as the generic PFN_vkVoidFunction that vkGetInstanceProcAddr returns.
// Callers cast it back to the real signature before calling, so each function's parameters must
// match its Vulkan prototype.
#define ENTRY(name, function) \
    { name, reinterpret_cast<PFN_vkVoidFunction>(function) }

// Name lookup table for this file's entry points. The view, pool, fence and semaphore entries use
// the createHandle and destroyHandle templates, wrapped in parentheses so the commas in their
// template arguments do not split the macro arguments.
const std::map<std::string, PFN_vkVoidFunction> entryPoints = {
    ENTRY("vkEnumerateInstanceExtensionProperties", enumerateInstanceExtensionProperties),
    ENTRY("vkCreateInstance", createInstance),
    ENTRY("vkDestroyInstance", destroyInstance),
    ENTRY("vkEnumeratePhysicalDevices", enumeratePhysicalDevices),
    ENTRY("vkGetPhysicalDeviceProperties", getPhysicalDeviceProperties),
    ENTRY("vkGetPhysicalDeviceProperties2", getPhysicalDeviceProperties2),
    ENTRY("vkGetPhysicalDeviceFeatures2", getPhysicalDeviceFeatures2),
    ENTRY("vkEnumerateDeviceExtensionProperties", enumerateDeviceExtensionProperties),
    ENTRY("vkGetPhysicalDeviceQueueFamilyProperties", getPhysicalDeviceQueueFamilyProperties),
    ENTRY("vkGetPhysicalDeviceMemoryProperties", getPhysicalDeviceMemoryProperties),
    ENTRY("vkCreateDevice", createDevice),
    ENTRY("vkDestroyDevice", destroyDevice),
    ENTRY("vkGetDeviceQueue", getDeviceQueue),
    ENTRY("vkCreateBuffer", createBuffer),
    ENTRY("vkDestroyBuffer", destroyBuffer),
    ENTRY("vkCreateImage", createImage),
    ENTRY("vkDestroyImage", destroyImage),
    ENTRY("vkGetBufferMemoryRequirements2", getBufferMemoryRequirements2),
    ENTRY("vkGetImageMemoryRequirements2", getImageMemoryRequirements2),
    ENTRY("vkAllocateMemory", allocateMemory),
    ENTRY("vkFreeMemory", freeMemory),
    ENTRY("vkBindBufferMemory", bindBufferMemory),
    ENTRY("vkBindImageMemory", bindImageMemory),
    ENTRY("vkMapMemory", mapMemory),
    ENTRY("vkUnmapMemory", unmapMemory),
    ENTRY("vkCreateImageView", (createHandle<createImageViewName, VkImageView, VkImageViewCreateInfo>)),
    ENTRY("vkDestroyImageView", destroyHandle<VkImageView>),
    ENTRY("vkCreateBufferView", (createHandle<createBufferViewName, VkBufferView, VkBufferViewCreateInfo>)),
    ENTRY("vkDestroyBufferView", destroyHandle<VkBufferView>),
    ENTRY("vkCreateCommandPool", (createHandle<createCommandPoolName, VkCommandPool, VkCommandPoolCreateInfo>)),
    ENTRY("vkDestroyCommandPool", destroyHandle<VkCommandPool>),
    ENTRY("vkCreateFence", (createHandle<createFenceName, VkFence, VkFenceCreateInfo>)),
    ENTRY("vkDestroyFence", destroyHandle<VkFence>),
    ENTRY("vkCreateSemaphore", (createHandle<createSemaphoreName, VkSemaphore, VkSemaphoreCreateInfo>)),
    ENTRY("vkDestroySemaphore", destroyHandle<VkSemaphore>),
    ENTRY("vkAllocateCommandBuffers", allocateCommandBuffers),
    ENTRY("vkFreeCommandBuffers", freeCommandBuffers),
    ENTRY("vkBeginCommandBuffer", beginCommandBuffer),
    ENTRY("vkResetCommandBuffer", resetCommandBuffer),
    ENTRY("vkEndCommandBuffer", endCommandBuffer),
    ENTRY("vkCmdPipelineBarrier", cmdPipelineBarrier),
    ENTRY("vkCmdCopyBuffer", cmdCopyBuffer),
    ENTRY("vkQueueSubmit", queueSubmit),
    ENTRY("vkWaitForFences", waitForFences),
    ENTRY("vkResetFences", resetFences),
};

#undef ENTRY

}  // namespace

// Default GPU: geometry shaders on, and two 256 MiB heaps (256 << 20 = 268435456 bytes), the first
// device-local. Type 0 is device-local on heap 0, while types 1 and 2 are host-visible and
// coherent on heap 1, type 2 also cached; a caller scanning from index 0 for host-visible memory
// stops at type 1.
FakeGpu::FakeGpu() {
    coreFeatures.geometryShader = VK_TRUE;
    memory.memoryHeapCount = 2;
    memory.memoryHeaps[0] = {256ull << 20, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    memory.memoryHeaps[1] = {256ull << 20, 0};
    memory.memoryTypeCount = 3;
    memory.memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
    memory.memoryTypes[1] = {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 1};
    memory.memoryTypes[2] = {
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT,
        1};
}

// Claims the global slot. Constructing a second fake while one is alive throws std::logic_error
// before the assignment, leaving the first in place.
FakeVulkan::FakeVulkan() {
    if (currentFake != nullptr) throw std::logic_error("one fake Vulkan at a time");
    currentFake = this;
}

// Frees the slot so the next test can build its own fake; handle numbers from nextFakeHandle are
// not reset.
FakeVulkan::~FakeVulkan() { currentFake = nullptr; }

// Requires a live fake, since the slot is dereferenced as it stands.
FakeVulkan& FakeVulkan::current() { return *currentFake; }

// Process-wide counter starting at 0x10000, above the computed physical-device (0x1000 + i) and
// queue (0x2000 + ...) ranges, so for ordinary counts a fresh handle never equals one of those. It
// keeps counting across successive fakes.
std::uint64_t nextFakeHandle() {
    static std::uint64_t next = 0x10000;
    return next++;
}

// Shared by all entry-point files. Returns the configured VkResult for name, or VK_SUCCESS; a test
// may configure any nonzero result, including a non-error code such as VK_INCOMPLETE, and callers
// return every nonzero value as it is.
VkResult fakeFailure(const char* name) {
    const auto found = FakeVulkan::current().failures.find(name);
    return found == FakeVulkan::current().failures.end() ? VK_SUCCESS : found->second;
}

// Points the back end's function loading at getInstanceProcAddr, so every entry point it loads
// comes from the tables of the fake.
VulkanInterfaceOptions FakeVulkan::options() const {
    VulkanInterfaceOptions options;
    options.entryPoints = &FakeVulkan::getInstanceProcAddr;
    return options;
}

// Encodes the index in the handle value itself: index 0 is 0x1000 and index 3 is 0x1003, which
// gpuOf reverses.
VkPhysicalDevice FakeVulkan::physicalDeviceHandle(std::size_t index) {
    return reinterpret_cast<VkPhysicalDevice>(static_cast<std::uintptr_t>(0x1000 + index));
}

// Packs family and index into one value: family 1, index 2 gives 0x2000 + 0x100 + 2 = 0x2102.
// Distinct pairs give distinct handles while the index stays below 0x100.
VkQueue FakeVulkan::queueHandle(std::uint32_t family, std::uint32_t index) {
    return reinterpret_cast<VkQueue>(static_cast<std::uintptr_t>(0x2000 + family * 0x100 + index));
}

// Searches this file's table, then the binding table, then the ray-tracing table, and returns the
// first match. The instance is ignored, so instance-level and device-level names resolve the same
// way, and an unknown name returns nullptr.
PFN_vkVoidFunction VKAPI_CALL FakeVulkan::getInstanceProcAddr(VkInstance, const char* name) {
    if (const auto found = entryPoints.find(name); found != entryPoints.end()) return found->second;
    for (const auto* entries : {&fakeBindingEntryPoints(), &fakeRaytracingEntryPoints()}) {
        if (const auto found = entries->find(name); found != entries->end()) return found->second;
    }
    return nullptr;
}

}  // namespace tessel::test_support
