/*
 * Builds the pNext chains of optional Vulkan feature structures. query links every group whose
 * extensions are present under features2_, asks the driver to fill them, then folds the returned
 * bits into one supported flag per group. enableChain relinks only the supported groups into a
 * fresh chain for device creation. Both chains reuse the same member structures, so enableChain
 * overwrites the pNext fields query set while keeping the feature values the driver wrote. Without
 * a prior query every flag is false and enableChain returns null. The returned pointer points into
 * this object, so the object must outlive the create call.
 */
#include "vulkan_device_features.hpp"

namespace tessel {
namespace {

// Mirrors the leading sType and pNext fields that every Vulkan structure begins with. This lets
// append relink any of them without knowing its type.
struct ChainLink {
    VkStructureType sType;
    void* pNext;
};

// Appends a feature structure to a pNext chain whose last link is `tail`.
void append(void*& tail, void* structure) {
    static_cast<ChainLink*>(tail)->pNext = structure;
    // Clearing the new link's pNext cuts off stale links from an earlier chain. For example, after
    // query linked A then B then C, appending only A in enableChain leaves A ending the chain
    // instead of still pointing to B.
    static_cast<ChainLink*>(structure)->pNext = nullptr;
    tail = structure;
}

}  // namespace

void VulkanFeatureChain::query(VkPhysicalDevice physicalDevice, const std::set<std::string>& present) {
    const auto has = [&present](const char* name) { return present.count(name) != 0; };
    hasDescriptorIndexing_ = has(VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME);
    hasScalarBlockLayout_ = has(VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME);
    // Present id and present wait form one group, so both extensions are needed.
    hasPresent_ = has(VK_KHR_PRESENT_ID_EXTENSION_NAME) && has(VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
    hasRobustness2_ = has(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME);
    hasBufferDeviceAddress_ = has(VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME);
    hasPortabilitySubset_ = has(VK_KHR_PORTABILITY_SUBSET_EXTENSION_NAME);
    hasRaytracing_ =
        has(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME) && has(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);

    void* tail = &features2_;
    // Resetting the head makes a repeated query start from an empty chain.
    features2_.pNext = nullptr;
    if (hasDescriptorIndexing_) append(tail, &descriptorIndexingFeatures_);
    if (hasScalarBlockLayout_) append(tail, &scalarBlockLayoutFeatures_);
    if (hasPresent_) {
        append(tail, &presentIdFeatures_);
        append(tail, &presentWaitFeatures_);
    }
    if (hasRobustness2_) append(tail, &robustness2Features_);
    if (hasBufferDeviceAddress_) append(tail, &bufferDeviceAddressFeatures_);
    if (hasPortabilitySubset_) append(tail, &portabilitySubsetFeatures_);
    if (hasRaytracing_) {
        append(tail, &rayTracingPipelineFeatures_);
        append(tail, &accelerationStructureFeatures_);
    }
    // Fills features2_.features with the core features and writes every linked structure in place.
    vkGetPhysicalDeviceFeatures2(physicalDevice, &features2_);

    // Each flag needs the extension and the driver's feature bits. For descriptor indexing, all
    // three listed bits must be set.
    raytracing_ = hasRaytracing_ && rayTracingPipelineFeatures_.rayTracingPipeline &&
                  accelerationStructureFeatures_.accelerationStructure;
    descriptorIndexing_ = hasDescriptorIndexing_ && descriptorIndexingFeatures_.descriptorBindingPartiallyBound &&
                          descriptorIndexingFeatures_.descriptorBindingVariableDescriptorCount &&
                          descriptorIndexingFeatures_.runtimeDescriptorArray;
    scalarBlockLayout_ = hasScalarBlockLayout_ && scalarBlockLayoutFeatures_.scalarBlockLayout;
    presentWait_ = hasPresent_ && presentIdFeatures_.presentId && presentWaitFeatures_.presentWait;
    nullDescriptor_ = hasRobustness2_ && robustness2Features_.nullDescriptor;
    bufferDeviceAddress_ = hasBufferDeviceAddress_ && bufferDeviceAddressFeatures_.bufferDeviceAddress;
}

void* VulkanFeatureChain::enableChain() {
    // A stack placeholder head. Its sType is never read, and only its pNext leaves the function.
    ChainLink head{VK_STRUCTURE_TYPE_APPLICATION_INFO, nullptr};
    void* tail = &head;
    if (raytracing_) {
        append(tail, &rayTracingPipelineFeatures_);
        append(tail, &accelerationStructureFeatures_);
    }
    if (descriptorIndexing_) append(tail, &descriptorIndexingFeatures_);
    if (scalarBlockLayout_) append(tail, &scalarBlockLayoutFeatures_);
    if (presentWait_) {
        append(tail, &presentIdFeatures_);
        append(tail, &presentWaitFeatures_);
    }
    if (nullDescriptor_) append(tail, &robustness2Features_);
    if (bufferDeviceAddress_) append(tail, &bufferDeviceAddressFeatures_);
    // Portability subset is linked whenever its extension is present, with no feature bit checked.
    if (hasPortabilitySubset_) append(tail, &portabilitySubsetFeatures_);
    return head.pNext;
}

}  // namespace tessel
