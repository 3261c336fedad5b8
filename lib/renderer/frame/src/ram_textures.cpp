/*
 * Hands out reusable scratch texture pairs for writing framebuffer changes and then drawing them.
 * Each entry holds a value texture and an R8_UINT mark texture: the value texture is R32_FLOAT for
 * depth and the color-buffer format otherwise. It also holds one descriptor set binding both
 * textures for storage writes and one binding them for shader reads. use returns a free entry of
 * matching kind and size, or builds a new one under the next id, and marks it in use. release and
 * reset only clear inUse and destroy nothing, so the pool grows to the largest number of entries
 * held at once.
 */
#include "lumora/frame/ram_textures.hpp"

#include "lumora/descriptor_sets.hpp"
#include "lumora/frame/render_target.hpp"
#include "lumora/frame/texture_pool.hpp"

namespace Lumora {

using namespace tessel;

// depth, highPrecision, width and height are the matching key for reuse; inUse is the only field
// that changes after creation.
struct RAMTexturePool::Entry {
    bool depth = false;
    bool highPrecision = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::unique_ptr<RenderTexture> values;
    std::unique_ptr<RenderTexture> marks;
    std::unique_ptr<FramebufferChangesOutputDescriptorSet> writeSet;
    std::unique_ptr<FramebufferChangesDrawDescriptorSet> readSet;
    bool inUse = false;
};

namespace {

// 0 stays 0; computed in 32 bits.
std::uint32_t roundUp32(std::uint32_t v) { return ((v - 1) & ~31u) + 32; }

}  // namespace

RAMTexturePool::RAMTexturePool(RenderDevice* device) : device_(device) {}

RAMTexturePool::~RAMTexturePool() = default;

RAMTexture RAMTexturePool::use(bool depth, std::uint32_t width, std::uint32_t height, bool highPrecision) {
    // Sizes are rounded up to a multiple of 32 so that nearby requests share entries; for example,
    // 300 x 241 becomes 320 x 256.
    width = roundUp32(width);
    height = roundUp32(height);
    std::uint64_t id = 0;
    Entry* entry = nullptr;
    for (auto& [entryId, candidate] : entries_) {
        if (candidate->inUse || candidate->depth != depth || candidate->width != width ||
            candidate->height != height || (!depth && candidate->highPrecision != highPrecision)) {
            continue;
        }
        id = entryId;
        entry = candidate.get();
        break;
    }
    if (entry == nullptr) {
        id = nextId_++;
        auto made = std::make_unique<Entry>();
        made->depth = depth;
        made->highPrecision = highPrecision;
        made->width = width;
        made->height = height;
        const RenderTextureFlags flags = RenderTextureFlag::STORAGE | RenderTextureFlag::UNORDERED_ACCESS;
        const RenderFormat valueFormat =
            depth ? RenderFormat::R32_FLOAT : RenderTarget::colorBufferFormat(highPrecision ? 1 : 0);
        made->values = device_->createTexture(texture2DDesc(width, height, valueFormat, flags));
        made->marks = device_->createTexture(texture2DDesc(width, height, RenderFormat::R8_UINT, flags));
        made->writeSet = std::make_unique<FramebufferChangesOutputDescriptorSet>(device_);
        RenderDescriptorSet& write = *made->writeSet->descriptorSet;
        write.setTexture(made->writeSet->gOutputChangeColor, made->values.get(), RenderTextureLayout::GENERAL);
        // The same values texture fills both the color and the depth slot, so one set layout
        // serves either kind of entry.
        write.setTexture(made->writeSet->gOutputChangeDepth, made->values.get(), RenderTextureLayout::GENERAL);
        write.setTexture(made->writeSet->gOutputChangeBoolean, made->marks.get(), RenderTextureLayout::GENERAL);
        made->readSet = std::make_unique<FramebufferChangesDrawDescriptorSet>(device_);
        RenderDescriptorSet& read = *made->readSet->descriptorSet;
        read.setTexture(made->readSet->gColor, made->values.get(), RenderTextureLayout::SHADER_READ);
        read.setTexture(made->readSet->gDepth, made->values.get(), RenderTextureLayout::SHADER_READ);
        read.setTexture(made->readSet->gBoolean, made->marks.get(), RenderTextureLayout::SHADER_READ);
        // The returned pointer stays valid after insertion because the map owns the Entry through
        // a unique_ptr.
        entry = entries_.emplace(id, std::move(made)).first->second.get();
    }
    entry->inUse = true;
    // The handle is built by find from the stored entry, so fresh and reused entries are returned
    // the same way.
    return find(id);
}

RAMTexture RAMTexturePool::find(std::uint64_t id) const {
    const auto found = entries_.find(id);
    // An unknown id yields a default RAMTexture.
    if (found == entries_.end()) return {};
    const Entry& entry = *found->second;
    return {id,
            entry.depth,
            entry.width,
            entry.height,
            entry.values.get(),
            entry.marks.get(),
            entry.writeSet->descriptorSet.get(),
            entry.readSet->descriptorSet.get()};
}

void RAMTexturePool::release(std::uint64_t id) {
    const auto found = entries_.find(id);
    // Unknown ids are ignored, and releasing an entry twice has no further effect.
    if (found != entries_.end()) found->second->inUse = false;
}

void RAMTexturePool::reset() {
    // Marks every entry free at once; the textures and descriptor sets are kept for reuse.
    for (auto& [id, entry] : entries_) entry->inUse = false;
}

}  // namespace Lumora
