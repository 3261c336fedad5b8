/*
 * Translates the renderer's sampler description into a Vulkan sampler create info and owns the
 * sampler made from it. Ordinal enumerations are mapped by shifting their raw value down by one,
 * and border colors go through an explicit switch. Any value outside the known range becomes the
 * matching MAX_ENUM. The sampler handle is null when creation fails, and the destructor skips it
 * then.
 */
#include "vulkan_sampler.hpp"

#include "vulkan_check.hpp"
#include "vulkan_device.hpp"

namespace tessel {
namespace {

// Enumerations numbered from 1 map to Vulkan values from 0; others to MAX_ENUM.
template <typename VkEnum, typename RenderEnum>
VkEnum shiftedOrMax(RenderEnum value, std::uint32_t last, VkEnum maxEnum) {
    // With last 2, raw 1 gives Vulkan value 0 and raw 2 gives 1, while 0 or 3 gives maxEnum. last
    // is the number of Vulkan values covered.
    const auto raw = static_cast<std::uint32_t>(value);
    return (raw >= 1 && raw <= last) ? static_cast<VkEnum>(raw - 1) : maxEnum;
}

// Only the float border colors are produced; any other value gives MAX_ENUM.
VkBorderColor borderColorOf(RenderBorderColor color) {
    switch (color) {
        case RenderBorderColor::TRANSPARENT_BLACK:
            return VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
        case RenderBorderColor::OPAQUE_BLACK:
            return VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
        case RenderBorderColor::OPAQUE_WHITE:
            return VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
        default:
            return VK_BORDER_COLOR_MAX_ENUM;
    }
}

}  // namespace

VkSamplerCreateInfo samplerCreateInfoOf(const RenderSamplerDesc& desc) {
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    // Filters and mipmap modes cover two values each, address modes five, and compare ops eight.
    info.magFilter = shiftedOrMax(desc.magFilter, 2, VK_FILTER_MAX_ENUM);
    info.minFilter = shiftedOrMax(desc.minFilter, 2, VK_FILTER_MAX_ENUM);
    info.mipmapMode = shiftedOrMax(desc.mipmapMode, 2, VK_SAMPLER_MIPMAP_MODE_MAX_ENUM);
    info.addressModeU = shiftedOrMax(desc.addressU, 5, VK_SAMPLER_ADDRESS_MODE_MAX_ENUM);
    info.addressModeV = shiftedOrMax(desc.addressV, 5, VK_SAMPLER_ADDRESS_MODE_MAX_ENUM);
    info.addressModeW = shiftedOrMax(desc.addressW, 5, VK_SAMPLER_ADDRESS_MODE_MAX_ENUM);
    info.mipLodBias = desc.mipLODBias;
    info.anisotropyEnable = desc.anisotropyEnabled;
    // maxAnisotropy is an integer in the description and is widened to float here.
    info.maxAnisotropy = static_cast<float>(desc.maxAnisotropy);
    info.compareEnable = desc.comparisonEnabled;
    info.compareOp = shiftedOrMax(desc.comparisonFunc, 8, VK_COMPARE_OP_MAX_ENUM);
    info.minLod = desc.minLOD;
    info.maxLod = desc.maxLOD;
    info.borderColor = borderColorOf(desc.borderColor);
    // Texture coordinates are always normalized.
    info.unnormalizedCoordinates = VK_FALSE;
    return info;
}

VulkanSampler::VulkanSampler(VulkanDevice* device, const RenderSamplerDesc& desc) : device_(device) {
    const VkSamplerCreateInfo info = samplerCreateInfoOf(desc);
    if (!vkSucceeded(vkCreateSampler(device->device(), &info, nullptr, &sampler_), "vkCreateSampler")) {
        sampler_ = VK_NULL_HANDLE;
    }
}

VulkanSampler::~VulkanSampler() {
    if (sampler_ != VK_NULL_HANDLE) vkDestroySampler(device_->device(), sampler_, nullptr);
}

}  // namespace tessel
