/*
 * Turns image file bytes into a GPU texture and records the upload into a command list.
 * loadTextureFromBytes chooses a decoder from the first four bytes: DDS goes to loadDDS, and PNG
 * is decoded to RGBA8 by stb_image and passed to setRGBA32. setRGBA32 creates the texture, fills
 * an upload buffer with rows padded to 256 bytes, and records a barrier and a copy from that
 * buffer. The buffer the copy reads from is handed back through uploadBuffer.
 */
#include "lumora/textures/texture.hpp"

#include <cstring>

#include <stb/stb_image.h>

#include "lumora/textures/dds_loader.hpp"
#include "lumora/textures/texture_cache.hpp"

#include "file_bytes.hpp"

namespace Lumora {
namespace {

using file_bytes::ddsMagic;
constexpr std::uint32_t pngMagic = 0x474E5089;  // the first four bytes of the PNG signature

// Frees the decoded pixels on every return path.
struct StbPixels {
    stbi_uc* pixels = nullptr;
    ~StbPixels() { stbi_image_free(pixels); }
};

}  // namespace

// Without a pool the buffer comes from the device; a pool is locked only when a mutex is given.
std::unique_ptr<tessel::RenderBuffer> createUploadBuffer(tessel::RenderDevice* device, std::uint64_t size,
                                                         tessel::RenderPool* pool, std::mutex* poolMutex) {
    const tessel::RenderBufferDesc desc{size, tessel::RenderHeapType::UPLOAD, tessel::RenderBufferFlag::NONE, false};
    if (pool == nullptr) return device->createBuffer(desc);
    if (poolMutex == nullptr) return pool->createBuffer(desc);
    const std::lock_guard lock(*poolMutex);
    return pool->createBuffer(desc);
}

bool Texture::setRGBA32(tessel::RenderDevice* device, tessel::RenderCommandList* commandList,
                        const std::uint8_t* pixels, std::uint32_t pixelWidth, std::uint32_t pixelHeight,
                        std::uint32_t rowBytes, std::unique_ptr<tessel::RenderBuffer>& uploadBuffer,
                        tessel::RenderPool* pool, std::mutex* poolMutex) {
    constexpr std::uint64_t texelBytes = 4;
    const std::uint64_t maxSize = device->getCapabilities().maxTextureSize;
    // Zero sizes, and sizes over the device limit, fail before anything is created.
    if (pixelWidth == 0 || pixelHeight == 0 || pixelWidth > maxSize || pixelHeight > maxSize) return false;
    // rowBytes may be larger than a packed row, but never smaller.
    if (rowBytes < pixelWidth * texelBytes) return false;

    tessel::RenderTextureDesc desc;
    desc.dimension = tessel::RenderTextureDimension::TEXTURE_2D;
    desc.width = pixelWidth;
    desc.height = pixelHeight;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = tessel::RenderFormat::R8G8B8A8_UNORM;
    std::unique_ptr<tessel::RenderTexture> created = device->createTexture(desc);
    if (created == nullptr) return false;
    // Rows are rounded up to a multiple of 256 bytes, e.g. a 100-pixel row of 400 bytes gets a
    // pitch of 512, and size is pitch times height.
    const std::uint64_t rowPitch = (std::uint64_t(rowBytes) + 255) / 256 * 256;
    const std::uint64_t size = rowPitch * pixelHeight;
    std::unique_ptr<tessel::RenderBuffer> buffer = createUploadBuffer(device, size, pool, poolMutex);
    if (buffer == nullptr) return false;
    auto* mapped = static_cast<std::uint8_t*>(buffer->map());
    if (mapped == nullptr) return false;
    // Shorter source rows are copied one by one to their padded places; otherwise rowBytes equals
    // the pitch and a single copy moves the whole image.
    if (rowBytes < rowPitch) {
        for (std::uint64_t row = 0; row < pixelHeight; ++row) {
            std::memcpy(mapped + row * rowPitch, pixels + row * rowBytes, rowBytes);
        }
    } else {
        std::memcpy(mapped, pixels, size);
    }
    buffer->unmap();

    // Members are set only after every failure check, so a failed call leaves the Texture as it
    // was.
    texture = std::move(created);
    format = static_cast<std::uint32_t>(tessel::RenderFormat::R8G8B8A8_UNORM);
    width = pixelWidth;
    height = pixelHeight;
    mipmaps = 1;
    // memorySize is the padded upload size; the replacement pool adds these sizes up.
    memorySize = size;
    uploadBuffer = std::move(buffer);

    const tessel::RenderTextureBarrier barrier{texture.get(), tessel::RenderTextureLayout::COPY_DEST};
    commandList->barriers(tessel::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
    // The footprint's row length is given in texels, which is the pitch divided by 4.
    commandList->copyTextureRegion(tessel::RenderTextureCopyLocation::ofSubresource(texture.get(), 0),
                                   tessel::RenderTextureCopyLocation::ofPlacedFootprint(
                                       uploadBuffer.get(), tessel::RenderFormat::R8G8B8A8_UNORM, pixelWidth,
                                       pixelHeight, 1, static_cast<std::uint32_t>(rowPitch / texelBytes)));
    return true;
}

std::unique_ptr<Texture> TextureCache::loadTextureFromBytes(tessel::RenderDevice* device,
                                                            tessel::RenderCommandList* commandList,
                                                            const std::uint8_t* bytes, std::uint64_t size,
                                                            std::unique_ptr<tessel::RenderBuffer>& uploadBuffer,
                                                            tessel::RenderPool* pool, std::mutex* poolMutex) {
    // Fewer than four bytes cannot hold the magic number.
    if (size < 4) return nullptr;
    std::uint32_t magic;
    std::memcpy(&magic, bytes, sizeof(magic));
    auto texture = std::make_unique<Texture>();
    if (magic == ddsMagic) {
        if (!loadDDS(*texture, device, commandList, bytes, size, uploadBuffer, pool, poolMutex)) return nullptr;
        return texture;
    }
    // stb takes an int length, so larger inputs are refused.
    if (magic != pngMagic || size > std::uint64_t(INT32_MAX)) return nullptr;
    // The size first: an image larger than the device's textures is never decoded.
    int width = 0, height = 0, channels = 0;
    const int length = static_cast<int>(size);
    if (stbi_info_from_memory(bytes, length, &width, &height, &channels) == 0) return nullptr;
    const std::uint64_t maxSize = device->getCapabilities().maxTextureSize;
    if (width <= 0 || height <= 0 || std::uint64_t(width) > maxSize || std::uint64_t(height) > maxSize) return nullptr;
    StbPixels decoded;
    // The final argument forces four channels per pixel; channels still reports the file's own
    // count.
    decoded.pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, 4);
    if (decoded.pixels == nullptr) return nullptr;
    const auto pixelWidth = static_cast<std::uint32_t>(width);
    // Decoded rows are tightly packed at four bytes per pixel.
    if (!texture->setRGBA32(device, commandList, decoded.pixels, pixelWidth, static_cast<std::uint32_t>(height),
                            pixelWidth * 4, uploadBuffer, pool, poolMutex)) {
        return nullptr;
    }
    return texture;
}

}  // namespace Lumora
