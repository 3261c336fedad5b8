#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d12_headers.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Device;

// Timestamps, resolved by the command lists into a readback buffer at 8 bytes a query.
class D3D12QueryPool final : public RenderQueryPool {
public:
    D3D12QueryPool(D3D12Device* device, std::uint32_t queryCount);
    ~D3D12QueryPool() override;

    void queryResults() override;
    const std::uint64_t* getResults() const override { return results_.data(); }
    std::uint32_t getCount() const override { return static_cast<std::uint32_t>(results_.size()); }

    ID3D12QueryHeap* queryHeap() const { return queryHeap_; }
    RenderBuffer* readbackBuffer() const { return readbackBuffer_.get(); }

private:
    D3D12Device* device_;
    ID3D12QueryHeap* queryHeap_ = nullptr;
    std::vector<std::uint64_t> results_;
    std::unique_ptr<RenderBuffer> readbackBuffer_;
};

// Ticks of a queue's timestamp counter in nanoseconds.
std::uint64_t timestampNanoseconds(std::uint64_t ticks, std::uint64_t frequency);

}  // namespace tessel
