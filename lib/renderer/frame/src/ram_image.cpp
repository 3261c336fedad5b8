/*
 * Converts raw pixel bytes read from RAM into GPU texels and stages them as a texture upload.
 * convertRAMPixels decodes each pixel, either a 16-bit big-endian 5-5-5-1 value or 4 bytes of
 * RGBA, and widens the channels to 16 bits when the target format is R16G16B16A16_UNORM.
 * RAMImage::uploadRAM then creates a pool texture sized to the rows actually converted and copies
 * the texels into its upload buffer. It records a layout barrier and a buffer-to-texture copy on
 * the worker's command list, so the texture holds the data only once that list has executed.
 */
#include "lumora/frame/ram_image.hpp"

#include <algorithm>
#include <cstring>

#include "lumora/frame/texture_pool.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {
namespace {

using namespace tessel;

struct Rgba8 {
    std::uint8_t r, g, b, a;
};

// Bits 15-11 are red, 10-6 green and 5-1 blue, and bit 0 makes alpha 255 or 0. expand5 copies the
// top bits into the low ones so that 0x1F maps to 255 and 0 stays 0; for example 0x10 gives 0x80 |
// 0x04 = 132.
Rgba8 rgba5551(std::uint16_t texel) {
    const auto expand5 = [](std::uint32_t value) { return static_cast<std::uint8_t>((value << 3) | (value >> 2)); };
    return {expand5((texel >> 11) & 0x1F), expand5((texel >> 6) & 0x1F), expand5((texel >> 1) & 0x1F),
            static_cast<std::uint8_t>((texel & 1) != 0 ? 0xFF : 0)};
}

// Only the 16-bit-per-channel format takes 8 bytes; every other format is written as 4 bytes of
// RGBA8.
std::uint32_t bytesPerTexel(RenderFormat format) { return format == RenderFormat::R16G16B16A16_UNORM ? 8 : 4; }

void store(std::uint8_t* out, const Rgba8& texel, RenderFormat format) {
    const std::uint8_t channels[] = {texel.r, texel.g, texel.b, texel.a};
    if (format != RenderFormat::R16G16B16A16_UNORM) {
        std::memcpy(out, channels, 4);
        return;
    }
    for (int channel = 0; channel < 4; ++channel) {
        // Multiplying by 257 maps 0..255 exactly onto 0..65535 (255 * 257 = 65535); the two bytes
        // are stored in host byte order.
        const std::uint16_t wide = static_cast<std::uint16_t>(channels[channel] * 257);
        std::memcpy(out + channel * 2, &wide, 2);
    }
}

}  // namespace

std::vector<std::uint8_t> convertRAMPixels(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                           std::uint32_t bytesPerPixel, std::uint32_t rowCount, RenderFormat format,
                                           std::uint32_t& convertedRows) {
    convertedRows = 0;
    // The width check also keeps rowBytes below from being zero, which the division on the next
    // line needs.
    if (width == 0 || (bytesPerPixel != 2 && bytesPerPixel != 4)) return {};
    const std::uint64_t rowBytes = std::uint64_t{width} * bytesPerPixel;
    // Only whole rows present in bytes are converted. For example, width 320 at 2 bytes per pixel
    // gives 640-byte rows, so 1500 bytes with rowCount 4 yields 2 rows.
    convertedRows = static_cast<std::uint32_t>(std::min<std::uint64_t>(rowCount, bytes.size() / rowBytes));
    const std::uint32_t texelSize = bytesPerTexel(format);
    std::vector<std::uint8_t> texels(std::uint64_t{width} * convertedRows * texelSize);
    for (std::uint64_t pixel = 0; pixel < std::uint64_t{width} * convertedRows; ++pixel) {
        const std::uint8_t* in = bytes.data() + pixel * bytesPerPixel;
        // 16-bit pixels are read big-endian, with the first byte as the high half.
        const Rgba8 texel = bytesPerPixel == 2
                                ? rgba5551(static_cast<std::uint16_t>((in[0] << 8) | in[1]))
                                : Rgba8{in[0], in[1], in[2], in[3]};
        store(texels.data() + pixel * texelSize, texel, format);
    }
    return texels;
}

std::optional<RAMUpload> RAMImage::uploadRAM(RenderWorker* worker, TexturePool& pool, RenderFormat format,
                                                    const std::vector<std::uint8_t>& bytes,
                                                    std::uint32_t rowCount) const {
    std::uint32_t rows = 0;
    const std::vector<std::uint8_t> texels = convertRAMPixels(bytes, width, bytesPerPixel, rowCount, format, rows);
    // Without a single full row there is nothing to upload, and no texture is created.
    if (rows == 0) return std::nullopt;

    const std::uint32_t id = pool.create(texture2DDesc(width, rows, format, RenderTextureFlag::NONE), texels.size());
    RenderBuffer* upload = pool.uploadBuffer(id);
    void* mapped = upload->map();
    // If mapping fails, the freshly created pool entry is released so the id is not left
    // allocated.
    if (mapped == nullptr) {
        pool.release(id);
        return std::nullopt;
    }
    std::memcpy(mapped, texels.data(), texels.size());
    upload->unmap();

    RenderCommandList& list = *worker->commandList;
    RenderTexture* texture = pool.texture(id);
    // The texture has to be in COPY_DEST layout before the copy that fills it from the upload
    // buffer.
    const RenderTextureBarrier toCopyDest{texture, RenderTextureLayout::COPY_DEST};
    list.barriers(RenderBarrierStage::COPY, nullptr, 0, &toCopyDest, 1);
    list.copyTextureRegion(RenderTextureCopyLocation::ofSubresource(texture),
                           RenderTextureCopyLocation::ofPlacedFootprint(upload, format, width, rows, 1, width));
    return RAMUpload{id, width, rows};
}

}  // namespace Lumora
