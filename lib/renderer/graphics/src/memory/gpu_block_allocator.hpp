#pragma once
// The allocator core that both back ends share: large blocks of a graphics API's memory,
// each shared by many allocations that a BlockSuballocator places, blocks of their own for
// dedicated allocations, pools of blocks with their own limits, and mapping counted per
// block so that several allocations of one block can be mapped at once. The API's memory
// is opaque here; a back end derives from the core and makes, frees and maps it.
//
// Results are the API's own: 0 for success, and the codes the back end names for the
// core's own failures.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "memory/block_suballocator.hpp"

namespace tessel {

struct GpuMemoryPool;
struct GpuMemoryBlock;

struct GpuAllocation {
    GpuMemoryBlock* block = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;

    explicit operator bool() const { return block != nullptr; }
    // The API's memory object of the block.
    void* nativeMemory() const;
    const GpuMemoryPool* pool() const;
    bool dedicated() const;
};

struct GpuPoolDesc {
    std::uint32_t memoryType = 0;
    std::uint32_t minBlockCount = 0;
    std::uint32_t maxBlockCount = 0;  // 0: no limit
    bool linear = false;
};

// One allocation's needs, its memory type already chosen.
struct GpuBlockRequest {
    std::uint64_t size = 0;
    std::uint64_t alignment = 1;
    std::uint32_t memoryType = 0;
    ResourceTiling tiling = ResourceTiling::LINEAR;
    GpuMemoryPool* pool = nullptr;
    bool dedicated = false;
    // Handed to allocateBlock for a dedicated block: the resource it is for, or null.
    const void* dedicatedFor = nullptr;
};

class GpuBlockAllocator {
public:
    GpuBlockAllocator(const GpuBlockAllocator&) = delete;
    GpuBlockAllocator& operator=(const GpuBlockAllocator&) = delete;

    std::int32_t createPool(const GpuPoolDesc& desc, GpuMemoryPool** pool);
    void destroyPool(GpuMemoryPool* pool);
    std::size_t blockCount(const GpuMemoryPool* pool);
    static std::uint32_t poolMemoryType(const GpuMemoryPool* pool);
    // Blocks shared by allocations of the memory type outside pools.
    std::size_t sharedBlockCount(std::uint32_t memoryType);

    // A request larger than half a block, or marked dedicated, gets a block of its own.
    std::int32_t allocate(const GpuBlockRequest& request, GpuAllocation* allocation);
    void free(GpuAllocation& allocation);
    std::int32_t map(const GpuAllocation& allocation, void** data);
    void unmap(const GpuAllocation& allocation);

protected:
    enum class Failure { NO_MEMORY_TYPE, OUT_OF_MEMORY, EMPTY_REQUEST };

    GpuBlockAllocator(std::uint32_t memoryTypeCount, std::uint64_t granularity);
    // The derived class frees every block left: its destructor calls releaseAll.
    virtual ~GpuBlockAllocator();
    void releaseAll();

    virtual std::uint64_t blockSize(std::uint32_t memoryType) const = 0;
    virtual bool memoryTypeExists(std::uint32_t memoryType) const = 0;
    virtual std::int32_t allocateBlock(std::uint64_t size, std::uint32_t memoryType, const void* dedicatedFor,
                                       void** memory) = 0;
    virtual void freeBlock(void* memory) = 0;
    virtual std::int32_t mapBlock(void* memory, void** data) = 0;
    virtual void unmapBlock(void* memory) = 0;
    virtual std::int32_t failureResult(Failure failure) const = 0;

    std::uint64_t granularity() const { return granularity_; }
    // Blocks are mapped under this lock; a derived class binds resources to a block under it too,
    // since a bind reads the block's memory object while a map on another thread writes it.
    std::unique_lock<std::mutex> lockBlocks() { return std::unique_lock<std::mutex>(mutex_); }

private:
    std::int32_t allocateDedicated(const GpuBlockRequest& request, GpuAllocation* allocation);
    std::int32_t allocateFromBlocks(std::vector<std::unique_ptr<GpuMemoryBlock>>& blocks, std::uint64_t blockSize,
                                    std::uint32_t maxBlockCount, bool linear, const GpuBlockRequest& request,
                                    GpuAllocation* allocation);
    void releaseBlockIfSpare(GpuMemoryBlock* block);

    std::uint64_t granularity_;
    std::mutex mutex_;
    std::vector<std::vector<std::unique_ptr<GpuMemoryBlock>>> blocksByType_;
    std::vector<std::unique_ptr<GpuMemoryBlock>> dedicatedBlocks_;
    std::vector<std::unique_ptr<GpuMemoryPool>> pools_;
};

}  // namespace tessel
