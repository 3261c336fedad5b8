/*
 * Creates a shader module from caller-supplied code, with the size given in bytes. The entry-point
 * name and format are kept beside it without being used here. A failed creation leaves module_
 * null, which the destructor checks before destroying.
 */
#include "vulkan_shader.hpp"

#include "vulkan_check.hpp"
#include "vulkan_device.hpp"

namespace tessel {

VulkanShader::VulkanShader(VulkanDevice* device, const void* data, std::uint64_t size, const char* entryPointName,
                           RenderShaderFormat format)
    : entryPointName_(entryPointName != nullptr ? entryPointName : ""), device_(device), format_(format) {
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = size;
    info.pCode = static_cast<const std::uint32_t*>(data);
    if (!vkSucceeded(vkCreateShaderModule(device->device(), &info, nullptr, &module_), "vkCreateShaderModule")) {
        module_ = VK_NULL_HANDLE;
    }
}

VulkanShader::~VulkanShader() {
    if (module_ != VK_NULL_HANDLE) vkDestroyShaderModule(device_->device(), module_, nullptr);
}

}  // namespace tessel
