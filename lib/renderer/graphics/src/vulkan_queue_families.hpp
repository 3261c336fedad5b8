#pragma once

#include <volk.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tessel {

// Family indices for DIRECT, COMPUTE and COPY queues, in that order.
using QueueFamilyChoice = std::array<std::uint32_t, 3>;

// Each kind takes the most specialised family that can serve it: the fewest flags, then
// the most queues, then one no earlier kind took. Family 0 when none qualifies.
QueueFamilyChoice chooseQueueFamilies(const std::vector<VkQueueFamilyProperties>& families);

}  // namespace tessel
