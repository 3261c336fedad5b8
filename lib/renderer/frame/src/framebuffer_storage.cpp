#include "lumora/frame/framebuffer_storage.hpp"

#include "lumora/interpreter/rdram_view.hpp"

namespace Lumora {

void FramebufferStorage::store(std::uint32_t pairIndex, std::uint32_t address, const RDRAMView& rdram,
                               std::uint32_t requested) {
    const auto length = static_cast<std::uint32_t>(rdram.insideLength(address, requested));
    const std::uint32_t offset = size_;
    // Offsets are 32-bit: a store that would pass 4 GiB of saved bytes is not kept.
    const std::uint64_t end = std::uint64_t{offset} + length;
    if (end > 0xFFFFFFFFu) return;
    size_ = static_cast<std::uint32_t>(end);
    if (bytes_.size() < size_) bytes_.resize(std::uint64_t{size_} * 3 / 2);
    rdram.copyStoredBytes(address, bytes_.data() + offset, length);
    records_.push_back({pairIndex, address, offset, length});
}

const StoredFramebuffer* FramebufferStorage::find(std::uint32_t pairIndex, std::uint32_t address) const {
    for (auto record = records_.rbegin(); record != records_.rend(); ++record) {
        if (record->address == address && record->pairIndex <= pairIndex) return &*record;
    }
    return nullptr;
}

void FramebufferStorage::reset() {
    size_ = 0;
    records_.clear();
}

}  // namespace Lumora
