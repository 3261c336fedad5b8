#pragma once
// Hands out contiguous runs of slots of one descriptor heap, best fit first: the smallest
// free run that fits, the one freed first among equals. Freed runs merge with their
// neighbours. The heap never grows.

#include <cstdint>
#include <map>
#include <mutex>

#include "d3d12_headers.hpp"

namespace tessel {

class D3D12DescriptorHeapAllocator {
public:
    static constexpr std::uint32_t INVALID_OFFSET = 0xFFFFFFFFu;

    // CBV_SRV_UAV and SAMPLER heaps are shader-visible.
    D3D12DescriptorHeapAllocator(ID3D12Device* device, std::uint32_t capacity, D3D12_DESCRIPTOR_HEAP_TYPE type);
    ~D3D12DescriptorHeapAllocator();
    D3D12DescriptorHeapAllocator(const D3D12DescriptorHeapAllocator&) = delete;
    D3D12DescriptorHeapAllocator& operator=(const D3D12DescriptorHeapAllocator&) = delete;

    // The offset of a free run of `count` slots, or INVALID_OFFSET.
    std::uint32_t allocate(std::uint32_t count);
    void free(std::uint32_t offset, std::uint32_t count);

    D3D12_CPU_DESCRIPTOR_HANDLE getCPUHandleAt(std::uint32_t slot) const;
    D3D12_GPU_DESCRIPTOR_HANDLE getGPUHandleAt(std::uint32_t slot) const;

    ID3D12DescriptorHeap* heap() const { return heap_; }
    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t freeCount() const;
    // Free runs as offset → count.
    std::map<std::uint32_t, std::uint32_t> freeRuns() const;

private:
    struct FreeRun;
    using RunsByOffset = std::map<std::uint32_t, FreeRun>;
    using RunsBySize = std::multimap<std::uint32_t, RunsByOffset::iterator>;
    struct FreeRun {
        std::uint32_t count;
        RunsBySize::iterator bySize;
    };

    void recordRun(std::uint32_t offset, std::uint32_t count);
    void removeRun(RunsByOffset::iterator run);

    ID3D12DescriptorHeap* heap_ = nullptr;
    std::uint32_t capacity_;
    std::uint32_t freeCount_ = 0;
    std::uint32_t increment_ = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart_{};
    D3D12_GPU_DESCRIPTOR_HANDLE gpuStart_{};
    RunsByOffset byOffset_;
    RunsBySize bySize_;
    mutable std::mutex mutex_;
};

}  // namespace tessel
