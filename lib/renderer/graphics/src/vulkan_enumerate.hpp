#pragma once
// The two-call enumeration pattern of Vulkan as one call returning a vector.

#include <volk.h>

#include <cstdint>
#include <vector>

namespace tessel {

template <typename T, typename Enumerate>
std::vector<T> enumerateVulkan(Enumerate enumerate) {
    std::uint32_t count = 0;
    enumerate(&count, nullptr);
    std::vector<T> items(count);
    enumerate(&count, items.data());
    items.resize(count);
    return items;
}

}  // namespace tessel
