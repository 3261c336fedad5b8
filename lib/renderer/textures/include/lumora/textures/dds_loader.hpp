#pragma once
// DDS files (with or without the DX10 extension) as GPU textures with their whole mip chain,
// laid out in one upload buffer. Files come from texture packs: every size and count is
// checked against the file and the device before anything is created.

#include <cstdint>
#include <memory>
#include <mutex>

#include "tessel/render_interface.hpp"

namespace Lumora {

struct Texture;

enum class DDSTextureType : std::uint8_t { TEXTURE_1D, TEXTURE_2D, VOLUME, CUBE };

struct DDSDescription {
    std::uint32_t format = 0;  // DXGI number, 0 when not recognised
    DDSTextureType type = DDSTextureType::TEXTURE_2D;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth = 1;
    std::uint32_t mipCount = 1;
    std::uint32_t bitsPerBlock = 0;  // per texel, or per 4 × 4 block; 0 for unsupported formats
    std::uint32_t blockWidth = 1;
    std::uint32_t blockHeight = 1;
    std::uint32_t headerSize = 128;  // offset of the texel data
};

// False when the bytes are shorter than their header, the magic is not "DDS ", or a
// cube map lacks one of its six faces.
bool decodeDDSHeader(const std::uint8_t* bytes, std::uint64_t size, DDSDescription& description);

// The render format of a DXGI number; UNKNOWN for the formats the renderer does not sample.
tessel::RenderFormat dxgiToRenderFormat(std::uint32_t dxgiFormat);

// One mip of the upload buffer.
struct DDSMipLayout {
    std::uint64_t offset = 0;  // in the upload buffer, a multiple of 512
    std::uint64_t rowBytes = 0;
    std::uint64_t rowPitch = 0;      // a multiple of 256
    std::uint64_t rows = 0;          // of blocks
    std::uint64_t sourceOffset = 0;  // in the file
};

// Fills `texture` with a new two-dimensional GPU texture of every mip (a one-dimensional file
// becomes one texel high), puts the upload buffer into the slot and records one barrier and
// one copy per mip. False, with nothing created, for files that are short, unsupported
// (format, depth and stencil formats, 12-byte texels, cube maps, volumes, one-dimensional files
// with more than one row), larger than the device's textures or with more mips than their size
// has.
bool loadDDS(Texture& texture, tessel::RenderDevice* device, tessel::RenderCommandList* commandList,
             const std::uint8_t* bytes, std::uint64_t size, std::unique_ptr<tessel::RenderBuffer>& uploadBuffer,
             tessel::RenderPool* pool = nullptr, std::mutex* poolMutex = nullptr);

}  // namespace Lumora
