#pragma once
// Decoded and replacement textures, loaded on "Lumora Texture" and streamed on the
// "Lumora Stream" threads. No texture is decoded or replaced yet, so the threads wait.

#include <cstdint>
#include <memory>
#include <mutex>

#include "lumora/app/idle_threads.hpp"
#include "lumora/textures/texture.hpp"

namespace Lumora {

class RenderWorker;
class ShaderLibrary;

class TextureCache {
public:
    TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, std::uint32_t streamThreadCount,
                 ShaderLibrary* shaderLibrary);

    void setReplacementPoolMaxSize(std::uint64_t bytes) { replacementPoolMaxSize_ = bytes; }
    std::uint64_t replacementPoolMaxSize() const { return replacementPoolMaxSize_; }
    std::uint32_t streamThreadCount() const { return streamThreads_.count(); }
    // Whether a loaded replacement pack has a texture for the hash; no pack is loaded yet.
    bool hasReplacement(std::uint64_t) const { return false; }

    // A texture from the bytes of a DDS or PNG file, its upload recorded on the command list
    // from the buffer put into the slot; none for other bytes and for images that cannot be
    // loaded. Touches no cache state.
    static std::unique_ptr<Texture> loadTextureFromBytes(tessel::RenderDevice* device,
                                                         tessel::RenderCommandList* commandList,
                                                         const std::uint8_t* bytes, std::uint64_t size,
                                                         std::unique_ptr<tessel::RenderBuffer>& uploadBuffer,
                                                         tessel::RenderPool* pool = nullptr,
                                                         std::mutex* poolMutex = nullptr);

    // The F4 developer switch.
    std::uint8_t developerSwitch = 0;

private:
    std::uint64_t replacementPoolMaxSize_ = 0;
    IdleThreads textureThread_;
    IdleThreads streamThreads_;
};

}  // namespace Lumora
