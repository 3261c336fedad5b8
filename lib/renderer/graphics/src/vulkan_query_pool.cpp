/*
 * Reads timestamp queries back as nanoseconds. The constructor creates a pool of queryCount
 * timestamp queries and sizes results_ only after that succeeds, so a failed pool reports a count
 * of zero. queryResults copies every query's 64-bit tick value into results_ and converts each one
 * in place with the device's timestamp period. getResults holds meaningful values only after
 * queryResults has run.
 */
#include "vulkan_query_pool.hpp"

#include "vulkan_check.hpp"
#include "vulkan_device.hpp"

namespace tessel {

std::uint64_t ticksToNanoseconds(std::uint64_t ticks, float timestampPeriod) {
    // With a period of 1.5 ns the factor is 98304, and 1000 ticks give 98,304,000 >> 16 = 1500 ns.
    // Any part of the period finer than 1/65536 is dropped here.
    const auto factor = static_cast<std::uint64_t>(static_cast<double>(timestampPeriod) * 65536.0);
    const unsigned __int128 product = static_cast<unsigned __int128>(ticks) * factor;
    return static_cast<std::uint64_t>(product >> 16);
}

VulkanQueryPool::VulkanQueryPool(VulkanDevice* device, std::uint32_t queryCount) : device_(device) {
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = queryCount;
    if (!vkSucceeded(vkCreateQueryPool(device->device(), &info, nullptr, &queryPool_), "vkCreateQueryPool")) {
        queryPool_ = VK_NULL_HANDLE;
        return;
    }
    results_.assign(queryCount, 0);
}

VulkanQueryPool::~VulkanQueryPool() {
    if (queryPool_ != VK_NULL_HANDLE) vkDestroyQueryPool(device_->device(), queryPool_, nullptr);
}

void VulkanQueryPool::queryResults() {
    if (results_.empty()) return;
    const std::size_t byteSize = results_.size() * sizeof(std::uint64_t);
    // Without the wait flag the call does not block, and it returns VK_NOT_READY if any query is
    // not yet available.
    const VkResult result = vkGetQueryPoolResults(device_->device(), queryPool_, 0, getCount(), byteSize,
                                                  results_.data(), sizeof(std::uint64_t), VK_QUERY_RESULT_64_BIT);
    if (!vkSucceeded(result, "vkGetQueryPoolResults")) return;
    const float period = device_->physicalDeviceProperties().limits.timestampPeriod;
    for (std::uint64_t& value : results_) value = ticksToNanoseconds(value, period);
}

}  // namespace tessel
