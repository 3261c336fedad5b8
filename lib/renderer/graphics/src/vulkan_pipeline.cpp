/*
 * Fills specialization-constant data and builds compute pipelines from one shader stage and a
 * pipeline layout. A thread-local VulkanSpecialization, separate from the graphics scratch, holds
 * the constants until vkCreateComputePipelines returns. A failed creation leaves pipeline_ null.
 */
#include "vulkan_pipeline.hpp"

#include "vulkan_check.hpp"
#include "vulkan_device.hpp"
#include "vulkan_pipeline_layout.hpp"
#include "vulkan_shader.hpp"

namespace tessel {
namespace {

thread_local VulkanSpecialization computeSpecialization;

}  // namespace

const VkSpecializationInfo* VulkanSpecialization::fill(const RenderSpecConstant* constants, std::uint32_t count) {
    entries.clear();
    data.clear();
    // The arrays are emptied even with no constants, so an earlier fill's data never carries over.
    if (count == 0) return nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each constant takes one 4-byte word at offset 4 × i, so three constants give offsets 0,
        // 4 and 8 and a data size of 12.
        entries.push_back({constants[i].index, 4 * i, 4});
        data.push_back(constants[i].value);
    }
    info = {count, entries.data(), 4 * std::size_t{count}, data.data()};
    return &info;
}

VulkanComputePipeline::VulkanComputePipeline(VulkanDevice* device, const RenderComputePipelineDesc& desc)
    : VulkanPipeline(device, VulkanPipelineKind::COMPUTE) {
    // computeShader and pipelineLayout must be non-null Vulkan objects, because both casts are
    // unchecked.
    const auto* shader = static_cast<const VulkanShader*>(desc.computeShader);
    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = shader->module();
    info.stage.pName = shader->entryPointName().c_str();
    info.stage.pSpecializationInfo = computeSpecialization.fill(desc.specConstants, desc.specConstantsCount);
    info.layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout)->layout();
    if (!vkSucceeded(vkCreateComputePipelines(device->device(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline_),
                     "vkCreateComputePipelines")) {
        pipeline_ = VK_NULL_HANDLE;
    }
}

VulkanComputePipeline::~VulkanComputePipeline() {
    if (pipeline_ != VK_NULL_HANDLE) vkDestroyPipeline(device_->device(), pipeline_, nullptr);
}

}  // namespace tessel
