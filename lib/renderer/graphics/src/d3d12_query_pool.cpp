/*
 * Makes a timestamp query heap and a readback buffer with 8 bytes per query. It then reads the
 * buffer back and turns each raw tick value into nanoseconds using the device's timestamp
 * frequency.
 */
#include "d3d12_query_pool.hpp"

#include <cstring>

#include "d3d12_check.hpp"
#include "d3d12_device.hpp"

namespace tessel {

std::uint64_t timestampNanoseconds(std::uint64_t ticks, std::uint64_t frequency) {
    // Divides in double before scaling, e.g. 3000 ticks at 1000000 Hz gives 0.003 s, that is
    // 3000000 ns.
    return static_cast<std::uint64_t>(static_cast<double>(ticks) / static_cast<double>(frequency) * 1000000000.0);
}

D3D12QueryPool::D3D12QueryPool(D3D12Device* device, std::uint32_t queryCount) : device_(device) {
    D3D12_QUERY_HEAP_DESC desc{};
    desc.Type = D3D12_QUERY_HEAP_TYPE_TIMESTAMP;
    desc.Count = queryCount;
    desc.NodeMask = 0;
    const HRESULT result =
        device->device()->CreateQueryHeap(&desc, IID_ID3D12QueryHeap, reinterpret_cast<void**>(&queryHeap_));
    if (FAILED(result)) {
        reportD3D12Failure("CreateQueryHeap", result);
        queryHeap_ = nullptr;
        // Returning here leaves no readback buffer and an empty results list, so queryResults does
        // nothing and getCount gives 0.
        return;
    }
    RenderBufferDesc readback;
    readback.size = 8ull * queryCount;
    readback.heapType = RenderHeapType::READBACK;
    readbackBuffer_ = device->createBuffer(readback);
    results_.assign(queryCount, 0);
}

D3D12QueryPool::~D3D12QueryPool() {
    releaseCom(queryHeap_);
    readbackBuffer_.reset();
}

void D3D12QueryPool::queryResults() {
    if (readbackBuffer_ == nullptr || results_.empty()) return;
    const void* ticks = readbackBuffer_->map(0, nullptr);
    if (ticks == nullptr) return;
    std::memcpy(results_.data(), ticks, results_.size() * sizeof(std::uint64_t));
    readbackBuffer_->unmap(0, nullptr);
    const std::uint64_t frequency = device_->timestampFrequency();
    // Converted in place, so after the call the results hold nanoseconds, not ticks.
    for (std::uint64_t& value : results_) value = timestampNanoseconds(value, frequency);
}

}  // namespace tessel
