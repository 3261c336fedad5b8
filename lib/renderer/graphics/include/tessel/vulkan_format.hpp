#pragma once
// Vulkan equivalents of the render formats.

#include <volk.h>

#include "tessel/render_format.hpp"

namespace tessel {

// VK_FORMAT_UNDEFINED for UNKNOWN and values outside the enumeration; a TYPELESS format
// takes the float or UNORM member of its family.
VkFormat toVk(RenderFormat format);

}  // namespace tessel
