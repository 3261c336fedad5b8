#pragma once
// Scratch textures that compute passes write and draws sample, reused from frame to frame:
// a request takes a free entry of the same kind and size (sizes raised to multiples of 32
// pixels) and only a miss makes GPU objects. All calls on one pool come from one thread.

#include <cstdint>
#include <map>
#include <memory>

#include "lumora/descriptor_sets.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

// One two-dimensional texture of one mip level and one sample.
tessel::RenderTextureDesc texture2DDesc(std::uint32_t width, std::uint32_t height, tessel::RenderFormat format,
                                        tessel::RenderTextureFlags flags);

class TexturePool {
public:
    // Texture A holds colour (the render-target colour format) or depth (R32_FLOAT); texture
    // B an 8-bit unsigned value per pixel. `readSet` binds A at its first two texture bindings
    // and B at the third for sampling, `writeSet` the same for storage writes.
    struct Entry {
        std::uint64_t id = 0;
        bool depth = false;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::unique_ptr<tessel::RenderTexture> textureA;
        std::unique_ptr<tessel::RenderTexture> textureB;
        std::unique_ptr<FramebufferChangesDrawDescriptorSet> readSet;
        std::unique_ptr<FramebufferChangesOutputDescriptorSet> writeSet;
        bool inUse = false;
    };

    TexturePool() = default;
    // A pool that also lends out textures with their own upload buffers (`create`).
    explicit TexturePool(tessel::RenderDevice* device) : device_(device) {}

    // Multiples of 32: 0 stays 0, 1 to 32 become 32, 33 becomes 64.
    static std::uint32_t roundUpTo32(std::uint32_t value) { return ((value - 1) & ~31u) + 32; }

    // A free entry of the kind and size (raised to multiples of 32), marked in use; a new one
    // when none is free.
    Entry& use(tessel::RenderDevice* device, bool depth, std::uint32_t width, std::uint32_t height,
               std::uint8_t usesHDR);
    // Null for an id that the pool does not hold.
    Entry* find(std::uint64_t id);
    // Marks every entry free and drops the textures lent out by `create`.
    void reset();
    // Marks one entry free early, or drops one texture lent out by `create`; an unknown id
    // changes nothing.
    void release(std::uint64_t id);
    const std::map<std::uint64_t, Entry>& entries() const { return entries_; }

    // A texture of the description with an upload buffer of `uploadSize` bytes, lent out
    // until `release` or `reset`; its id.
    std::uint64_t create(const tessel::RenderTextureDesc& desc, std::uint64_t uploadSize);
    // Null for an id that is not lent out by `create`.
    tessel::RenderTexture* texture(std::uint64_t id) const;
    tessel::RenderBuffer* uploadBuffer(std::uint64_t id) const;
    // Textures lent out by `create`.
    std::size_t size() const { return uploads_.size(); }
    tessel::RenderDevice* device() const { return device_; }

private:
    struct Upload {
        std::unique_ptr<tessel::RenderTexture> texture;
        std::unique_ptr<tessel::RenderBuffer> buffer;
    };

    tessel::RenderDevice* device_ = nullptr;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Entry> entries_;
    std::map<std::uint64_t, Upload> uploads_;
};

}  // namespace Lumora
