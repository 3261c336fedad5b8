#pragma once
// The image a VI shows straight from RDRAM, converted on the CPU for presentation.

#include <cstdint>
#include <optional>
#include <vector>

#include "tessel/render_format.hpp"

namespace Lumora {

class RenderWorker;
class TexturePool;

// Texels of a 16-bit (5-5-5-1) or 32-bit (8-8-8-8) framebuffer, whose bytes are in the
// console's order, as RGBA texels of `format` (R8G8B8A8_UNORM or R16G16B16A16_UNORM).
// Reads whole rows only; rows that `bytes` does not hold are left out.
std::vector<std::uint8_t> convertRAMPixels(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                                           std::uint32_t bytesPerPixel, std::uint32_t rowCount,
                                           tessel::RenderFormat format, std::uint32_t& convertedRows);

// A pooled texture holding a framebuffer's rows from RDRAM.
struct RAMUpload {
    std::uint32_t textureId = 0;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
};

class RAMImage {
public:
    // Converts the framebuffer's bytes on the CPU into a pooled texture of `format` and
    // records its upload on the worker's open command list. None for a framebuffer without
    // a pixel size or width, or without a whole row of bytes.
    std::optional<RAMUpload> uploadRAM(RenderWorker* worker, TexturePool& pool, tessel::RenderFormat format,
                                           const std::vector<std::uint8_t>& bytes, std::uint32_t rowCount) const;

    std::uint32_t address = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerPixel = 0;
};

}  // namespace Lumora
