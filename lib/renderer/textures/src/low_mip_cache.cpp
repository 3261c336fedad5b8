/*
 * Loads a low-mip cache file: a run of records, each a 28-byte header (magic, version, width,
 * height, DXGI format, mip count, path length), then a mip-size array, a row-pitch array and the
 * path, then the mips at 512-byte-aligned file offsets. readRecord parses and bounds-checks one
 * record, and loadLowMipCache checks them all before making anything. It then copies the whole
 * file into one upload buffer, creates the textures, moves them to COPY_DEST and records one copy
 * per mip from the buffer. The buffer goes back through `uploadBuffer`, so it outlives the
 * recorded copies, and each new texture goes into `lowMipTextures` with the flag false.
 */
#include "lumora/textures/low_mip_cache.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "lumora/textures/dds_loader.hpp"
#include "file_bytes.hpp"
#include "lumora/textures/texture.hpp"
#include "tessel/render_format.hpp"

namespace Lumora {
namespace {

constexpr std::uint32_t recordMagic = 0x434D4F4C;  // "LOMC"
// Any version up to this one is read with the same layout; there is no lower bound.
constexpr std::uint32_t newestVersion = 3;
constexpr std::uint64_t recordHeaderSize = 28;
constexpr std::uint64_t mipAlignment = 512;

using file_bytes::readU32;
using file_bytes::roundUp;

bool isBlockCompressed(tessel::RenderFormat format) { return format >= tessel::RenderFormat::BC1_TYPELESS; }

struct LowMipMip {
    std::uint64_t offset = 0;  // in the file
    std::uint32_t size = 0;
    std::uint32_t rowWidth = 0;  // texels per buffer row
};

struct LowMipRecord {
    std::string path;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    tessel::RenderFormat format = tessel::RenderFormat::UNKNOWN;
    std::vector<LowMipMip> mips;
};

// Reads the record at `offset` and checks it against the file and the device; on success
// `offset` is the byte after its last mip.
bool readRecord(const std::uint8_t* bytes, std::uint64_t size, std::uint64_t maxTextureSize, std::uint64_t& offset,
                LowMipRecord& record) {
    // The caller keeps `offset` at or below `size`, so these subtractions cannot wrap.
    if (size - offset < recordHeaderSize) return false;
    const std::uint8_t* header = bytes + offset;
    if (readU32(header, 0) != recordMagic || readU32(header, 4) > newestVersion) return false;
    record.width = readU32(header, 8);
    record.height = readU32(header, 12);
    record.format = dxgiToRenderFormat(readU32(header, 16));
    const std::uint64_t mipCount = readU32(header, 20);
    const std::uint64_t pathLength = readU32(header, 24);
    if (record.format == tessel::RenderFormat::UNKNOWN || tessel::RenderFormatIsDepth(record.format)) return false;
    // Copies start at whole texels: 12-byte texels cannot sit at the 512-byte mip offsets.
    if (mipAlignment % tessel::RenderFormatSize(record.format) != 0) return false;
    if (record.width == 0 || record.height == 0 || record.width > maxTextureSize || record.height > maxTextureSize) {
        return false;
    }
    const std::uint32_t largest = std::max(record.width, record.height);
    // With a nonzero `largest` (checked above, since clz of 0 is undefined), this is the full mip
    // chain length. For example, 300 has 9 significant bits, so at most 9 mips: 300, 150, 75, 37,
    // 18, 9, 4, 2, 1.
    const std::uint64_t mipLimit = 32 - static_cast<std::uint64_t>(__builtin_clz(largest));
    if (mipCount == 0 || mipCount > mipLimit) return false;
    const std::uint64_t arraysEnd = recordHeaderSize + 8 * mipCount;
    // Written as two subtractions from the remaining size so that no offset sum can overflow.
    if (size - offset < arraysEnd || size - offset - arraysEnd < pathLength) return false;

    // The path bytes are taken verbatim from after the two arrays, and backslashes become slashes
    // to match pack paths.
    record.path.assign(reinterpret_cast<const char*>(header + arraysEnd), pathLength);
    std::replace(record.path.begin(), record.path.end(), '\\', '/');

    const bool blocks = isBlockCompressed(record.format);
    // For block formats the element is a 4x4 block, so widths and heights count in blocks.
    const std::uint64_t blockSize = blocks ? 4 : 1;
    const std::uint64_t elementSize = tessel::RenderFormatSize(record.format);
    offset += arraysEnd + pathLength;
    record.mips.clear();
    for (std::uint64_t i = 0; i < mipCount; ++i) {
        LowMipMip mip;
        mip.size = readU32(header, recordHeaderSize + 4 * i);
        const std::uint64_t rowPitch = readU32(header, recordHeaderSize + 4 * (mipCount + i));
        const std::uint64_t mipWidth = std::max(1u, record.width >> i);
        const std::uint64_t mipHeight = std::max(1u, record.height >> i);
        // The copy steps whole texels (or blocks) per row, so a pitch that is not a multiple
        // of the element size reads the next element's worth.
        const std::uint64_t elementsPerRow = (rowPitch + elementSize - 1) / elementSize;
        // These are the fewest bytes a row may hold. For example, a block mip 10 texels wide needs
        // (10+3)/4 = 3 blocks per row, so the pitch must cover 3 elements and every row must fit
        // in `mip.size`.
        const std::uint64_t rowBytes = (mipWidth + blockSize - 1) / blockSize * elementSize;
        const std::uint64_t rows = (mipHeight + blockSize - 1) / blockSize;
        if (elementsPerRow * elementSize < rowBytes || rows * elementsPerRow * elementSize > mip.size) return false;
        // Because the upload buffer is a byte-for-byte copy of the file, this file offset is also
        // the buffer offset the copy reads from.
        mip.offset = roundUp(offset, mipAlignment);
        if (mip.offset > size || size - mip.offset < mip.size) return false;
        // The footprint wants texels per row: 3 blocks give 12 texels.
        mip.rowWidth = static_cast<std::uint32_t>(elementsPerRow * blockSize);
        // The next mip, or the next record's header, starts after this mip.
        offset = mip.offset + mip.size;
        record.mips.push_back(mip);
    }
    return true;
}

}  // namespace

// On any false return, `lowMipTextures`, `totalMemory` and `uploadBuffer` are left as they were,
// and nothing has been recorded on `commandList`.
bool loadLowMipCache(tessel::RenderDevice* device, tessel::RenderCommandList* commandList, const std::uint8_t* bytes,
                     std::uint64_t size, std::unique_ptr<tessel::RenderBuffer>& uploadBuffer,
                     LowMipTextureMap& lowMipTextures, std::uint64_t& totalMemory) {
    // Every record is checked before anything is made, so an invalid file leaves no trace.
    const std::uint64_t maxTextureSize = device->getCapabilities().maxTextureSize;
    std::vector<LowMipRecord> records;
    std::unordered_set<std::string> paths;
    // The records must tile the file exactly. Trailing bytes too short for a header fail the whole
    // load.
    for (std::uint64_t offset = 0; offset < size;) {
        LowMipRecord record;
        if (!readRecord(bytes, size, maxTextureSize, offset, record)) return false;
        // Paths loaded from an earlier pack, or earlier in this file, keep their texture.
        if (lowMipTextures.count(record.path) != 0 || !paths.insert(record.path).second) continue;
        records.push_back(std::move(record));
    }

    // The whole file is uploaded, headers included, so the record offsets can be used unchanged.
    std::unique_ptr<tessel::RenderBuffer> buffer = createUploadBuffer(device, size, nullptr, nullptr);
    if (buffer == nullptr) return false;
    void* mapped = buffer->map();
    if (mapped == nullptr) return false;
    std::memcpy(mapped, bytes, size);
    buffer->unmap();

    std::vector<std::unique_ptr<Texture>> textures;
    for (const LowMipRecord& record : records) {
        tessel::RenderTextureDesc desc;
        desc.dimension = tessel::RenderTextureDimension::TEXTURE_2D;
        desc.width = record.width;
        desc.height = record.height;
        desc.depth = 1;
        desc.mipLevels = static_cast<std::uint32_t>(record.mips.size());
        desc.arraySize = 1;
        desc.format = record.format;
        auto texture = std::make_unique<Texture>();
        texture->texture = device->createTexture(desc);
        if (texture->texture == nullptr) return false;
        texture->format = static_cast<std::uint32_t>(record.format);
        texture->width = record.width;
        texture->height = record.height;
        texture->mipmaps = desc.mipLevels;
        // The size counts the mip bytes as stored, row padding included.
        for (const LowMipMip& mip : record.mips) texture->memorySize += mip.size;
        textures.push_back(std::move(texture));
    }

    // The buffer is handed over before the copies are recorded, so the buffer the copies read
    // stays alive with the caller.
    uploadBuffer = std::move(buffer);
    if (!textures.empty()) {
        // One batch moves every new texture to COPY_DEST before any copy into it.
        std::vector<tessel::RenderTextureBarrier> barriers;
        for (const auto& texture : textures) {
            barriers.push_back({texture->texture.get(), tessel::RenderTextureLayout::COPY_DEST});
        }
        commandList->barriers(tessel::RenderBarrierStage::COPY, nullptr, 0, barriers.data(),
                              static_cast<std::uint32_t>(barriers.size()));
    }
    for (std::size_t t = 0; t < textures.size(); ++t) {
        const LowMipRecord& record = records[t];
        Texture& texture = *textures[t];
        for (std::uint32_t i = 0; i < record.mips.size(); ++i) {
            const LowMipMip& mip = record.mips[i];
            // These dimensions repeat readRecord's mip sizes, and `mip.rowWidth` supplies the
            // padded row length.
            const auto source = tessel::RenderTextureCopyLocation::ofPlacedFootprint(
                uploadBuffer.get(), record.format, std::max(1u, record.width >> i), std::max(1u, record.height >> i), 1,
                mip.rowWidth, mip.offset);
            commandList->copyTextureRegion(tessel::RenderTextureCopyLocation::ofSubresource(texture.texture.get(), i),
                                           source);
        }
        totalMemory += texture.memorySize;
        // Paths were already filtered for uniqueness against the map and this file, so this insert
        // always adds.
        lowMipTextures.emplace(record.path, std::make_pair(std::move(textures[t]), false));
    }
    return true;
}

}  // namespace Lumora
