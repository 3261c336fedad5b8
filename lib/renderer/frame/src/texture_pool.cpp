#include "lumora/frame/texture_pool.hpp"

namespace Lumora {

tessel::RenderTextureDesc texture2DDesc(std::uint32_t width, std::uint32_t height, tessel::RenderFormat format,
                                        tessel::RenderTextureFlags flags) {
    tessel::RenderTextureDesc desc;
    desc.dimension = tessel::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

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
