/*
 * Places allocations first-fit in the gaps of an offset-ordered map of live ranges, or only after
 * the last range in a linear block. fitBetween checks each gap and moves the offset to a
 * granularity boundary when it sits next to a range of the other tiling.
 */
#include "memory/block_suballocator.hpp"

namespace tessel {
namespace {

std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    // Rounds up to a multiple; alignments 0 and 1 leave the value as it is, so 13 with 8 gives 16.
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

}  // namespace

BlockSuballocator::BlockSuballocator(std::uint64_t size, std::uint64_t granularity, bool linear)
    : size_(size), granularity_(granularity == 0 ? 1 : granularity), linear_(linear) {}

bool BlockSuballocator::samePage(std::uint64_t lastByteOfFirst, std::uint64_t firstByteOfSecond) const {
    return lastByteOfFirst / granularity_ == firstByteOfSecond / granularity_;
}

std::optional<std::uint64_t> BlockSuballocator::fitBetween(Ranges::const_iterator previous, Ranges::const_iterator next,
                                                           std::uint64_t size, std::uint64_t alignment,
                                                           ResourceTiling tiling) const {
    std::uint64_t offset = 0;
    if (previous != used_.end()) {
        const std::uint64_t previousEnd = previous->first + previous->second.size;
        offset = alignUp(previousEnd, alignment);
        if (previous->second.tiling != tiling && samePage(previousEnd - 1, offset)) {
            // For example, a previous range ends at 1000 and alignment 256 gives 1024; with
            // granularity 4096, bytes 999 and 1024 share page 0, so the offset moves to 4096.
            offset = alignUp(alignUp(offset, granularity_), alignment);
        }
    }
    const std::uint64_t limit = next != used_.end() ? next->first : size_;
    // Compared by subtraction, so offset plus size cannot overflow.
    if (offset > limit || size > limit - offset) return std::nullopt;
    if (next != used_.end() && next->second.tiling != tiling && samePage(offset + size - 1, next->first)) {
        return std::nullopt;
    }
    return offset;
}

std::optional<std::uint64_t> BlockSuballocator::allocate(std::uint64_t size, std::uint64_t alignment,
                                                         ResourceTiling tiling) {
    if (size == 0 || size > size_) return std::nullopt;
    std::optional<std::uint64_t> offset;
    if (linear_) {
        offset = fitBetween(used_.empty() ? used_.end() : std::prev(used_.end()), used_.end(), size, alignment, tiling);
    } else {
        auto previous = used_.end();
        for (auto next = used_.begin();; ++next) {
            offset = fitBetween(previous, next, size, alignment, tiling);
            if (offset || next == used_.end()) break;
            previous = next;
        }
    }
    if (offset) used_.emplace(*offset, Range{size, tiling});
    return offset;
}

void BlockSuballocator::free(std::uint64_t offset) { used_.erase(offset); }

}  // namespace tessel
