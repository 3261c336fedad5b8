/*
 * Implements the recording device's resource creation and the two command-list methods that record
 * anything. Each created buffer or texture has its descriptor appended to a log and is returned as
 * a host-memory object. Barrier calls keep their stages and a copy of their texture barriers;
 * buffer barriers are dropped. Each texture-region copy is stored first and then checked against
 * the destination texture's descriptor and the source buffer's size, with every problem found
 * appended to faults as text.
 */
#include "recording_device.hpp"

#include <algorithm>

namespace lumora_textures_testing {

// Only maxTextureSize is set here; every other capability keeps its default value.
RecordingDevice::RecordingDevice(std::uint64_t maxTextureSize) { capabilities_.maxTextureSize = maxTextureSize; }

// No queue is ever produced, so code under test cannot submit work through this device.
std::unique_ptr<tessel::RenderCommandQueue> RecordingDevice::createCommandQueue(tessel::RenderCommandListType) {
    return nullptr;
}

std::unique_ptr<tessel::RenderBuffer> RecordingDevice::createBuffer(const tessel::RenderBufferDesc& desc) {
    buffersCreated.push_back(desc);
    // The buffer owns desc.size zero-filled bytes, which the copy check later measures reads
    // against.
    return std::make_unique<RecordingBuffer>(desc.size);
}

std::unique_ptr<tessel::RenderTexture> RecordingDevice::createTexture(const tessel::RenderTextureDesc& desc) {
    texturesCreated.push_back(desc);
    return std::make_unique<RecordingTexture>(desc);
}

void RecordingCommandList::barriers(tessel::RenderBarrierStages stages, const tessel::RenderBufferBarrier*,
                                    std::uint32_t, const tessel::RenderTextureBarrier* textureBarriers,
                                    std::uint32_t textureBarrierCount) {
    // The texture barriers are copied out of the caller's array, so it need not outlive the call;
    // textureBarriers must point at textureBarrierCount entries.
    barrierCalls.push_back({stages, {textureBarriers, textureBarriers + textureBarrierCount}});
}

void RecordingCommandList::copyTextureRegion(const tessel::RenderTextureCopyLocation& dstLocation,
                                             const tessel::RenderTextureCopyLocation& srcLocation, std::uint32_t,
                                             std::uint32_t, std::uint32_t, const tessel::RenderBox*) {
    RecordedCopy copy;
    // Both casts assume the destination texture and source buffer were created by a
    // RecordingDevice; the checks below read desc and bytes through them.
    copy.texture = static_cast<const RecordingTexture*>(dstLocation.texture);
    copy.mip = dstLocation.subresource.mipLevel;
    copy.footprint = srcLocation.placedFootprint;
    copy.buffer = static_cast<const RecordingBuffer*>(srcLocation.buffer);
    copies.push_back(copy);

    const tessel::RenderTextureDesc& desc = copy.texture->desc;
    const auto& footprint = copy.footprint;
    // Every format at or after BC1_TYPELESS in the enum is treated as 4x4 blocks, so widths and
    // heights below are counted in blocks rather than texels.
    const bool blocks = footprint.format >= tessel::RenderFormat::BC1_TYPELESS;
    const std::uint64_t block = blocks ? 4 : 1;
    const std::uint64_t element = tessel::RenderFormatSize(footprint.format);
    const std::string where = "copy to mip " + std::to_string(copy.mip) + ": ";
    if (footprint.format != desc.format) faults.push_back(where + "format differs from the texture's");
    // Returning here matters because the size check shifts the texture's dimensions by the mip
    // index.
    if (copy.mip >= desc.mipLevels) {
        faults.push_back(where + "no such mip");
        return;
    }
    // A mip's size is the base size shifted right by the mip index, but never below 1: width 100
    // at mip 3 gives 12, and width 4 at mip 5 gives 1.
    if (footprint.width > std::max(1u, desc.width >> copy.mip) ||
        footprint.height > std::max(1u, desc.height >> copy.mip)) {
        faults.push_back(where + "footprint larger than the mip");
    }
    if (footprint.rowWidth < footprint.width) faults.push_back(where + "rows narrower than the footprint");
    if (footprint.offset % element != 0) faults.push_back(where + "offset not a multiple of the texel size");
    // Block counts round up, so a 6-texel block-format row spans 2 blocks.
    const std::uint64_t rowElements = (footprint.rowWidth + block - 1) / block;
    const std::uint64_t widthElements = (footprint.width + block - 1) / block;
    const std::uint64_t rows = (footprint.height + block - 1) / block;
    // Only the last row is counted to the footprint width, not the full row pitch. With a 4-byte
    // format, offset 0, rowWidth 256, width 200 and height 4: (3 * 256 + 200) * 4 = 3872. A
    // 3872-byte buffer therefore passes, although four full rows would take 4096 bytes.
    const std::uint64_t end = footprint.offset + ((rows - 1) * rowElements + widthElements) * element;
    if (end > copy.buffer->bytes.size()) faults.push_back(where + "reads past the end of the buffer");
}

}  // namespace lumora_textures_testing
