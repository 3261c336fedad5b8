/*
 * Keeps the free slots of one D3D12 descriptor heap as runs, indexed two ways: byOffset_ maps a
 * start offset to its run, and bySize_ orders the same runs by length. Each run holds an iterator
 * to its bySize_ entry, so recordRun and removeRun always change both indices together. allocate
 * takes the smallest run of at least the asked length and puts back the unused tail, and free
 * merges the returned range with the runs directly before and after it. A mutex guards the runs
 * and freeCount_ in the public methods that touch them; the handle lookups take no lock.
 */
#include "d3d12_descriptor_heap_allocator.hpp"

#include "d3d12_check.hpp"

namespace tessel {

D3D12DescriptorHeapAllocator::D3D12DescriptorHeapAllocator(ID3D12Device* device, std::uint32_t capacity,
                                                           D3D12_DESCRIPTOR_HEAP_TYPE type)
    : capacity_(capacity) {
    const bool shaderVisible =
        type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV || type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    desc.Type = type;
    desc.NumDescriptors = capacity;
    desc.Flags = shaderVisible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    desc.NodeMask = 0;
    increment_ = device->GetDescriptorHandleIncrementSize(type);
    const HRESULT result =
        device->CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, reinterpret_cast<void**>(&heap_));
    // If creation fails, no run is recorded and freeCount_ stays 0, so every later allocate
    // returns INVALID_OFFSET.
    if (FAILED(result)) {
        reportD3D12Failure("CreateDescriptorHeap", result);
        heap_ = nullptr;
        return;
    }
    cpuStart_ = heap_->GetCPUDescriptorHandleForHeapStart();
    // Only shader-visible heaps have a GPU start; for RTV and DSV heaps gpuStart_ keeps its zero
    // value.
    if (shaderVisible) gpuStart_ = heap_->GetGPUDescriptorHandleForHeapStart();
    recordRun(0, capacity);
    freeCount_ = capacity;
}

D3D12DescriptorHeapAllocator::~D3D12DescriptorHeapAllocator() { releaseCom(heap_); }

void D3D12DescriptorHeapAllocator::recordRun(std::uint32_t offset, std::uint32_t count) {
    const auto run = byOffset_.emplace(offset, FreeRun{count, {}}).first;
    // A multimap inserts after the entries of an equal key, so equal sizes stay in the
    // order they were freed.
    run->second.bySize = bySize_.emplace(count, run);
}

void D3D12DescriptorHeapAllocator::removeRun(RunsByOffset::iterator run) {
    bySize_.erase(run->second.bySize);
    byOffset_.erase(run);
}

std::uint32_t D3D12DescriptorHeapAllocator::allocate(std::uint32_t count) {
    const std::lock_guard lock(mutex_);
    if (freeCount_ < count) return INVALID_OFFSET;
    // lower_bound gives the smallest size not below count. Example: runs {0:4, 10:2, 20:8} and
    // allocate(3) pick offset 0, record the tail 3:1 and return 0.
    const auto fit = bySize_.lower_bound(count);
    if (fit == bySize_.end()) return INVALID_OFFSET;
    const auto run = fit->second;
    const std::uint32_t offset = run->first;
    const std::uint32_t runCount = run->second.count;
    removeRun(run);
    if (runCount > count) recordRun(offset + count, runCount - count);
    freeCount_ -= count;
    return offset;
}

void D3D12DescriptorHeapAllocator::free(std::uint32_t offset, std::uint32_t count) {
    const std::lock_guard lock(mutex_);
    freeCount_ += count;
    std::uint32_t start = offset;
    std::uint32_t size = count;
    // next is the first run starting after offset. Erasing previous from the std::map leaves next
    // valid, so the second merge can still use it.
    auto next = byOffset_.upper_bound(offset);
    if (next != byOffset_.begin()) {
        const auto previous = std::prev(next);
        // Example: runs {0:2, 6:4} and free(2, 4) first join 0:2 into 0:6, then absorb 6:4,
        // leaving the single run 0:10.
        if (previous->first + previous->second.count == start) {
            start = previous->first;
            size += previous->second.count;
            removeRun(previous);
        }
    }
    if (next != byOffset_.end() && next->first == start + size) {
        size += next->second.count;
        removeRun(next);
    }
    recordRun(start, size);
}

D3D12_CPU_DESCRIPTOR_HANDLE D3D12DescriptorHeapAllocator::getCPUHandleAt(std::uint32_t slot) const {
    // No bounds check; the handle is the heap start plus slot times the device's increment size
    // for this heap type.
    return {cpuStart_.ptr + static_cast<SIZE_T>(slot) * increment_};
}

D3D12_GPU_DESCRIPTOR_HANDLE D3D12DescriptorHeapAllocator::getGPUHandleAt(std::uint32_t slot) const {
    return {gpuStart_.ptr + static_cast<UINT64>(slot) * increment_};
}

std::uint32_t D3D12DescriptorHeapAllocator::freeCount() const {
    const std::lock_guard lock(mutex_);
    return freeCount_;
}

std::map<std::uint32_t, std::uint32_t> D3D12DescriptorHeapAllocator::freeRuns() const {
    const std::lock_guard lock(mutex_);
    std::map<std::uint32_t, std::uint32_t> runs;
    // Builds a copy under the lock, so callers can read the result while other threads allocate.
    for (const auto& [offset, run] : byOffset_) runs.emplace(offset, run.count);
    return runs;
}

}  // namespace tessel
