/*
 * Builds a Vulkan pipeline layout from push-constant ranges and descriptor-set descriptions,
 * translating render stage flags into Vulkan stage bits. The object creates and owns one
 * descriptor set layout per description. Their handles are gathered in a thread-local array that
 * only needs to live until the create call. The destructor frees the pipeline layout before the
 * set layouts it was built from.
 */
#include "vulkan_pipeline_layout.hpp"

#include <array>
#include <utility>

#include "vulkan_check.hpp"
#include "vulkan_device.hpp"

namespace tessel {
namespace {

// Each render stage bit is paired with its Vulkan bit; bits not listed here are dropped.
constexpr std::array<std::pair<RenderShaderStageFlags, VkShaderStageFlags>, 9> stageBits = {{
    {RenderShaderStageFlag::VERTEX, VK_SHADER_STAGE_VERTEX_BIT},
    {RenderShaderStageFlag::GEOMETRY, VK_SHADER_STAGE_GEOMETRY_BIT},
    {RenderShaderStageFlag::PIXEL, VK_SHADER_STAGE_FRAGMENT_BIT},
    {RenderShaderStageFlag::COMPUTE, VK_SHADER_STAGE_COMPUTE_BIT},
    {RenderShaderStageFlag::RAYGEN, VK_SHADER_STAGE_RAYGEN_BIT_KHR},
    {RenderShaderStageFlag::ANY_HIT, VK_SHADER_STAGE_ANY_HIT_BIT_KHR},
    {RenderShaderStageFlag::CLOSEST_HIT, VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR},
    {RenderShaderStageFlag::MISS, VK_SHADER_STAGE_MISS_BIT_KHR},
    {RenderShaderStageFlag::CALLABLE, VK_SHADER_STAGE_CALLABLE_BIT_KHR},
}};

thread_local std::vector<VkDescriptorSetLayout> setLayoutScratch;

}  // namespace

VkShaderStageFlags shaderStagesOf(RenderShaderStageFlags flags) {
    VkShaderStageFlags stages = 0;
    // Example: VERTEX | PIXEL gives VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, and
    // 0 gives 0.
    for (const auto& [bit, stage] : stageBits) {
        if (flags & bit) stages |= stage;
    }
    return stages;
}

VulkanPipelineLayout::VulkanPipelineLayout(VulkanDevice* device, const RenderPipelineLayoutDesc& desc)
    : device_(device) {
    for (std::uint32_t i = 0; i < desc.pushConstantRangesCount; ++i) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        // Ranges keep the description's order, offset and size.
        pushConstantRanges_.push_back({shaderStagesOf(range.stageFlags), range.offset, range.size});
    }
    std::vector<VkDescriptorSetLayout>& handles = setLayoutScratch;
    handles.clear();
    for (std::uint32_t i = 0; i < desc.descriptorSetDescsCount; ++i) {
        setLayouts_.push_back(std::make_unique<VulkanDescriptorSetLayout>(device, desc.descriptorSetDescs[i]));
        // Handles follow set order, so set i of the layout is descriptorSetDescs[i].
        handles.push_back(setLayouts_.back()->layout());
    }

    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<std::uint32_t>(handles.size());
    // An empty array is passed as null with a zero count.
    info.pSetLayouts = handles.empty() ? nullptr : handles.data();
    info.pushConstantRangeCount = static_cast<std::uint32_t>(pushConstantRanges_.size());
    info.pPushConstantRanges = pushConstantRanges_.empty() ? nullptr : pushConstantRanges_.data();
    if (!vkSucceeded(vkCreatePipelineLayout(device->device(), &info, nullptr, &layout_), "vkCreatePipelineLayout")) {
        // On failure layout_ is null, and the set layouts stay owned until destruction.
        layout_ = VK_NULL_HANDLE;
    }
}

VulkanPipelineLayout::~VulkanPipelineLayout() {
    if (layout_ != VK_NULL_HANDLE) vkDestroyPipelineLayout(device_->device(), layout_, nullptr);
    // Clearing after vkDestroyPipelineLayout frees the set layouts only once the layout built from
    // them is gone.
    setLayouts_.clear();
}

}  // namespace tessel
