#pragma once
// Places allocations inside one block of device memory. Linear resources (buffers and
// linear images) and optimal images never share a page of the device's buffer-image
// granularity.

#include <cstdint>
#include <map>
#include <optional>

namespace tessel {

enum class ResourceTiling : std::uint8_t { LINEAR, OPTIMAL };

class BlockSuballocator {
public:
    // A linear block only places new allocations after the highest live one; its space is
    // reused as the allocations at its top are freed.
    BlockSuballocator(std::uint64_t size, std::uint64_t granularity, bool linear);

    // The offset of the new allocation, or none when it does not fit.
    std::optional<std::uint64_t> allocate(std::uint64_t size, std::uint64_t alignment, ResourceTiling tiling);
    void free(std::uint64_t offset);

    bool empty() const { return used_.empty(); }
    std::uint64_t size() const { return size_; }

private:
    struct Range {
        std::uint64_t size;
        ResourceTiling tiling;
    };
    using Ranges = std::map<std::uint64_t, Range>;

    // Where an allocation fits between `previous` and `next` (either may be end()).
    std::optional<std::uint64_t> fitBetween(Ranges::const_iterator previous, Ranges::const_iterator next,
                                            std::uint64_t size, std::uint64_t alignment, ResourceTiling tiling) const;
    bool samePage(std::uint64_t lastByteOfFirst, std::uint64_t firstByteOfSecond) const;

    Ranges used_;  // by offset
    std::uint64_t size_;
    std::uint64_t granularity_;
    bool linear_;
};

}  // namespace tessel
