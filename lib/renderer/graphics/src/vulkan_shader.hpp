/*
 * Declares the Vulkan shader object: a module handle plus the entry-point name, held as its own
 * string copy, and the format, all read through accessors. The device pointer is used only to
 * destroy the module.
 */
#pragma once

#include <volk.h>

#include <string>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;

class VulkanShader final : public RenderShader {
public:
    VulkanShader(VulkanDevice* device, const void* data, std::uint64_t size, const char* entryPointName,
                 RenderShaderFormat format);
    ~VulkanShader() override;

    VkShaderModule module() const { return module_; }
    // Empty when no entry point was given.
    const std::string& entryPointName() const { return entryPointName_; }
    RenderShaderFormat format() const { return format_; }

private:
    // Null when module creation failed.
    VkShaderModule module_ = VK_NULL_HANDLE;
    std::string entryPointName_;
    VulkanDevice* device_;
    RenderShaderFormat format_;
};

}  // namespace tessel
