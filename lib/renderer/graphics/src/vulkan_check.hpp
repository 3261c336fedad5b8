#pragma once

#include <volk.h>

namespace tessel {

// True on success; otherwise prints "<call> failed with error code 0x<result>." to stderr.
bool vkSucceeded(VkResult result, const char* call);

}  // namespace tessel
