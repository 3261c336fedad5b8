#pragma once
// The record of one GPU texture the texture cache owns: a decoded TMEM texture, a
// replacement or low-mip texture from a pack, or an image handed over by the user interface.
// Images are made from file bytes here; the copies that fill them are recorded on the
// caller's command list, and the upload buffer they read must outlive its execution.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lumora/interpreter/draw_call.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

struct Texture {
    std::uint64_t creationFrame = 0;
    std::unique_ptr<tessel::RenderTexture> texture;
    std::unique_ptr<tessel::RenderTexture> tmem;
    std::uint32_t format = 0;  // tessel::RenderFormat of `texture`
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t tlut = 0;
    TileDescriptor loadTile{};
    std::uint32_t mipmaps = 0;
    std::uint64_t memorySize = 0;  // bytes of its upload data
    std::vector<std::uint8_t> bytesTMEM;
    bool decodeTMEM = false;

    // Makes `texture` an R8G8B8A8_UNORM image of the pixels, whose rows lie `rowBytes`
    // apart, and records its upload (a barrier to COPY_DEST and one copy). False, with
    // nothing created, when the rows do not hold width × 4 bytes or the image is larger
    // than the device allows.
    bool setRGBA32(tessel::RenderDevice* device, tessel::RenderCommandList* commandList, const std::uint8_t* pixels,
                   std::uint32_t width, std::uint32_t height, std::uint32_t rowBytes,
                   std::unique_ptr<tessel::RenderBuffer>& uploadBuffer, tessel::RenderPool* pool = nullptr,
                   std::mutex* poolMutex = nullptr);
};

// An upload buffer of the upload heap, from the pool under its mutex when one is given.
std::unique_ptr<tessel::RenderBuffer> createUploadBuffer(tessel::RenderDevice* device, std::uint64_t size,
                                                         tessel::RenderPool* pool, std::mutex* poolMutex);

}  // namespace Lumora
