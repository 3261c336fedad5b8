/*
 * Reports failed Vulkan calls on stderr, printing the result code in hexadecimal.
 */
#include "vulkan_check.hpp"

#include <cstdint>
#include <cstdio>

namespace tessel {

bool vkSucceeded(VkResult result, const char* call) {
    if (result == VK_SUCCESS) return true;
    std::fprintf(stderr, "%s failed with error code 0x%X.\n", call, static_cast<std::uint32_t>(result));
    return false;
}

}  // namespace tessel
