/*
 * Reads DDS files into textures. decodeDDSHeader turns a legacy or DX10 header into a
 * DDSDescription: format number, size, mip count, block size and header length. dxgiToRenderFormat
 * maps that format number onto a tessel format. loadDDS checks the description against what the
 * cache can sample, lays every mip out in one upload buffer, creates a two-dimensional texture and
 * records a barrier and one copy per mip on the caller's command list. The buffer goes back
 * through `uploadBuffer` and must outlive that list's execution.
 */
#include "lumora/textures/dds_loader.hpp"

#include <algorithm>
#include <cstring>

#include "file_bytes.hpp"
#include "lumora/textures/texture.hpp"
#include "tessel/render_format.hpp"

namespace Lumora {
namespace {

using tessel::RenderFormat;

using file_bytes::ddsMagic;
// Texel data starts after this many bytes in a legacy file, or after the 148 of a file with the
// 20-byte DX10 extension.
constexpr std::uint64_t legacyHeaderSize = 128;
constexpr std::uint64_t dx10HeaderSize = 148;

// Packs four characters with the first in the low byte, so the result can be compared with a code
// read by readU32.
constexpr std::uint32_t fourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}

using file_bytes::readU32;

namespace PixelFlag {
enum : std::uint32_t { ALPHA = 0x2, FOURCC = 0x4, RGB = 0x40, LUMINANCE = 0x20000, BUMP = 0x80000 };
}

// Maps a legacy four-character or numeric code to a format number. Unknown codes give 0, which
// dxgiToRenderFormat turns into UNKNOWN, so loadDDS refuses them.
std::uint32_t legacyFourCCFormat(std::uint32_t code) {
    switch (code) {
        case fourCC('D', 'X', 'T', '1'):
            return 71;
        case fourCC('D', 'X', 'T', '2'):
        case fourCC('D', 'X', 'T', '3'):
            return 74;
        case fourCC('D', 'X', 'T', '4'):
        case fourCC('D', 'X', 'T', '5'):
            return 77;
        case fourCC('A', 'T', 'I', '1'):
        case fourCC('B', 'C', '4', 'U'):
            return 80;
        case fourCC('B', 'C', '4', 'S'):
            return 81;
        case fourCC('A', 'T', 'I', '2'):
        case fourCC('B', 'C', '5', 'U'):
            return 83;
        case fourCC('B', 'C', '5', 'S'):
            return 84;
        case fourCC('R', 'G', 'B', 'G'):
            return 68;
        case fourCC('G', 'R', 'G', 'B'):
            return 69;
        case fourCC('Y', 'U', 'Y', '2'):
            return 107;
        case 23:
            return 85;
        case 25:
            return 86;
        case 26:
            return 115;
        case 28:
            return 61;
        case 31:
            return 24;
        case 36:
            return 11;
        case 110:
            return 13;
        case 111:
            return 54;
        case 112:
            return 34;
        case 113:
            return 10;
        case 114:
            return 41;
        case 115:
            return 16;
        case 116:
            return 2;
        default:
            return 0;
    }
}

// One recognised layout of a file without a four-character code. With anyAlpha set, the file's
// alpha mask is not compared.
struct MaskedFormat {
    std::uint32_t flag;
    std::uint32_t bits;
    std::uint32_t r, g, b, a;
    bool anyAlpha;
    std::uint32_t dxgi;
};

// In order: the first entry whose flag is set and whose bits and masks match.
constexpr MaskedFormat maskedFormats[] = {
    {PixelFlag::RGB, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, false, 86},
    {PixelFlag::RGB, 16, 0xF800, 0x07E0, 0x001F, 0, false, 85},
    {PixelFlag::RGB, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, false, 115},
    {PixelFlag::RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, true, 88},
    {PixelFlag::RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, 28},
    {PixelFlag::RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false, 87},
    {PixelFlag::RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, false, 88},
    {PixelFlag::RGB, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, false, 24},
    {PixelFlag::RGB, 32, 0xFFFFFFFF, 0, 0, 0, false, 41},
    {PixelFlag::RGB, 32, 0xFFFF, 0xFFFF0000, 0, 0, false, 35},
    {PixelFlag::LUMINANCE, 8, 0xFF, 0, 0, 0, false, 61},
    {PixelFlag::LUMINANCE, 8, 0xFF, 0, 0, 0xFF00, false, 49},
    {PixelFlag::LUMINANCE, 16, 0xFFFF, 0, 0, 0, false, 56},
    {PixelFlag::LUMINANCE, 16, 0xFF, 0, 0, 0xFF00, false, 49},
    {PixelFlag::BUMP, 16, 0xFF, 0xFF00, 0, 0, false, 51},
    {PixelFlag::BUMP, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, 31},
    {PixelFlag::BUMP, 32, 0xFFFF, 0xFFFF0000, 0, 0, false, 37},
};

// The bit count and the red, green, blue and alpha masks are read at header offsets 88 to 104.
// Only the first flag set, in the order RGB, luminance, alpha, bump, is tried; a miss there gives
// 0 without trying the others.
std::uint32_t legacyMaskedFormat(const std::uint8_t* bytes, std::uint32_t flags) {
    const std::uint32_t bits = readU32(bytes, 88);
    const std::uint32_t r = readU32(bytes, 92), g = readU32(bytes, 96), b = readU32(bytes, 100),
                        a = readU32(bytes, 104);
    // The first kind of format the flags name decides; alpha-only files need no masks.
    for (const std::uint32_t flag : {std::uint32_t(PixelFlag::RGB), std::uint32_t(PixelFlag::LUMINANCE),
                                     std::uint32_t(PixelFlag::ALPHA), std::uint32_t(PixelFlag::BUMP)}) {
        if ((flags & flag) == 0) continue;
        // Alpha-only files are recognised by an 8-bit count alone.
        if (flag == PixelFlag::ALPHA) return bits == 8 ? 65 : 0;
        for (const MaskedFormat& entry : maskedFormats) {
            if (entry.flag == flag && entry.bits == bits && entry.r == r && entry.g == g && entry.b == b &&
                (entry.anyAlpha || entry.a == a)) {
                return entry.dxgi;
            }
        }
        return 0;
    }
    return 0;
}

// Formats stored in 4×4 blocks, for which decodeDDSHeader sets the block size to 4.
bool isBlockFormat(std::uint32_t dxgi) {
    // The typeless BC5, BC6H and BC7 members are blocks like the rest of their families.
    return (dxgi >= 70 && dxgi <= 84) || (dxgi >= 94 && dxgi <= 99);
}

// Rounds up, for example 10 over 4 gives 3.
std::uint64_t ceilDivide(std::uint64_t value, std::uint64_t divisor) { return (value + divisor - 1) / divisor; }
using file_bytes::roundUp;

// The value must not be 0; loadDDS passes the larger side, which decodeDDSHeader has made at least
// 1.
std::uint32_t floorLog2(std::uint32_t value) { return 31 - static_cast<std::uint32_t>(__builtin_clz(value)); }

// The upload layout of every mip and the file bytes it reads; false when a mip's source
// rows reach past the end of the file.
bool layOutMips(const DDSDescription& dds, std::uint32_t roundedHeight, std::uint64_t fileSize,
                std::vector<DDSMipLayout>& mips, std::uint64_t& total) {
    // Mips start at 512-byte aligned offsets, and each row is padded to a 256-byte pitch. For
    // example, with 64-bit blocks, a width of 100 and a height of 60, mip 0 has 25 blocks a row:
    // 200 bytes padded to 256, 15 rows, ending at 3,840. Mip 1 then starts at 4,096 with 13
    // blocks, 104 bytes and 8 rows.
    mips.clear();
    total = 0;
    std::uint64_t sourceOffset = dds.headerSize;
    for (std::uint32_t i = 0; i < dds.mipCount; ++i) {
        DDSMipLayout mip;
        mip.offset = roundUp(total, 512);
        const std::uint64_t blocksWide = std::max<std::uint64_t>(1, ceilDivide(dds.width >> i, dds.blockWidth));
        mip.rowBytes = (dds.bitsPerBlock * blocksWide + 7) / 8;
        mip.rowPitch = roundUp(mip.rowBytes, 256);
        mip.rows = std::max<std::uint64_t>(1, ceilDivide(roundedHeight >> i, dds.blockHeight));
        mip.sourceOffset = sourceOffset;
        // Every row the copy reads must lie inside the file, and the subtraction is only done once
        // the offset is known to be within it.
        if (sourceOffset > fileSize || mip.rows * mip.rowBytes > fileSize - sourceOffset) return false;
        total = mip.offset + mip.rows * mip.rowPitch;
        // The mip's own data in the file: rows of the unrounded height.
        const std::uint64_t blocksHigh = std::max<std::uint64_t>(1, ceilDivide(dds.height >> i, dds.blockHeight));
        const std::uint64_t bits = dds.bitsPerBlock * blocksWide * blocksHigh;
        // In the example, mip 0 occupies 64 × 25 × 15 bits, or 3,000 bytes, so mip 1 is read from
        // header + 3,000. A sum that overflows refuses the file.
        if (__builtin_add_overflow(sourceOffset, bits / 8, &sourceOffset)) return false;
        mips.push_back(mip);
    }
    return true;
}

}  // namespace

// Only reads the header; it does not check that the format is usable. False only for short
// buffers, a wrong magic, or a cube header that lacks bits.
bool decodeDDSHeader(const std::uint8_t* bytes, std::uint64_t size, DDSDescription& dds) {
    dds = DDSDescription{};
    if (size < legacyHeaderSize || readU32(bytes, 0) != ddsMagic) return false;
    // A zero height, width, depth or mip count is taken as 1.
    const auto orOne = [](std::uint32_t value) { return value == 0 ? 1u : value; };
    const std::uint32_t headerFlags = readU32(bytes, 8);
    dds.height = orOne(readU32(bytes, 12));
    dds.width = orOne(readU32(bytes, 16));
    dds.depth = orOne(readU32(bytes, 24));
    dds.mipCount = orOne(readU32(bytes, 28));
    const std::uint32_t pixelFlags = readU32(bytes, 80);
    const std::uint32_t code = readU32(bytes, 84);
    // A DX10 header carries the format number itself at offset 128, with its dimension at 132 and
    // misc flags at 136.
    if ((pixelFlags & PixelFlag::FOURCC) != 0 && code == fourCC('D', 'X', '1', '0')) {
        if (size < dx10HeaderSize) return false;
        dds.format = readU32(bytes, 128);
        const std::uint8_t dimension = bytes[132];
        const std::uint32_t miscFlags = readU32(bytes, 136);
        if (dimension == 4) {
            dds.type = DDSTextureType::VOLUME;
        } else if (dimension == 3) {
            dds.depth = 1;
            // Dimension 3 is two-dimensional, and a cube only when misc flag 0x2 is set.
            if ((miscFlags & 0x2) != 0) dds.type = DDSTextureType::CUBE;
        } else if (dimension == 2) {
            dds.depth = 1;
            dds.type = DDSTextureType::TEXTURE_1D;
        }
        dds.headerSize = dx10HeaderSize;
    } else {
        // Without a DX10 header, the format comes from the four-character code when that flag is
        // set, and from the bit masks otherwise.
        dds.format =
            (pixelFlags & PixelFlag::FOURCC) != 0 ? legacyFourCCFormat(code) : legacyMaskedFormat(bytes, pixelFlags);
        const std::uint32_t caps2 = readU32(bytes, 112);
        if ((caps2 & 0x200000) != 0 || (headerFlags & 0x800000) != 0) {
            dds.type = DDSTextureType::VOLUME;
        } else if ((caps2 & 0x200) != 0) {
            // A cube flag is refused unless every bit of 0xFE00 is set as well.
            if ((caps2 & 0xFE00) != 0xFE00) return false;
            dds.type = DDSTextureType::CUBE;
        }
        dds.headerSize = legacyHeaderSize;
    }
    // An unknown format gets 0 bits per block rather than whatever size the format table reports
    // for UNKNOWN.
    dds.bitsPerBlock = tessel::RenderFormatSize(dxgiToRenderFormat(dds.format)) * 8;
    if (dxgiToRenderFormat(dds.format) == RenderFormat::UNKNOWN) dds.bitsPerBlock = 0;
    if (isBlockFormat(dds.format)) {
        dds.blockWidth = 4;
        dds.blockHeight = 4;
    }
    return true;
}

// Numbers 1 to 18 are taken as the same values of RenderFormat. Other numbers map only where
// RenderFormat has a run of consecutive members; everything else is UNKNOWN, 0 included.
tessel::RenderFormat dxgiToRenderFormat(std::uint32_t dxgi) {
    // Offsets into a consecutive run. For example, 35 becomes R16G16_TYPELESS plus 2.
    const auto from = [](std::uint32_t first, std::uint32_t value, RenderFormat target) {
        return static_cast<RenderFormat>(static_cast<std::uint32_t>(target) + (value - first));
    };
    if (dxgi >= 1 && dxgi <= 18) return static_cast<RenderFormat>(dxgi);
    switch (dxgi) {
        case 27:
            return RenderFormat::R8G8B8A8_TYPELESS;
        case 28:
            return RenderFormat::R8G8B8A8_UNORM;
        case 30:
            return RenderFormat::R8G8B8A8_UINT;
        case 31:
            return RenderFormat::R8G8B8A8_SNORM;
        case 32:
            return RenderFormat::R8G8B8A8_SINT;
        case 87:
            return RenderFormat::B8G8R8A8_UNORM;
        default:
            break;
    }
    if (dxgi >= 33 && dxgi <= 40) return from(33, dxgi, RenderFormat::R16G16_TYPELESS);
    if (dxgi >= 41 && dxgi <= 43) return from(41, dxgi, RenderFormat::R32_FLOAT);
    if (dxgi >= 48 && dxgi <= 64) return from(48, dxgi, RenderFormat::R8G8_TYPELESS);
    if (dxgi >= 70 && dxgi <= 84) return from(70, dxgi, RenderFormat::BC1_TYPELESS);
    if (dxgi >= 94 && dxgi <= 99) return from(94, dxgi, RenderFormat::BC6H_TYPELESS);
    return RenderFormat::UNKNOWN;
}

// Every refusal returns false before `texture` or `uploadBuffer` is changed, so the caller's
// objects stay as they were.
bool loadDDS(Texture& texture, tessel::RenderDevice* device, tessel::RenderCommandList* commandList,
             const std::uint8_t* bytes, std::uint64_t size, std::unique_ptr<tessel::RenderBuffer>& uploadBuffer,
             tessel::RenderPool* pool, std::mutex* poolMutex) {
    DDSDescription dds;
    if (!decodeDDSHeader(bytes, size, dds)) return false;
    const RenderFormat format = dxgiToRenderFormat(dds.format);
    // Cube maps would need six faces that are not uploaded. The cache's bindings sample
    // two-dimensional colour textures only: volumes and depth formats are refused, and a
    // one-dimensional file is taken as the single row of texels it is, with more rows refused.
    if (format == RenderFormat::UNKNOWN || tessel::RenderFormatIsDepth(format) || dds.type == DDSTextureType::CUBE ||
        dds.type == DDSTextureType::VOLUME) {
        return false;
    }
    // A one-dimensional file with more than one row is refused; a single-row one is uploaded as a
    // two-dimensional texture.
    if (dds.type == DDSTextureType::TEXTURE_1D && dds.height > 1) return false;
    // Copies step whole texels: 12-byte texels cannot sit at the 512-byte mip offsets and
    // 256-byte row pitches of the layout.
    if (256 % tessel::RenderFormatSize(format) != 0) return false;
    // A chain longer than the mips down to 1×1 is refused. A largest side of 100 allows
    // floorLog2(100) + 1 = 7 mips.
    if (dds.mipCount > floorLog2(std::max(dds.width, dds.height)) + 1) return false;
    const std::uint64_t roundedWidth = roundUp(dds.width, dds.blockWidth);
    const std::uint64_t roundedHeight = roundUp(dds.height, dds.blockHeight);
    const std::uint64_t maxSize = device->getCapabilities().maxTextureSize;
    // Both sides are rounded up to whole blocks before being checked against the device limit, and
    // the texture is created with those rounded sizes.
    if (roundedWidth > maxSize || roundedHeight > maxSize) return false;

    std::vector<DDSMipLayout> mips;
    std::uint64_t total = 0;
    if (!layOutMips(dds, static_cast<std::uint32_t>(roundedHeight), size, mips, total)) return false;

    tessel::RenderTextureDesc desc;
    desc.dimension = tessel::RenderTextureDimension::TEXTURE_2D;
    desc.width = static_cast<std::uint32_t>(roundedWidth);
    desc.height = static_cast<std::uint32_t>(roundedHeight);
    desc.depth = 1;
    desc.mipLevels = dds.mipCount;
    desc.arraySize = 1;
    desc.format = format;
    std::unique_ptr<tessel::RenderTexture> created = device->createTexture(desc);
    if (created == nullptr) return false;
    std::unique_ptr<tessel::RenderBuffer> buffer = createUploadBuffer(device, total, pool, poolMutex);
    if (buffer == nullptr) return false;
    auto* mapped = static_cast<std::uint8_t*>(buffer->map());
    if (mapped == nullptr) return false;
    // The padding between rows and between mips is zeroed, so the buffer holds nothing undefined.
    std::memset(mapped, 0, total);
    for (const DDSMipLayout& mip : mips) {
        const std::uint8_t* source = bytes + mip.sourceOffset;
        // When the row size already equals the pitch, the whole mip goes in one copy.
        if (mip.rowBytes == mip.rowPitch) {
            std::memcpy(mapped + mip.offset, source, mip.rows * mip.rowBytes);
            continue;
        }
        for (std::uint64_t row = 0; row < mip.rows; ++row) {
            std::memcpy(mapped + mip.offset + row * mip.rowPitch, source + row * mip.rowBytes, mip.rowBytes);
        }
    }
    buffer->unmap();

    texture.texture = std::move(created);
    texture.format = static_cast<std::uint32_t>(format);
    texture.width = desc.width;
    texture.height = desc.height;
    texture.mipmaps = dds.mipCount;
    texture.memorySize = total;
    // The buffer moves into the caller's slot, which keeps it alive for the copies recorded below.
    uploadBuffer = std::move(buffer);

    // The texture has to be in the copy-destination layout before the copies; it stays in that
    // layout after them.
    const tessel::RenderTextureBarrier barrier{texture.texture.get(), tessel::RenderTextureLayout::COPY_DEST};
    commandList->barriers(tessel::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
    const std::uint64_t elementSize = tessel::RenderFormatSize(format);
    for (std::uint32_t i = 0; i < dds.mipCount; ++i) {
        const DDSMipLayout& mip = mips[i];
        // The footprint's row width in texels, derived from the padded pitch. With 8-byte blocks,
        // a 256-byte pitch gives 32 blocks × 4 = 128 texels.
        const auto rowWidth = static_cast<std::uint32_t>(ceilDivide(mip.rowPitch, elementSize) * dds.blockWidth);
        // Each mip's footprint halves the rounded size per level, never going below 1, and starts
        // at that mip's offset in the buffer.
        const auto source = tessel::RenderTextureCopyLocation::ofPlacedFootprint(
            uploadBuffer.get(), format, std::max(1u, desc.width >> i), std::max(1u, desc.height >> i), 1, rowWidth,
            mip.offset);
        commandList->copyTextureRegion(tessel::RenderTextureCopyLocation::ofSubresource(texture.texture.get(), i),
                                       source);
    }
    return true;
}

}  // namespace Lumora
