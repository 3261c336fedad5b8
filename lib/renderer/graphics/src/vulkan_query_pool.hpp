#pragma once

#include <volk.h>

#include <vector>

#include "tessel/render_interface.hpp"

namespace tessel {

class VulkanDevice;

// Tick counts become nanoseconds as (ticks * F) >> 16 with F = period * 65536, the
// product formed to 128 bits.
std::uint64_t ticksToNanoseconds(std::uint64_t ticks, float timestampPeriod);

class VulkanQueryPool final : public RenderQueryPool {
public:
    VulkanQueryPool(VulkanDevice* device, std::uint32_t queryCount);
    ~VulkanQueryPool() override;

    void queryResults() override;
    const std::uint64_t* getResults() const override { return results_.data(); }
    std::uint32_t getCount() const override { return static_cast<std::uint32_t>(results_.size()); }

    VkQueryPool queryPool() const { return queryPool_; }

private:
    VulkanDevice* device_;
    std::vector<std::uint64_t> results_;
    VkQueryPool queryPool_ = VK_NULL_HANDLE;
};

}  // namespace tessel
