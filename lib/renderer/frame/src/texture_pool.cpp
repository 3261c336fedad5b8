#include "lumora/frame/texture_pool.hpp"

namespace Lumora {

std::uint32_t TexturePool::create(const tessel::RenderTextureDesc& desc, std::uint64_t uploadSize) {
    const std::uint32_t id = nextId_++;
    Entry& entry = entries_[id];
    entry.texture = device_->createTexture(desc);
    entry.upload = device_->createBuffer({uploadSize, tessel::RenderHeapType::UPLOAD});
    return id;
}

tessel::RenderTexture* TexturePool::texture(std::uint32_t id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.texture.get();
}

tessel::RenderBuffer* TexturePool::uploadBuffer(std::uint32_t id) const {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second.upload.get();
}

}  // namespace Lumora
