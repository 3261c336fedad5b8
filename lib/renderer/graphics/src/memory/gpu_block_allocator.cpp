/*
 * Implements the shared allocator core. A request goes to a pool's blocks, to the shared blocks of
 * its memory type, or to a dedicated block of its own, and each block's BlockSuballocator picks
 * the offset. Public calls that touch blocks hold mutex_, while the back end's virtual hooks make,
 * free and map the API memory. Freeing can hand a block back through releaseBlockIfSpare. Mapping
 * is counted per block, so allocations that share a block share one mapping.
 */
#include "memory/gpu_block_allocator.hpp"

#include <algorithm>

namespace tessel {

// pool is null for shared blocks; mapped is valid only while mapCount is above zero.
struct GpuMemoryBlock {
    void* memory = nullptr;
    std::uint32_t memoryType = 0;
    BlockSuballocator space;
    GpuMemoryPool* pool = nullptr;
    bool dedicated = false;
    std::uint32_t mapCount = 0;
    std::uint8_t* mapped = nullptr;
};

struct GpuMemoryPool {
    GpuPoolDesc desc;
    std::uint64_t blockSize = 0;
    std::vector<std::unique_ptr<GpuMemoryBlock>> blocks;
};

void* GpuAllocation::nativeMemory() const { return block ? block->memory : nullptr; }
const GpuMemoryPool* GpuAllocation::pool() const { return block ? block->pool : nullptr; }
bool GpuAllocation::dedicated() const { return block && block->dedicated; }

GpuBlockAllocator::GpuBlockAllocator(std::uint32_t memoryTypeCount, std::uint64_t granularity)
    : granularity_(std::max<std::uint64_t>(granularity, 1)), blocksByType_(memoryTypeCount) {}

GpuBlockAllocator::~GpuBlockAllocator() = default;

// Goes through freeBlock, a virtual hook, so it must run from the derived destructor while that
// class is still whole; afterwards no block or pool remains.
void GpuBlockAllocator::releaseAll() {
    const auto release = [this](std::vector<std::unique_ptr<GpuMemoryBlock>>& blocks) {
        for (auto& block : blocks) freeBlock(block->memory);
        blocks.clear();
    };
    for (auto& blocks : blocksByType_) release(blocks);
    for (auto& pool : pools_) release(pool->blocks);
    pools_.clear();
    release(dedicatedBlocks_);
}

std::int32_t GpuBlockAllocator::createPool(const GpuPoolDesc& desc, GpuMemoryPool** pool) {
    if (!memoryTypeExists(desc.memoryType)) return failureResult(Failure::NO_MEMORY_TYPE);
    auto made = std::make_unique<GpuMemoryPool>();
    made->desc = desc;
    made->blockSize = blockSize(desc.memoryType);
    // Each minimum block is made up front. If one fails, the ones already made are freed and the
    // hook's result is returned, and *pool is not written.
    for (std::uint32_t i = 0; i < desc.minBlockCount; ++i) {
        void* memory = nullptr;
        const std::int32_t result = allocateBlock(made->blockSize, desc.memoryType, nullptr, &memory);
        if (result != 0) {
            for (auto& block : made->blocks) freeBlock(block->memory);
            return result;
        }
        made->blocks.push_back(std::make_unique<GpuMemoryBlock>(GpuMemoryBlock{
            memory, desc.memoryType, BlockSuballocator(made->blockSize, granularity_, desc.linear), made.get()}));
    }
    // Only registration is locked; until then the blocks are in no list that another thread can
    // reach.
    std::lock_guard lock(mutex_);
    *pool = made.get();
    pools_.push_back(std::move(made));
    return 0;
}

void GpuBlockAllocator::destroyPool(GpuMemoryPool* pool) {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(pools_.begin(), pools_.end(), [pool](const auto& p) { return p.get() == pool; });
    if (found == pools_.end()) return;
    for (auto& block : pool->blocks) freeBlock(block->memory);
    pools_.erase(found);
}

std::size_t GpuBlockAllocator::blockCount(const GpuMemoryPool* pool) {
    std::lock_guard lock(mutex_);
    return pool->blocks.size();
}

std::uint32_t GpuBlockAllocator::poolMemoryType(const GpuMemoryPool* pool) { return pool->desc.memoryType; }

std::size_t GpuBlockAllocator::sharedBlockCount(std::uint32_t memoryType) {
    std::lock_guard lock(mutex_);
    return memoryType < blocksByType_.size() ? blocksByType_[memoryType].size() : 0;
}

std::int32_t GpuBlockAllocator::allocate(const GpuBlockRequest& request, GpuAllocation* allocation) {
    GpuMemoryPool* pool = request.pool;
    if (request.size == 0) return failureResult(Failure::EMPTY_REQUEST);
    // A memory type at or past the count given at construction fails here, before the lock is
    // taken.
    if (request.memoryType >= blocksByType_.size()) return failureResult(Failure::NO_MEMORY_TYPE);

    std::lock_guard lock(mutex_);
    // The dedicated flag wins even when a pool is named, and the dedicated block keeps that pool
    // pointer.
    if (request.dedicated) return allocateDedicated(request, allocation);
    if (pool != nullptr) {
        return allocateFromBlocks(pool->blocks, pool->blockSize, pool->desc.maxBlockCount, pool->desc.linear, request,
                                  allocation);
    }
    const std::uint64_t size = blockSize(request.memoryType);
    // Outside pools, a request above half the block size gets its own block: with a 64-byte block,
    // 33 does and 32 shares one. The pool pointer is cleared for it.
    if (request.size > size / 2) {
        GpuBlockRequest alone = request;
        alone.pool = nullptr;
        return allocateDedicated(alone, allocation);
    }
    // Shared blocks have no count limit and are never linear.
    return allocateFromBlocks(blocksByType_[request.memoryType], size, 0, false, request, allocation);
}

std::int32_t GpuBlockAllocator::allocateDedicated(const GpuBlockRequest& request, GpuAllocation* allocation) {
    void* memory = nullptr;
    const std::int32_t result = allocateBlock(request.size, request.memoryType, request.dedicatedFor, &memory);
    if (result != 0) return result;
    auto block = std::make_unique<GpuMemoryBlock>(
        GpuMemoryBlock{memory, request.memoryType, BlockSuballocator(request.size, 1, false), request.pool, true});
    block->space.allocate(request.size, 1, request.tiling);
    *allocation = GpuAllocation{block.get(), 0, request.size};
    dedicatedBlocks_.push_back(std::move(block));
    return 0;
}

std::int32_t GpuBlockAllocator::allocateFromBlocks(std::vector<std::unique_ptr<GpuMemoryBlock>>& blocks,
                                                   std::uint64_t blockSize, std::uint32_t maxBlockCount, bool linear,
                                                   const GpuBlockRequest& request, GpuAllocation* allocation) {
    // A request bigger than a block can never fit, so no block is made for it.
    if (request.size > blockSize) return failureResult(Failure::OUT_OF_MEMORY);
    // First fit across the existing blocks, in creation order, before a new block is made.
    for (auto& block : blocks) {
        if (auto offset = block->space.allocate(request.size, request.alignment, request.tiling)) {
            *allocation = GpuAllocation{block.get(), *offset, request.size};
            return 0;
        }
    }
    if (maxBlockCount != 0 && blocks.size() >= maxBlockCount) return failureResult(Failure::OUT_OF_MEMORY);
    void* memory = nullptr;
    const std::int32_t result = allocateBlock(blockSize, request.memoryType, nullptr, &memory);
    if (result != 0) return result;
    auto block = std::make_unique<GpuMemoryBlock>(
        GpuMemoryBlock{memory, request.memoryType, BlockSuballocator(blockSize, granularity_, linear), request.pool});
    const auto offset = block->space.allocate(request.size, request.alignment, request.tiling);
    if (!offset) {
        freeBlock(memory);
        return failureResult(Failure::OUT_OF_MEMORY);
    }
    *allocation = GpuAllocation{block.get(), *offset, request.size};
    blocks.push_back(std::move(block));
    return 0;
}

void GpuBlockAllocator::free(GpuAllocation& allocation) {
    // An empty allocation is ignored, and the allocation is reset afterwards, so freeing it twice
    // does nothing.
    if (!allocation) return;
    std::lock_guard lock(mutex_);
    allocation.block->space.free(allocation.offset);
    releaseBlockIfSpare(allocation.block);
    allocation = GpuAllocation{};
}

// An empty block is kept while it is a pool's only way to its minimum block count, or
// the one spare block of its memory type; any other empty block goes back to the API.
void GpuBlockAllocator::releaseBlockIfSpare(GpuMemoryBlock* block) {
    if (!block->space.empty()) return;
    std::vector<std::unique_ptr<GpuMemoryBlock>>* owner;
    bool keep;
    if (block->dedicated) {
        owner = &dedicatedBlocks_;
        keep = false;
    } else if (block->pool != nullptr) {
        owner = &block->pool->blocks;
        // The count includes this block: with minBlockCount 2, an empty block among 2 stays and
        // among 3 it goes.
        keep = owner->size() <= block->pool->desc.minBlockCount;
    } else {
        owner = &blocksByType_[block->memoryType];
        // Kept only if no other empty block of the type exists, so at most one empty shared block
        // stays per type.
        keep = std::none_of(owner->begin(), owner->end(),
                            [block](const auto& other) { return other.get() != block && other->space.empty(); });
    }
    if (keep) return;
    freeBlock(block->memory);
    // Erasing destroys the block, so nothing may read it after this call; free clears the
    // allocation without touching it.
    owner->erase(std::find_if(owner->begin(), owner->end(), [block](const auto& b) { return b.get() == block; }));
}

std::int32_t GpuBlockAllocator::map(const GpuAllocation& allocation, void** data) {
    std::lock_guard lock(mutex_);
    GpuMemoryBlock& block = *allocation.block;
    // Only the first map of a block calls mapBlock, and later maps reuse its pointer; a failed
    // first map leaves the count at 0.
    if (block.mapCount == 0) {
        void* mapped = nullptr;
        const std::int32_t result = mapBlock(block.memory, &mapped);
        if (result != 0) return result;
        block.mapped = static_cast<std::uint8_t*>(mapped);
    }
    ++block.mapCount;
    *data = block.mapped + allocation.offset;
    return 0;
}

void GpuBlockAllocator::unmap(const GpuAllocation& allocation) {
    std::lock_guard lock(mutex_);
    GpuMemoryBlock& block = *allocation.block;
    // An unmap without a matching map is ignored; the last matching one unmaps the block.
    if (block.mapCount == 0) return;
    if (--block.mapCount == 0) {
        unmapBlock(block.memory);
        block.mapped = nullptr;
    }
}

}  // namespace tessel
