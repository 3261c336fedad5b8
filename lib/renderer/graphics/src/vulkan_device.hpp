/*
 * Declares the Vulkan implementation of RenderDevice, which owns the physical and logical device
 * handles, a GPU memory allocator, the queue families chosen per command list type, the queues
 * fetched from each family, and the capability and description records it returns to callers. Each
 * create method hands back an object built over this device. The public accessors expose raw
 * handles and feature flags to the other Vulkan classes: framebuffers read device() and
 * loadStoreOpNone(), and ray-tracing code reads the pipeline properties. Command queues locate
 * their shared VkQueue through queuesOfFamily().
 */
#pragma once

#include <volk.h>

#include <array>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "memory/gpu_memory_allocator.hpp"
#include "tessel/render_interface.hpp"
#include "vulkan_device_features.hpp"

namespace tessel {

class VulkanInterface;
class VulkanCommandQueue;

// One VkQueue the device fetched, shared by the command queues assigned to it.
struct VulkanQueueEntry {
    // Stays VK_NULL_HANDLE until the device fetches the queue.
    VkQueue queue = VK_NULL_HANDLE;
    std::unique_ptr<std::mutex> mutex;  // made when the first command queue takes the entry
    // Holds the command queues sharing this VkQueue as non-owning raw pointers. Because it is a
    // set, registering the same queue twice stores it once.
    std::set<VulkanCommandQueue*> users;
};

// Final implementation of RenderDevice. Its handle, allocator and queue state are private, and
// other Vulkan classes reach them only through the accessors below.
class VulkanDevice final : public RenderDevice {
public:
    VulkanDevice(VulkanInterface* renderInterface, const std::string& preferredDeviceName);
    ~VulkanDevice() override;

    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderShader> createShader(const void* data, std::uint64_t size, const char* entryPointName,
                                               RenderShaderFormat format) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(std::uint32_t queryCount) override;
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                             const RenderPipeline* previousPipeline) override;
    std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
        const RenderAccelerationStructureDesc& desc) override;
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                   std::uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                std::uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo& info, const RenderShaderBindingGroups& groups,
                                   const RenderPipeline* pipeline, RenderDescriptorSet* const* descriptorSets) override;
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const RenderDeviceDescription& getDescription() const override { return description_; }
    RenderSampleCounts getSampleCountsSupported(RenderFormat format) const override;

    VkDevice device() const { return device_; }
    VulkanInterface* renderInterface() const { return renderInterface_; }
    VkPhysicalDevice physicalDevice() const { return physicalDevice_; }
    const VkPhysicalDeviceProperties& physicalDeviceProperties() const { return physicalDeviceProperties_; }
    // Dereferences allocator_ without a check, so it is valid only once allocator_ has been set.
    GpuMemoryAllocator& allocator() { return *allocator_; }
    // DIRECT, COMPUTE and COPY, in that order.
    const std::array<std::uint32_t, 3>& queueFamilyIndices() const { return queueFamilyIndices_; }
    std::uint32_t queueFamilyIndex(RenderCommandListType type) const;
    // Indexes queues_ with an unchecked operator[], so family must be below queues_.size(). The
    // reference is mutable so callers can add or remove users and create the entry's mutex.
    std::vector<VulkanQueueEntry>& queuesOfFamily(std::uint32_t family) { return queues_[family]; }
    // The sType is preset in the member initializer, so this struct is valid to place in a pNext
    // chain when it is filled.
    const VkPhysicalDeviceRayTracingPipelinePropertiesKHR& rayTracingPipelineProperties() const {
        return rayTracingPipelineProperties_;
    }
    const VkPhysicalDeviceSampleLocationsPropertiesEXT& sampleLocationProperties() const {
        return sampleLocationProperties_;
    }
    bool nullDescriptor() const { return nullDescriptor_; }
    bool loadStoreOpNone() const { return loadStoreOpNone_; }
    // Bound to vertex-buffer slots given no buffer; only made without nullDescriptor.
    const RenderBuffer* nullVertexBuffer() const { return nullVertexBuffer_.get(); }

private:
    // Private setup steps. Only their signatures are visible here: the device name to prefer, and
    // a success flag for the first two.
    bool choosePhysicalDevice(const std::string& preferredDeviceName);
    bool createLogicalDevice();
    // Takes the queried feature chain and the set of present extension names to fill
    // capabilities_.
    void fillCapabilities(const VulkanFeatureChain& features, const std::set<std::string>& presentExtensions);

    VulkanInterface* renderInterface_;
    VkDevice device_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties physicalDeviceProperties_{};
    std::unique_ptr<GpuMemoryAllocator> allocator_;
    std::array<std::uint32_t, 3> queueFamilyIndices_{};
    // The outer index is a queue family index. The inner vector holds one entry per VkQueue taken
    // from that family.
    std::vector<std::vector<VulkanQueueEntry>> queues_;
    RenderDeviceCapabilities capabilities_;
    RenderDeviceDescription description_;
    VkPhysicalDeviceRayTracingPipelinePropertiesKHR rayTracingPipelineProperties_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR};
    VkPhysicalDeviceSampleLocationsPropertiesEXT sampleLocationProperties_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT};
    // Mirrors the feature chain's null-descriptor support. nullVertexBuffer_ depends on it.
    bool nullDescriptor_ = false;
    // Read by VulkanFramebuffer to decide whether a read-only depth attachment can use the NONE
    // load and store ops.
    bool loadStoreOpNone_ = false;
    std::unique_ptr<RenderBuffer> nullVertexBuffer_;
};

}  // namespace tessel
