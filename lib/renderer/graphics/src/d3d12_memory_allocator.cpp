/*
 * Connects Direct3D 12 heaps to the generic block allocator. Every heap kind and resource category
 * pair is one memory type of the core, numbered `kind * 4 + category`. When the core needs a
 * block, `allocateBlock` turns the number back into heap properties and heap flags and creates an
 * ID3D12Heap. `createResource` either makes a committed resource directly, or asks the core for a
 * range of a heap and places the resource at that offset, freeing the range again if placement
 * fails.
 */
#include "d3d12_memory_allocator.hpp"

#include "d3d12_check.hpp"

namespace tessel {

namespace {

// These two counts must match the members of D3D12ResourceCategory and D3D12HeapKind, or the
// memory type numbering overlaps.
constexpr std::uint32_t categoryCount = 4;
constexpr std::uint32_t kindCount = 5;
// Placed resources start on 64 KiB; multisampled textures are always committed.
constexpr std::uint64_t placementAlignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;

D3D12_HEAP_FLAGS heapFlagsOf(D3D12ResourceCategory category) {
    switch (category) {
        case D3D12ResourceCategory::BUFFER:
            return D3D12_HEAP_FLAG_ALLOW_ONLY_BUFFERS;
        case D3D12ResourceCategory::TARGET_TEXTURE:
            return D3D12_HEAP_FLAG_ALLOW_ONLY_RT_DS_TEXTURES;
        case D3D12ResourceCategory::TEXTURE:
            return D3D12_HEAP_FLAG_ALLOW_ONLY_NON_RT_DS_TEXTURES;
        case D3D12ResourceCategory::ANY:
            break;
    }
    // ANY heaps get no restriction flag, so they may hold buffers and every kind of texture.
    return D3D12_HEAP_FLAG_NONE;
}

}  // namespace

D3D12HeapKind heapKindOf(RenderHeapType heapType, bool umaPool) {
    switch (heapType) {
        case RenderHeapType::UPLOAD:
            return D3D12HeapKind::UPLOAD;
        case RenderHeapType::READBACK:
            return D3D12HeapKind::READBACK;
        case RenderHeapType::GPU_UPLOAD:
            return umaPool ? D3D12HeapKind::UMA_UPLOAD : D3D12HeapKind::GPU_UPLOAD;
        // DEFAULT and any heap type not listed above both map to the DEFAULT kind.
        default:
            return D3D12HeapKind::DEFAULT;
    }
}

// Never returns ANY. A texture that can be a render target or depth-stencil goes to
// TARGET_TEXTURE, and any other texture goes to TEXTURE.
D3D12ResourceCategory categoryOf(const D3D12_RESOURCE_DESC& desc) {
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) return D3D12ResourceCategory::BUFFER;
    if ((desc.Flags & (D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL)) != 0) {
        return D3D12ResourceCategory::TARGET_TEXTURE;
    }
    return D3D12ResourceCategory::TEXTURE;
}

D3D12MemoryAllocator::D3D12MemoryAllocator(ID3D12Device* device)
    : GpuBlockAllocator(kindCount * categoryCount, placementAlignment), device_(device) {}

D3D12MemoryAllocator::~D3D12MemoryAllocator() { releaseAll(); }

std::uint32_t D3D12MemoryAllocator::memoryTypeOf(D3D12HeapKind kind, D3D12ResourceCategory category) {
    // For example, UPLOAD (1) with TEXTURE (2) gives 1 * 4 + 2 = 6. `allocateBlock` recovers 6 / 4
    // = 1 and 6 % 4 = 2.
    return static_cast<std::uint32_t>(kind) * categoryCount + static_cast<std::uint32_t>(category);
}

bool D3D12MemoryAllocator::memoryTypeExists(std::uint32_t memoryType) const {
    return memoryType < kindCount * categoryCount;
}

D3D12_HEAP_PROPERTIES D3D12MemoryAllocator::heapProperties(D3D12HeapKind kind) const {
    D3D12_HEAP_PROPERTIES properties{};
    switch (kind) {
        case D3D12HeapKind::DEFAULT:
            properties.Type = D3D12_HEAP_TYPE_DEFAULT;
            break;
        case D3D12HeapKind::UPLOAD:
            properties.Type = D3D12_HEAP_TYPE_UPLOAD;
            break;
        case D3D12HeapKind::READBACK:
            properties.Type = D3D12_HEAP_TYPE_READBACK;
            break;
        case D3D12HeapKind::GPU_UPLOAD:
            properties.Type = D3D12_HEAP_TYPE_GPU_UPLOAD;
            break;
        case D3D12HeapKind::UMA_UPLOAD:
            // UMA devices take the custom properties that device reports for UPLOAD memory on node
            // mask 0.
            properties = device_->GetCustomHeapProperties(0, D3D12_HEAP_TYPE_UPLOAD);
            break;
    }
    return properties;
}

std::int32_t D3D12MemoryAllocator::allocateBlock(std::uint64_t size, std::uint32_t memoryType, const void* dedicatedFor,
                                                 void** memory) {
    (void)dedicatedFor;
    D3D12_HEAP_DESC desc{};
    desc.SizeInBytes = size;
    // The division and remainder undo `memoryTypeOf`, so the heap matches the kind and category
    // that the memory type was chosen for.
    desc.Properties = heapProperties(static_cast<D3D12HeapKind>(memoryType / categoryCount));
    desc.Alignment = placementAlignment;
    desc.Flags = heapFlagsOf(static_cast<D3D12ResourceCategory>(memoryType % categoryCount));
    ID3D12Heap* heap = nullptr;
    const HRESULT result = device_->CreateHeap(&desc, IID_ID3D12Heap, reinterpret_cast<void**>(&heap));
    *memory = SUCCEEDED(result) ? heap : nullptr;
    // Returns 0 on success and the failing HRESULT otherwise; `*memory` is null on failure.
    return SUCCEEDED(result) ? 0 : result;
}

void D3D12MemoryAllocator::freeBlock(void* memory) {
    if (memory != nullptr) static_cast<ID3D12Heap*>(memory)->Release();
}

// Heaps are not mapped: their resources are.
std::int32_t D3D12MemoryAllocator::mapBlock(void*, void** data) {
    *data = nullptr;
    // The core learns through E_NOTIMPL that blocks cannot be mapped as a whole.
    return E_NOTIMPL;
}

void D3D12MemoryAllocator::unmapBlock(void*) {}

std::int32_t D3D12MemoryAllocator::failureResult(Failure failure) const {
    // Out-of-memory becomes E_OUTOFMEMORY, and every other core failure becomes E_INVALIDARG.
    return failure == Failure::OUT_OF_MEMORY ? E_OUTOFMEMORY : E_INVALIDARG;
}

HRESULT D3D12MemoryAllocator::createPool(D3D12HeapKind kind, const RenderPoolDesc& desc, GpuMemoryPool** pool) {
    GpuPoolDesc poolDesc;
    // A pool that is not buffer-only uses the ANY category, so its heaps can take resources of any
    // category.
    poolDesc.memoryType =
        memoryTypeOf(kind, desc.allowOnlyBuffers ? D3D12ResourceCategory::BUFFER : D3D12ResourceCategory::ANY);
    poolDesc.minBlockCount = desc.minBlockCount;
    poolDesc.maxBlockCount = desc.maxBlockCount;
    poolDesc.linear = desc.useLinearAlgorithm;
    return GpuBlockAllocator::createPool(poolDesc, pool);
}

HRESULT D3D12MemoryAllocator::createResource(const D3D12ResourceRequest& request, GpuAllocation* allocation,
                                             ID3D12Resource** resource) {
    *resource = nullptr;
    *allocation = GpuAllocation{};
    const D3D12_RESOURCE_DESC& desc = *request.desc;
    const bool multisampled = desc.SampleDesc.Count > 1;
    // Committed resources bypass the core entirely and are created with no heap flags, so the
    // allocation stays empty.
    if (request.committed || multisampled) {
        const D3D12_HEAP_PROPERTIES properties = heapProperties(request.heapKind);
        return device_->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, request.initialState,
                                                request.clearValue, IID_ID3D12Resource,
                                                reinterpret_cast<void**>(resource));
    }

    D3D12_RESOURCE_ALLOCATION_INFO info = device_->GetResourceAllocationInfo(0, 1, &desc);
    // A size of UINT64_MAX is how the device reports a description it cannot allocate.
    if (info.SizeInBytes == UINT64_MAX) return E_INVALIDARG;
    GpuBlockRequest block;
    block.size = info.SizeInBytes;
    // An alignment of 0 is raised to 1 so the core always gets a nonzero alignment.
    block.alignment = std::max<std::uint64_t>(info.Alignment, 1);
    block.memoryType =
        request.pool != nullptr ? poolMemoryType(request.pool) : memoryTypeOf(request.heapKind, categoryOf(desc));
    // Buffers and row-major textures count as linear, and every other layout as optimal.
    block.tiling = desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER || desc.Layout == D3D12_TEXTURE_LAYOUT_ROW_MAJOR
                       ? ResourceTiling::LINEAR
                       : ResourceTiling::OPTIMAL;
    block.pool = request.pool;
    HRESULT result = allocate(block, allocation);
    if (FAILED(result)) return result;
    result = device_->CreatePlacedResource(static_cast<ID3D12Heap*>(allocation->nativeMemory()), allocation->offset,
                                           &desc, request.initialState, request.clearValue, IID_ID3D12Resource,
                                           reinterpret_cast<void**>(resource));
    if (FAILED(result)) {
        *resource = nullptr;
        // The heap range is handed back so a failed placement does not hold any memory.
        free(*allocation);
    }
    return result;
}

}  // namespace tessel
