/*
 * Picks queue families for three kinds in order; each pass requires its kind's flags and scans
 * every family. Marks left by earlier passes only break the last tie, so two kinds may still share
 * a family. For example, take families 0 and 1, both graphics+compute+transfer with one queue
 * each. The direct pass takes 0. The compute pass finds an exact tie and takes 1, because 0 is
 * already taken.
 */
#include "vulkan_queue_families.hpp"

#include <bit>

namespace tessel {

QueueFamilyChoice chooseQueueFamilies(const std::vector<VkQueueFamilyProperties>& families) {
    constexpr std::array<VkQueueFlags, 3> neededFlags = {
        VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
        VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
        VK_QUEUE_TRANSFER_BIT,
    };
    std::vector<bool> taken(families.size(), false);
    QueueFamilyChoice choice{};
    for (std::size_t pass = 0; pass < neededFlags.size(); ++pass) {
        int chosen = -1;
        for (std::size_t i = 0; i < families.size(); ++i) {
            const VkQueueFamilyProperties& candidate = families[i];
            if ((candidate.queueFlags & neededFlags[pass]) != neededFlags[pass]) continue;
            if (chosen < 0) {
                chosen = static_cast<int>(i);
                continue;
            }
            const VkQueueFamilyProperties& current = families[chosen];
            const int candidateBits = std::popcount(candidate.queueFlags);
            const int currentBits = std::popcount(current.queueFlags);
            const bool better = candidateBits != currentBits                 ? candidateBits < currentBits
                                : candidate.queueCount != current.queueCount ? candidate.queueCount > current.queueCount
                                                                             : !taken[i] && taken[chosen];
            if (better) chosen = static_cast<int>(i);
        }
        choice[pass] = chosen < 0 ? 0 : static_cast<std::uint32_t>(chosen);
        // Guards an empty family list, where the fallback 0 is not an index into taken.
        if (choice[pass] < taken.size()) taken[choice[pass]] = true;
    }
    return choice;
}

}  // namespace tessel
