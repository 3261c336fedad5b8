#pragma once
// The Direct3D 12 face of the allocator core: ID3D12Heap blocks that placed resources share,
// one heap kind per heap type and resource category (buffers, render and depth targets,
// other textures, which heaps of resource tier 1 keep apart), committed resources when a
// resource asks for one, and pools of heaps with their own limits.

#include <cstdint>

#include "d3d12_headers.hpp"
#include "memory/gpu_block_allocator.hpp"
#include "tessel/render_resource_types.hpp"

namespace tessel {

// ANY heaps hold every kind of resource (resource heap tier 2); only pools that do not ask
// for buffers alone use them.
enum class D3D12ResourceCategory : std::uint32_t { BUFFER, TARGET_TEXTURE, TEXTURE, ANY };

// The heap's memory: a heap type (DEFAULT, UPLOAD, READBACK or GPU_UPLOAD), or the custom
// properties of UPLOAD memory that a UMA device gives its GPU-upload pool.
enum class D3D12HeapKind : std::uint32_t { DEFAULT, UPLOAD, READBACK, GPU_UPLOAD, UMA_UPLOAD };

D3D12HeapKind heapKindOf(RenderHeapType heapType, bool umaPool);
D3D12ResourceCategory categoryOf(const D3D12_RESOURCE_DESC& desc);

struct D3D12ResourceRequest {
    const D3D12_RESOURCE_DESC* desc = nullptr;
    D3D12_RESOURCE_STATES initialState = D3D12_RESOURCE_STATE_COMMON;
    const D3D12_CLEAR_VALUE* clearValue = nullptr;
    D3D12HeapKind heapKind = D3D12HeapKind::DEFAULT;
    GpuMemoryPool* pool = nullptr;
    bool committed = false;
};

class D3D12MemoryAllocator final : public GpuBlockAllocator {
public:
    static constexpr std::uint64_t BLOCK_SIZE = 64ull << 20;

    explicit D3D12MemoryAllocator(ID3D12Device* device);
    ~D3D12MemoryAllocator() override;

    std::uint64_t blockSize(std::uint32_t) const override { return BLOCK_SIZE; }

    // The memory type of the core for a heap kind and category.
    static std::uint32_t memoryTypeOf(D3D12HeapKind kind, D3D12ResourceCategory category);

    // A committed resource, or one placed in a heap; the allocation is empty for a committed
    // one. Nothing is left behind on failure.
    HRESULT createResource(const D3D12ResourceRequest& request, GpuAllocation* allocation, ID3D12Resource** resource);
    // A pool of `allowOnlyBuffers` holds buffers alone in its heaps; any other holds every
    // kind of resource.
    HRESULT createPool(D3D12HeapKind kind, const RenderPoolDesc& desc, GpuMemoryPool** pool);

    // The properties a heap kind is made with.
    D3D12_HEAP_PROPERTIES heapProperties(D3D12HeapKind kind) const;

private:
    bool memoryTypeExists(std::uint32_t memoryType) const override;
    std::int32_t allocateBlock(std::uint64_t size, std::uint32_t memoryType, const void* dedicatedFor,
                               void** memory) override;
    void freeBlock(void* memory) override;
    std::int32_t mapBlock(void* memory, void** data) override;
    void unmapBlock(void* memory) override;
    std::int32_t failureResult(Failure failure) const override;

    ID3D12Device* device_;
};

}  // namespace tessel
