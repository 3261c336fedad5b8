// RDRAM hashes and saved copies of the tracked framebuffers. Their addresses and sizes come
// from display lists, so every byte is read through the checked view.

#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_storage.hpp"
#include "lumora/interpreter/rdram_view.hpp"

namespace Lumora {

void FramebufferManager::storeRAM(FramebufferStorage& storage, const RDRAMView& rdram, std::uint32_t id) const {
    for (const auto& [address, f] : framebuffers_) storage.store(id, f.address, rdram, f.drawnBytes);
}

void FramebufferManager::checkRAMHashes(const RDRAMView& rdram, std::vector<Framebuffer*>& changed, bool store) {
    changed.clear();
    for (auto& [address, f] : framebuffers_) {
        const std::uint64_t hash = rdram.hashStoredBytes(f.address, f.drawnBytes);
        if (hash == f.ramHash) continue;
        changed.push_back(&f);
        if (store) f.ramHash = hash;
    }
}

void FramebufferManager::updateRAMHashes(const RDRAMView& rdram) {
    for (auto& [address, f] : framebuffers_) {
        if (f.maxHeight != 0 && f.drawnBytes != 0) f.ramHash = rdram.hashStoredBytes(f.address, f.drawnBytes);
    }
}

}  // namespace Lumora
