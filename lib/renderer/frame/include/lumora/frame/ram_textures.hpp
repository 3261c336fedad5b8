#pragma once
// Textures that framebuffer pixels from RDRAM are decoded into, lent out for one use and
// reused from frame to frame: a request takes a free pair of the same kind and size, sizes
// raised to multiples of 32 pixels, and only a miss creates GPU objects.

#include <cstdint>
#include <map>
#include <memory>

#include "tessel/render_interface.hpp"

namespace Lumora {

struct FramebufferChangesDrawDescriptorSet;
struct FramebufferChangesOutputDescriptorSet;

// One pooled pair: the decoded values (the render-target colour format, or R32_FLOAT for
// depth) and the changed-pixel marks (R8_UINT), with the set through which the decoding
// passes write both (general layout) and the set through which a draw reads both.
struct RAMTexture {
    std::uint64_t id = 0;
    bool depth = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    tessel::RenderTexture* values = nullptr;
    tessel::RenderTexture* marks = nullptr;
    tessel::RenderDescriptorSet* writeSet = nullptr;
    tessel::RenderDescriptorSet* readSet = nullptr;
};

class RAMTexturePool {
public:
    explicit RAMTexturePool(tessel::RenderDevice* device);
    ~RAMTexturePool();
    RAMTexturePool(const RAMTexturePool&) = delete;
    RAMTexturePool& operator=(const RAMTexturePool&) = delete;

    // A free pair of the kind and size (each raised to a multiple of 32), marked in use.
    RAMTexture use(bool depth, std::uint32_t width, std::uint32_t height, bool highPrecision);
    // A pair lent out or free; an id of 0 for one that does not exist.
    RAMTexture find(std::uint64_t id) const;
    void release(std::uint64_t id);
    // Marks every pair free.
    void reset();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry;

    tessel::RenderDevice* device_;
    std::map<std::uint64_t, std::unique_ptr<Entry>> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace Lumora
