/*
 * Declares VulkanFeatureChain, which owns one instance of each optional feature structure and two
 * sets of flags. The has-prefixed flags record whether the extensions are present. The unprefixed
 * flags record whether the driver's reply supports the group. query must run before enableChain or
 * any accessor; until then every flag is false and coreFeatures is all zero.
 */
#pragma once
// The optional feature structures a device is asked for and, where supported, created with.

#include <volk.h>

#include <set>
#include <string>

namespace tessel {

// Each linkable structure is a member, so chains built from them stay valid only while this object
// lives.
class VulkanFeatureChain {
public:
    // Asks the GPU for the features of every group whose extensions are present.
    void query(VkPhysicalDevice physicalDevice, const std::set<std::string>& presentExtensions);
    // Links the supported groups for VkDeviceCreateInfo::pNext; null when there are none.
    void* enableChain();

    // Filled by vkGetPhysicalDeviceFeatures2 during query.
    const VkPhysicalDeviceFeatures& coreFeatures() const { return features2_.features; }
    bool raytracing() const { return raytracing_; }
    bool descriptorIndexing() const { return descriptorIndexing_; }
    bool scalarBlockLayout() const { return scalarBlockLayout_; }
    bool presentWait() const { return presentWait_; }
    bool nullDescriptor() const { return nullDescriptor_; }
    bool bufferDeviceAddress() const { return bufferDeviceAddress_; }

private:
    // Each structure is brace-initialized with only its sType, which leaves pNext null and every
    // feature bit zero until query fills them.
    VkPhysicalDeviceFeatures2 features2_{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    VkPhysicalDeviceDescriptorIndexingFeatures descriptorIndexingFeatures_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES};
    VkPhysicalDeviceScalarBlockLayoutFeatures scalarBlockLayoutFeatures_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SCALAR_BLOCK_LAYOUT_FEATURES};
    VkPhysicalDevicePresentIdFeaturesKHR presentIdFeatures_{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR};
    VkPhysicalDevicePresentWaitFeaturesKHR presentWaitFeatures_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR};
    VkPhysicalDeviceRobustness2FeaturesEXT robustness2Features_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
    VkPhysicalDeviceBufferDeviceAddressFeatures bufferDeviceAddressFeatures_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES};
    VkPhysicalDevicePortabilitySubsetFeaturesKHR portabilitySubsetFeatures_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PORTABILITY_SUBSET_FEATURES_KHR};
    VkPhysicalDeviceRayTracingPipelineFeaturesKHR rayTracingPipelineFeatures_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR};
    VkPhysicalDeviceAccelerationStructureFeaturesKHR accelerationStructureFeatures_{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR};

    // Extension presence only. These flags decide which structures query links.
    bool hasDescriptorIndexing_ = false;
    bool hasScalarBlockLayout_ = false;
    bool hasPresent_ = false;
    bool hasRobustness2_ = false;
    bool hasBufferDeviceAddress_ = false;
    bool hasPortabilitySubset_ = false;
    bool hasRaytracing_ = false;

    // Presence combined with the driver's bits. These flags decide which structures enableChain
    // links.
    bool raytracing_ = false;
    bool descriptorIndexing_ = false;
    bool scalarBlockLayout_ = false;
    bool presentWait_ = false;
    bool nullDescriptor_ = false;
    bool bufferDeviceAddress_ = false;
};

}  // namespace tessel
