#pragma once

#include <volk.h>

#include <map>
#include <vector>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;

// VK_DESCRIPTOR_TYPE_MAX_ENUM for values outside the enumeration.
VkDescriptorType descriptorTypeOf(RenderDescriptorRangeType type);

// A descriptor-set layout with, for every flat descriptor index, the first flat index of
// its range and the position of the range's binding.
class VulkanDescriptorSetLayout {
public:
    VulkanDescriptorSetLayout(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSetLayout();
    VulkanDescriptorSetLayout(const VulkanDescriptorSetLayout&) = delete;
    VulkanDescriptorSetLayout& operator=(const VulkanDescriptorSetLayout&) = delete;

    VkDescriptorSetLayout layout() const { return layout_; }
    const std::vector<VkDescriptorSetLayoutBinding>& bindings() const { return bindings_; }
    // Null when the index lies past the layout's descriptors.
    const VkDescriptorSetLayoutBinding* bindingOf(std::uint32_t descriptorIndex) const;
    std::uint32_t rangeBaseOf(std::uint32_t descriptorIndex) const { return rangeBases_[descriptorIndex]; }

private:
    VulkanDevice* device_;
    VkDescriptorSetLayout layout_ = VK_NULL_HANDLE;
    std::vector<VkDescriptorSetLayoutBinding> bindings_;
    std::vector<std::uint32_t> rangeBases_;
    std::vector<std::uint32_t> bindingPositions_;
};

class VulkanDescriptorSet final : public RenderDescriptorSet {
public:
    VulkanDescriptorSet(VulkanDevice* device, const RenderDescriptorSetDesc& desc);
    ~VulkanDescriptorSet() override;

    void setBuffer(std::uint32_t descriptorIndex, const RenderBuffer* buffer, std::uint64_t bufferSize,
                   const RenderBufferStructuredView* bufferStructuredView,
                   const RenderBufferFormattedView* bufferFormattedView) override;
    void setTexture(std::uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                    const RenderTextureView* textureView) override;
    void setSampler(std::uint32_t descriptorIndex, const RenderSampler* sampler) override;

    // One pool size per type, maxSets 1; null (after a message) when the pool cannot be made.
    static VkDescriptorPool createDescriptorPool(VulkanDevice* device,
                                                 const std::map<VkDescriptorType, std::uint32_t>& typeCounts,
                                                 bool updateAfterBind);

    VkDescriptorSet descriptorSet() const { return descriptorSet_; }

private:
    // False when the index reaches no binding.
    bool fillWrite(std::uint32_t descriptorIndex, VkWriteDescriptorSet& write) const;

    VulkanDevice* device_;
    VulkanDescriptorSetLayout layout_;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    VkDescriptorSet descriptorSet_ = VK_NULL_HANDLE;
};

}  // namespace tessel
