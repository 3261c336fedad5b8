#pragma once
// Textures lent out for the length of one use, each with the upload buffer that filled it.

#include <cstdint>
#include <map>
#include <memory>

#include "tessel/render_interface.hpp"

namespace Lumora {

// One two-dimensional texture of one mip level and one sample.
tessel::RenderTextureDesc texture2DDesc(std::uint32_t width, std::uint32_t height, tessel::RenderFormat format,
                                        tessel::RenderTextureFlags flags);

class TexturePool {
public:
    explicit TexturePool(tessel::RenderDevice* device) : device_(device) {}

    // A new texture of the description with an upload buffer of `uploadSize` bytes; its id.
    std::uint32_t create(const tessel::RenderTextureDesc& desc, std::uint64_t uploadSize);
    // Null for an id that is not lent out.
    tessel::RenderTexture* texture(std::uint32_t id) const;
    tessel::RenderBuffer* uploadBuffer(std::uint32_t id) const;
    void release(std::uint32_t id) { entries_.erase(id); }
    void reset() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    tessel::RenderDevice* device() const { return device_; }

private:
    struct Entry {
        std::unique_ptr<tessel::RenderTexture> texture;
        std::unique_ptr<tessel::RenderBuffer> upload;
    };

    tessel::RenderDevice* device_;
    std::map<std::uint32_t, Entry> entries_;
    std::uint32_t nextId_ = 1;
};

}  // namespace Lumora
