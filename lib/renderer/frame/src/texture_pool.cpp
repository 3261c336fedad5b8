/*
 * Keeps two pools of GPU resources that draw IDs from one counter, so an ID names at most one of
 * them. One pool holds paired textures with descriptor sets for the framebuffer-change passes.
 * use() reuses a free entry of the same kind and rounded size, or else creates one. The other pool
 * holds upload entries, each a texture with an upload-heap buffer, made fresh by create(). reset()
 * frees every entry and destroys every upload, so upload IDs do not survive it, and release()
 * frees a single ID from either pool.
 */
#include "lumora/frame/texture_pool.hpp"

#include "lumora/frame/render_target.hpp"

namespace Lumora {

using namespace tessel;

// Builds the one-level 2D texture descriptions this pool creates, by way of
// singleLevelTextureDesc.
RenderTextureDesc texture2DDesc(std::uint32_t width, std::uint32_t height, RenderFormat format,
                                RenderTextureFlags flags) {
    return singleLevelTextureDesc(RenderTextureDimension::TEXTURE_2D, width, height, format, flags);
}

TexturePool::Entry& TexturePool::use(RenderDevice* device, bool depth, std::uint32_t width, std::uint32_t height,
                                     std::uint8_t usesHDR) {
    // Both sizes pass through roundUpTo32 before the search and the creation, so entries are
    // matched and sized on the rounded values, not the requested ones.
    width = roundUpTo32(width);
    height = roundUpTo32(height);
    // First fit in map order: the first free entry of the same kind and rounded size is taken and
    // marked in use.
    for (auto& [id, entry] : entries_) {
        if (!entry.inUse && entry.depth == depth && entry.width == width && entry.height == height) {
            entry.inUse = true;
            return entry;
        }
    }

    // A new entry takes the next value of the counter that create() also uses, so entry and upload
    // IDs do not collide.
    const std::uint64_t id = nextId_++;
    Entry& entry = entries_[id];
    entry.id = id;
    entry.depth = depth;
    entry.width = width;
    entry.height = height;
    entry.inUse = true;

    const RenderTextureFlags storage = RenderTextureFlag::STORAGE | RenderTextureFlag::UNORDERED_ACCESS;
    // Depth entries store one 32-bit float per texel, and colour entries use the render target's
    // colour format for the HDR setting; textureB is an 8-bit unsigned companion either way.
    const RenderFormat format = depth ? RenderFormat::R32_FLOAT : RenderTarget::colorBufferFormat(usesHDR);
    entry.textureA = device->createTexture(texture2DDesc(width, height, format, storage));
    entry.textureB = device->createTexture(texture2DDesc(width, height, RenderFormat::R8_UINT, storage));

    // The read set binds the pair in SHADER_READ layout for sampling, and the write set binds the
    // same two textures in GENERAL layout for storage writes.
    entry.readSet = std::make_unique<FramebufferChangesDrawDescriptorSet>(device);
    RenderDescriptorSet& read = *entry.readSet->descriptorSet;
    read.setTexture(entry.readSet->gColor, entry.textureA.get(), RenderTextureLayout::SHADER_READ);
    read.setTexture(entry.readSet->gDepth, entry.textureA.get(), RenderTextureLayout::SHADER_READ);
    read.setTexture(entry.readSet->gBoolean, entry.textureB.get(), RenderTextureLayout::SHADER_READ);

    entry.writeSet = std::make_unique<FramebufferChangesOutputDescriptorSet>(device);
    RenderDescriptorSet& write = *entry.writeSet->descriptorSet;
    write.setTexture(entry.writeSet->gOutputChangeColor, entry.textureA.get(), RenderTextureLayout::GENERAL);
    write.setTexture(entry.writeSet->gOutputChangeDepth, entry.textureA.get(), RenderTextureLayout::GENERAL);
    write.setTexture(entry.writeSet->gOutputChangeBoolean, entry.textureB.get(), RenderTextureLayout::GENERAL);
    return entry;
}

// Returns null for an unknown ID, and also for an ID that names an upload.
TexturePool::Entry* TexturePool::find(std::uint64_t id) {
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : &found->second;
}

// Entries survive and become free for reuse, but every upload's texture and buffer are dropped.
void TexturePool::reset() {
    for (auto& [id, entry] : entries_) entry.inUse = false;
    uploads_.clear();
}

// The ID is tried in both pools because entries and uploads share one ID space.
void TexturePool::release(std::uint64_t id) {
    if (Entry* entry = find(id)) entry->inUse = false;
    uploads_.erase(id);
}

// Upload entries are never reused: each call creates a new texture and an upload-heap buffer of
// uploadSize bytes.
std::uint64_t TexturePool::create(const RenderTextureDesc& desc, std::uint64_t uploadSize) {
    const std::uint64_t id = nextId_++;
    Upload& upload = uploads_[id];
    upload.texture = device_->createTexture(desc);
    upload.buffer = device_->createBuffer({uploadSize, RenderHeapType::UPLOAD});
    return id;
}

// Null when the ID is unknown or was dropped by reset() or release().
RenderTexture* TexturePool::texture(std::uint64_t id) const {
    const auto found = uploads_.find(id);
    return found == uploads_.end() ? nullptr : found->second.texture.get();
}

RenderBuffer* TexturePool::uploadBuffer(std::uint64_t id) const {
    const auto found = uploads_.find(id);
    return found == uploads_.end() ? nullptr : found->second.buffer.get();
}

}  // namespace Lumora
